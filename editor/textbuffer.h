// TextBuffer: the text of an editor as a list of lines that wrap at a fixed width.
//
// Invariants kept here:
// - a line holds at most MaxLineLength (254) characters; an insertion that would make it
//   longer keeps only the first 254;
// - a buffer holds at most MaxLineCount (65,535) lines; a change that would need one more
//   line is refused (the operation reports false) and nothing is lost;
// - every line's buffer is charged against the heap budget (platform/memory.h): 80 bytes
//   for a new line, 255 once it grows, length + 1 after Compact;
// - lines and columns count from 1; reading a line beyond LineCount gives the empty text,
//   and addressing line LineCount + 1 for a change creates it.
// The buffer knows nothing of the screen: it tells its view (if any) which lines changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace quirls {

class TextView;

inline constexpr std::size_t MaxLineLength = 254;
inline constexpr int MaxLineCount = 65535;
inline constexpr std::size_t NewLineCapacity = 80;   // the length byte included
inline constexpr std::size_t FullLineCapacity = 255;

// One line: a heap buffer of `Capacity` bytes (as a length-prefixed text, so it holds
// Capacity - 1 characters). Grows once from 80 to 255 bytes; Compact shrinks it to fit.
class TextLine {
public:
    TextLine();                                  // empty, 80-byte buffer
    explicit TextLine(std::string_view chars);   // a loaded line: 80 bytes, or length + 1
    ~TextLine();
    TextLine(const TextLine&) = delete;
    TextLine& operator=(const TextLine&) = delete;

    std::size_t Length() const { return length_; }
    std::size_t Capacity() const { return capacity_; }
    std::string_view Chars() const { return {chars_.get(), length_}; }
    unsigned char At(std::size_t index) const { return static_cast<unsigned char>(chars_[index]); }

    // `at` is 0-based and at most Length(); characters past MaxLineLength are dropped.
    void Insert(std::size_t at, std::string_view chars);
    void Erase(std::size_t at, std::size_t count);
    void Truncate(std::size_t length);
    // Overwrites (or appends at Length()) the character at 0-based `at` < MaxLineLength.
    void Put(std::size_t at, char ch);
    // Shrinks the buffer to length + 1 bytes; true when it was larger.
    bool Compact();

private:
    void Reallocate(std::size_t capacity);

    std::unique_ptr<char[]> chars_;
    std::uint16_t capacity_ = 0;   // bytes of the buffer, the length byte included
    std::uint8_t length_ = 0;
};

class TextBuffer {
public:
    explicit TextBuffer(int width);
    virtual ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // Implemented by the quirl's text; the base versions are a programming error. The name
    // is the path as the file system has it (platform/files.h).
    virtual bool ImportFile(const std::string& name, int line, int col);
    virtual bool WriteBlock(const std::string& name);

    // Disposes every line (and forgets the block); Reset forgets the state as well.
    void Clear();
    void Reset();

    int LineCount() const { return static_cast<int>(lines_.size()); }
    int Width() const { return width_; }
    Text LineText(int n) const;
    std::string_view LineChars(int n) const;   // valid until the line changes
    int LineLength(int n) const;
    // The character at (line, col), a blank beyond the line's end.
    unsigned char CharAt(int line, int col) const;

    // The editing operations. Each sets `modified`. Those that may need a new line return
    // false when the buffer is full and the change could not be made whole; InsertText then
    // leaves the text as it was, so no line is ever left longer than the width.
    bool InsertText(const Text& text, int from, int line, int col);
    void OverwriteChar(char ch, int line, int col);
    void DeleteChar(int line, int col);
    void DeleteChars(int line, int col, int count);
    void DeleteToEnd(int line, int col);
    bool InsertLineAfter(int line);
    void DeleteLine(int line);
    bool SplitLine(int line, int col);
    void JoinLines(int line, int next);
    bool Wrap(int line);
    // For a change that may wrap in a full buffer: the text of the lines a wrap from `line`
    // may change (that line and the non-empty lines after it), and putting it back when the
    // wrap could not get the line it needed. The line count does not change in between.
    std::vector<std::string> ParagraphFrom(int line) const;
    void PutBackParagraph(int line, const std::vector<std::string>& text);
    bool Full() const { return LineCount() >= MaxLineCount; }

    // Loading a stored text (and importing): appends one line holding `chars` (cut to 254)
    // with a buffer of 80 bytes or length + 1; false when the buffer is full.
    bool AppendLine(std::string_view chars);
    // Moves every line of `other` in after line `after` (0 = in front), leaving `other`
    // empty; false (and nothing moved) when the result would exceed MaxLineCount.
    bool TakeLines(TextBuffer& other, int after);

    // Shrinks every line's buffer to fit, stopping before a line when `keyWaiting` says a
    // key is waiting; true when it was stopped.
    bool Compact(bool (*keyWaiting)() = nullptr);
    bool IsBlank() const;

    // The block runs between the place where marking began (the anchor, set by
    // SetBlockStart) and the place SetBlockEnd names, whichever comes first being the start.
    void SetBlockStart(int line, int col);
    void SetBlockEnd(int line, int col);
    bool HasBlock() const { return blockStartLine != 0; }

    TextView* view = nullptr;
    int blockStartLine = 0, blockStartCol = 0, blockEndLine = 0, blockEndCol = 0;
    int blockAnchorLine = 0, blockAnchorCol = 0;
    bool modified = false;

protected:
    TextLine& Reach(int n);   // creates line LineCount + 1
    void MarkLine(int line, int fromCol, int toCol);
    void MarkRange(int first, int fromCol, int last);

private:
    // Moves the tail of `line` after its break into the next line; false when the buffer
    // is full. The caller loops down the paragraph.
    bool WrapOne(int line);

    std::vector<std::unique_ptr<TextLine>> lines_;
    int width_;
};

}  // namespace quirls
