// DocumentReader: plain text and old word-processor documents as lines of editor text.
//
// The kind is recognised from the first 2000 bytes (places beyond the end count as F6h):
//   1 plain text, 2 WordStar 5+, 3 WordStar up to 4, 4 WordPerfect 5, 5 Word for DOS,
//   6 XyWrite.
// The header is skipped, formatting codes are dropped and the text comes out as lines of
// at most 78 characters, long paragraphs broken at blanks (at 70 when there is none), each
// broken line ending with the blank it was broken at.
// Text that is UTF-8 is plain text, tried before every word-processor rule; a byte-order
// mark at its start is dropped. A short WordStar document is known by its marked word ends.
// Plain text: CR LF, LF and a lone CR end a line; a line that is valid UTF-8 is decoded to
// CP437, any other is taken as CP437 bytes. The word-processor kinds are byte formats and
// are not decoded; WordStar and XyWrite also take CR LF, a lone LF and a lone CR as line
// ends (a carriage return takes only a line feed with it, never a character).
// A line whose 78th character is the blank it breaks at ends there: its return adds no
// empty line.
// The reader holds a small window on the file and reads it once, front to back; a file that
// is not a regular file (a FIFO, a device, a directory) reads as empty, so nothing blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bytesource.h"
#include "platform/text.h"

namespace quirls {

enum class DocumentKind : std::uint8_t {
    Unknown = 0, PlainText = 1, WordStar5 = 2, WordStar4 = 3, WordPerfect5 = 4, WordDos = 5,
    XyWrite = 6,
};

inline constexpr std::size_t DocumentLineLength = 78;

class DocumentReader {
public:
    // Opens the file (the caller has just opened it successfully); `kind` Unknown means
    // recognise it. A file that cannot be opened reads as empty.
    DocumentReader(const std::string& path, DocumentKind kind = DocumentKind::Unknown);
    // Reads the given bytes (copied).
    static std::unique_ptr<DocumentReader> FromBytes(std::string_view bytes,
                                                     DocumentKind kind = DocumentKind::Unknown);
    explicit DocumentReader(std::unique_ptr<ByteSource> source, DocumentKind kind = DocumentKind::Unknown);
    virtual ~DocumentReader();
    DocumentReader(const DocumentReader&) = delete;
    DocumentReader& operator=(const DocumentReader&) = delete;

    bool AtEnd() const;
    Text ReadLine();

    DocumentKind Kind() const { return kind_; }
    // Bytes of the file consumed so far (for a progress display).
    std::int64_t Consumed() const { return offset_; }
    std::int64_t FileSize() const { return size_; }

    // Called with the bytes consumed after every ReadCheckBytes read from the file, also in
    // the middle of a line (a file of one endless line, or of nothing but control bytes);
    // when it answers false the document ends there and what was read is handed out.
    using ReadCheck = std::function<bool(std::int64_t consumed)>;
    static constexpr std::size_t ReadCheckBytes = 64 * 1024;
    void SetReadCheck(ReadCheck check) { check_ = std::move(check); }
    bool Stopped() const { return stopped_; }

    // Recognition alone, on the first bytes of a document and its full size.
    static DocumentKind Recognise(std::string_view head, std::int64_t fileSize);

private:
    struct Piece {
        Text text;
        bool lineEnded = false;
    };
    void Start(DocumentKind kind);
    int Peek(std::size_t ahead = 0);   // -1 past the end
    int Get();                          // -1 past the end
    bool Fill(std::size_t need);
    Piece ReadPiece();
    Piece PlainPiece();
    Piece WordStarPiece();
    Piece WordPerfectPiece();
    Piece XyWritePiece();
    bool ReadPlainLine();

    std::unique_ptr<ByteSource> source_;
    ReadCheck check_;
    std::size_t sinceCheck_ = 0;
    bool stopped_ = false;
    std::string window_;           // bytes read but not yet consumed, from windowPos_
    std::size_t windowPos_ = 0;
    bool sourceDone_ = false;
    std::int64_t offset_ = 0;      // file offset of the next byte
    std::int64_t size_ = 0;
    bool atEof_ = false;
    DocumentKind kind_ = DocumentKind::PlainText;
    Text carry_;
    std::int64_t textEnd_ = 0;     // Word for DOS: offset where the text ends
    Text pending_;                  // plain text: a decoded line not yet handed out
    std::string rawLine_;           // plain text: the line's bytes as read (its room kept)
    std::size_t pendingPos_ = 0;
    bool pendingEndsLine_ = false;
};

}  // namespace quirls
