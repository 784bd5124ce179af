// DocumentReader: recognition of the document kind and the per-kind rules that turn its
// bytes into text.
//
// The reader keeps a window of at most a few KB on the file: bytes are consumed from its
// front and the rest is refilled when a rule needs to look ahead. `offset_` is the file
// offset of the next unconsumed byte, so the Word for DOS text end and the progress both
// count in file bytes.
#include "editor/documentreader.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace quirls {

namespace {

constexpr std::size_t RecognitionBytes = 2000;
constexpr unsigned char BeyondEnd = 0xF6;
constexpr std::size_t WindowChunk = 1024;
// The window is filled this much at a time: a 5 MB file in 80 reads.
constexpr std::size_t FillChunk = 64 * 1024;
constexpr std::size_t MaxPieceLength = 80;
// A plain-text line longer than this is decoded in parts (cut at a character boundary).
constexpr std::size_t MaxPlainChunk = 4096;

constexpr char CR = '\r';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

unsigned Word16(const unsigned char* b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

}  // namespace

// --- Recognition -------------------------------------------------------------------------

namespace {

// Text that is UTF-8 is plain text, whatever bytes of it would count for a word processor
// (the UTF-8 form of "ï" and "î" holds XyWrite's « and »). A head cut from a longer file may
// end inside a character. A NUL byte is no text: the headers of Word and WordStar 5 hold
// zeros, so they are never taken for UTF-8.
bool IsUtf8Text(std::string_view head, bool cut) {
    if (head.find('\0') != std::string_view::npos) return false;
    for (std::size_t drop = 0; drop < (cut ? 4u : 1u) && drop <= head.size(); ++drop) {
        if (IsValidUtf8(head.substr(0, head.size() - drop))) return true;
    }
    return false;
}

}  // namespace

DocumentKind DocumentReader::Recognise(std::string_view head, std::int64_t fileSize) {
    unsigned char b[RecognitionBytes];
    std::size_t n = std::min(head.size(), RecognitionBytes);
    std::memset(b, BeyondEnd, sizeof b);
    std::memcpy(b, head.data(), n);

    if (IsUtf8Text(head.substr(0, n), fileSize > static_cast<std::int64_t>(n))) return DocumentKind::PlainText;

    if (b[0] == 0xFF && b[1] == 'W' && b[2] == 'P' && b[3] == 'C') return DocumentKind::WordPerfect5;

    int opens = 0, closes = 0;
    for (std::size_t i = 0; i < sizeof b; ++i) {
        if (b[i] == 0xAE) ++opens;
        else if (b[i] == 0xAF) ++closes;
    }
    if (opens + closes > 1 && std::abs(opens - closes) < 2) return DocumentKind::XyWrite;

    if (b[0] == 0x1D && b[4] == 0x50) {
        std::size_t w = Word16(b, 1);
        if (w + 2 < sizeof b && b[w + 2] == 0x1D) return DocumentKind::WordStar5;
    }
    if (b[0] == 0x31 && b[1] == 0xBE && b[120] == 0) return DocumentKind::WordDos;

    // WordStar marks: a word's last letter with its top bit set before a blank, or a soft
    // carriage return before a line feed. Counted over bytes 2 to n (1-based) of what was read.
    // Fifteen of them make a WordStar document. A short document has fewer words: there the
    // marks decide when at least three of four word ends (a blank after a printable byte)
    // have the top bit set, as WordStar sets it on every word it formatted. Plain CP437 text
    // has a top-bit byte before a blank only here and there (a box corner, "ß", "≥").
    int marks = 0, wordEnds = 0, highEnds = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b[i] == ' ' && b[i - 1] >= 0xC1 && b[i - 1] <= 0xFA) || (b[i] == '\n' && b[i - 1] == 0x8D)) ++marks;
        if (b[i] == ' ' && b[i - 1] > ' ' && b[i - 1] != 0x7F) {
            ++wordEnds;
            if (b[i - 1] >= 0xA1) ++highEnds;
        }
    }
    if (marks >= 15) return DocumentKind::WordStar4;
    if (marks >= 3 && highEnds * 4 >= wordEnds * 3) return DocumentKind::WordStar4;
    return DocumentKind::PlainText;
}

// --- Opening -----------------------------------------------------------------------------

DocumentReader::DocumentReader(const std::string& path, DocumentKind kind) : source_(OpenFileSource(path)) {
    if (!source_) source_ = MemorySource(std::string());
    Start(kind);
}

DocumentReader::DocumentReader(std::unique_ptr<ByteSource> source, DocumentKind kind) : source_(std::move(source)) {
    Start(kind);
}

std::unique_ptr<DocumentReader> DocumentReader::FromBytes(std::string_view bytes, DocumentKind kind) {
    return std::make_unique<DocumentReader>(MemorySource(std::string(bytes)), kind);
}

DocumentReader::~DocumentReader() = default;

void DocumentReader::Start(DocumentKind kind) {
    size_ = source_->Size();
    std::string head = ReadHead(*source_, RecognitionBytes);
    const std::size_t got = head.size();
    // The size the source reported may be stale; what could be read is what counts.
    if (got < RecognitionBytes) size_ = static_cast<std::int64_t>(got);
    kind_ = kind == DocumentKind::Unknown ? Recognise(head, size_) : kind;

    const unsigned char* b = reinterpret_cast<const unsigned char*>(head.data());
    auto byteAt = [&](std::size_t i) -> unsigned { return i < got ? b[i] : BeyondEnd; };
    // Where the text starts; a header offset at or past the end is not followed: the text
    // then starts after the header bytes that were examined.
    std::int64_t start = 0;
    auto headerEnd = [&](std::int64_t examined) { return std::min<std::int64_t>(examined, size_); };
    switch (kind_) {
        case DocumentKind::WordStar5: {
            std::int64_t at = static_cast<std::int64_t>(byteAt(1) | (byteAt(2) << 8)) + 3;
            start = at < size_ ? at : headerEnd(256);
            break;
        }
        case DocumentKind::WordPerfect5: {
            std::int64_t at = byteAt(4) | (byteAt(5) << 8);
            start = at < size_ ? at : headerEnd(6);
            break;
        }
        case DocumentKind::WordDos:
            start = size_ > 128 ? 128 : headerEnd(24);
            textEnd_ = byteAt(14) | (byteAt(15) << 8);
            break;
        case DocumentKind::PlainText:
            if (head.starts_with(ByteOrderMark)) start = static_cast<std::int64_t>(ByteOrderMark.size());
            break;
        default:
            break;
    }

    // The head read for recognition is the start of the window; skip to the text's start.
    window_ = std::move(head);
    windowPos_ = 0;
    if (static_cast<std::int64_t>(got) >= start) {
        windowPos_ = static_cast<std::size_t>(start);
    } else {
        window_.clear();
        std::int64_t skip = start - static_cast<std::int64_t>(got);
        char scratch[WindowChunk];
        while (skip > 0) {
            std::size_t n = source_->Read(scratch, static_cast<std::size_t>(std::min<std::int64_t>(skip, sizeof scratch)));
            if (n == 0) break;
            skip -= static_cast<std::int64_t>(n);
        }
    }
    offset_ = start;
    atEof_ = Peek() < 0;
    if (kind_ == DocumentKind::WordDos && offset_ >= textEnd_) atEof_ = true;
}

// --- The byte window ---------------------------------------------------------------------

bool DocumentReader::Fill(std::size_t need) {
    while (window_.size() - windowPos_ < need && !sourceDone_) {
        if (windowPos_ > 0) {
            window_.erase(0, windowPos_);
            windowPos_ = 0;
        }
        std::size_t old = window_.size();
        window_.resize(old + FillChunk);
        std::size_t n = source_->Read(window_.data() + old, FillChunk);
        window_.resize(old + n);
        if (n == 0) sourceDone_ = true;
        sinceCheck_ += n;
        if (check_ && sinceCheck_ >= ReadCheckBytes) {
            sinceCheck_ = 0;
            if (!check_(offset_)) stopped_ = sourceDone_ = true;
        }
    }
    return window_.size() - windowPos_ >= need;
}

int DocumentReader::Peek(std::size_t ahead) {
    if (!Fill(ahead + 1)) return -1;
    return static_cast<unsigned char>(window_[windowPos_ + ahead]);
}

int DocumentReader::Get() {
    int c = Peek();
    if (c >= 0) {
        ++windowPos_;
        ++offset_;
    }
    return c;
}

// --- Pieces ------------------------------------------------------------------------------

DocumentReader::Piece DocumentReader::ReadPiece() {
    Piece piece;
    switch (kind_) {
        case DocumentKind::WordStar5:
        case DocumentKind::WordStar4: piece = WordStarPiece(); break;
        case DocumentKind::WordPerfect5: piece = WordPerfectPiece(); break;
        case DocumentKind::XyWrite: piece = XyWritePiece(); break;
        default: piece = PlainPiece(); break;
    }
    // The end: no byte left (and no decoded text waiting), the Word text's end passed, or
    // WordStar's end-of-file mark next (so it gives no empty line of its own).
    bool pendingLeft = pendingPos_ < pending_.size() || pendingEndsLine_;
    int next = Peek();
    if (!pendingLeft) {
        if (next < 0) atEof_ = true;
        if (kind_ == DocumentKind::WordDos && offset_ >= textEnd_) atEof_ = true;
    }
    if ((kind_ == DocumentKind::WordStar4 || kind_ == DocumentKind::WordStar5) && next >= 0 && (next & 0x7F) == 0x1A)
        atEof_ = true;
    return piece;
}

// Plain text (and Word for DOS, whose text bytes follow the same rules). One raw line is
// read up to its end, its control bytes dropped (a tab is one blank), and for plain text
// decoded as a whole, so a UTF-8 character is never cut between two pieces.
bool DocumentReader::ReadPlainLine() {
    std::string& raw = rawLine_;
    raw.clear();
    bool ended = false;
    for (;;) {
        if (kind_ == DocumentKind::WordDos && offset_ >= textEnd_) break;
        // The run of printable bytes that the window holds is taken at once; a control
        // byte (a line end, a tab) and the end of the window go the byte-wise way below.
        if (windowPos_ < window_.size() && raw.size() < MaxPlainChunk) {
            std::size_t limit = std::min(window_.size(), windowPos_ + (MaxPlainChunk - raw.size()));
            if (kind_ == DocumentKind::WordDos)
                limit = std::min<std::size_t>(limit, windowPos_ + static_cast<std::size_t>(textEnd_ - offset_));
            std::size_t end = windowPos_;
            while (end < limit && static_cast<unsigned char>(window_[end]) >= 0x20) ++end;
            if (end > windowPos_) {
                raw.append(window_, windowPos_, end - windowPos_);
                offset_ += static_cast<std::int64_t>(end - windowPos_);
                windowPos_ = end;
                continue;
            }
        }
        int c = Peek();
        if (c < 0) break;
        if (c == '\r' || c == '\n') {
            Get();
            if (c == '\r' && Peek() == '\n' && !(kind_ == DocumentKind::WordDos && offset_ >= textEnd_)) Get();
            ended = true;
            break;
        }
        if (raw.size() >= MaxPlainChunk) break;
        Get();
        if (c == '\t') raw.push_back(' ');
        else if (c >= 0x20) raw.push_back(static_cast<char>(c));
    }
    if (kind_ == DocumentKind::PlainText) {
        if (!ended && raw.size() >= MaxPlainChunk) {
            // Leave an incomplete UTF-8 character at the cut for the next part.
            std::size_t lead = raw.size();
            while (lead > 0 && raw.size() - lead < 4 && (static_cast<unsigned char>(raw[lead - 1]) & 0xC0) == 0x80) --lead;
            if (lead > 0) {
                unsigned char first = static_cast<unsigned char>(raw[lead - 1]);
                std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
                if (first >= 0xC0 && lead - 1 + need > raw.size()) {
                    std::string tail = raw.substr(lead - 1);
                    raw.resize(lead - 1);
                    window_.insert(windowPos_, tail);
                    offset_ -= static_cast<std::int64_t>(tail.size());
                }
            }
        }
        pending_ = DecodeFileLine(raw);
    } else {
        pending_ = Text::FromBytes(raw);
    }
    pendingPos_ = 0;
    pendingEndsLine_ = ended;
    return ended || !raw.empty();
}

DocumentReader::Piece DocumentReader::PlainPiece() {
    Piece piece;
    if (pendingPos_ >= pending_.size() && !pendingEndsLine_) ReadPlainLine();
    std::size_t n = std::min(MaxPieceLength, pending_.size() - pendingPos_);
    piece.text = pending_.substr(pendingPos_, n);
    pendingPos_ += n;
    if (pendingPos_ >= pending_.size() && pendingEndsLine_) {
        piece.lineEnded = true;
        pendingEndsLine_ = false;
        pending_.clear();
        pendingPos_ = 0;
    }
    return piece;
}

DocumentReader::Piece DocumentReader::WordStarPiece() {
    Piece piece;
    while (piece.text.size() < MaxPieceLength) {
        int raw = Peek();
        if (raw < 0) break;
        int c = raw & 0x7F;
        if (c >= 0x20 || c == 0x1F) {
            Get();
            piece.text.push_back(c == 0x1F ? '-' : static_cast<char>(c));
            continue;
        }
        switch (c) {
            case 0x0D:   // hard or soft carriage return, with the line feed after it
            case 0x0A:   // a line feed of its own ends the line as well
                Get();
                if (c == 0x0D && (Peek() & 0x7F) == 0x0A) Get();
                piece.lineEnded = true;
                return piece;
            case 0x1D: {  // a record: 1Dh, a 16-bit length, that many bytes
                Get();
                int lo = Get(), hi = Get();
                long skip = (lo < 0 ? 0 : lo) | ((hi < 0 ? 0 : hi) << 8);
                while (skip-- > 0 && Get() >= 0) {}
                return piece;
            }
            case 0x01: case 0x02: case 0x04: case 0x0E: case 0x13: case 0x14:
            case 0x16: case 0x18: case 0x19: case 0x1E:
                Get();
                return piece;
            case 0x1B: {  // escape: the next byte is text, the one after it is dropped
                Get();
                int t = Get();
                if (t >= 0) piece.text.push_back(static_cast<char>(t & 0x7F));
                Get();
                return piece;
            }
            case 0x1A:   // end of file
                Get();
                atEof_ = true;
                window_.clear();
                windowPos_ = 0;
                sourceDone_ = true;
                return piece;
            default:     // other control bytes are text
                Get();
                piece.text.push_back(static_cast<char>(c));
                break;
        }
    }
    return piece;
}

DocumentReader::Piece DocumentReader::WordPerfectPiece() {
    Piece piece;
    while (piece.text.size() < MaxPieceLength) {
        int c = Peek();
        if (c < 0) break;
        if (c == 0x0A || c == 0x0C || c == 0x0D) {
            Get();
            if (c != 0x0A) piece.text.push_back(' ');
            piece.lineEnded = true;
            return piece;
        }
        if (c < 0x80) {
            Get();
            piece.text.push_back(static_cast<char>(c));
            continue;
        }
        Get();
        switch (c) {
            case 0x83: case 0x85: case 0x87: case 0x95: case 0x99: case 0x9F: case 0xAC: case 0xAD:
            case 0xAF:
                return piece;
            case 0xA9: case 0xAB:
                piece.text.push_back('-');
                return piece;
            case 0x8C: case 0xAA:   // a return code: ends the line as a soft return does
                piece.text.push_back(' ');
                piece.lineEnded = true;
                return piece;
            case 0xE1: {
                int t = Get();
                if (t >= 0) piece.text.push_back(static_cast<char>(t));
                Get();
                return piece;
            }
            case 0xDA: {   // runs to the next place where DAh follows the byte after the opening
                int marker = Get();
                int prev = marker;
                for (int b; (b = Get()) >= 0; prev = b) {
                    if (b == 0xDA && prev == marker) break;
                }
                return piece;
            }
            default: {     // runs to the next occurrence of the same byte
                for (int b; (b = Get()) >= 0;) {
                    if (b == c) break;
                }
                return piece;
            }
        }
    }
    return piece;
}

DocumentReader::Piece DocumentReader::XyWritePiece() {
    Piece piece;
    while (piece.text.size() < MaxPieceLength) {
        int c = Peek();
        if (c < 0) break;
        if (c == CR || c == '\n') {   // CR LF, a lone CR and a lone LF end the line
            Get();
            if (c == CR && Peek() == '\n') Get();
            piece.lineEnded = true;
            return piece;
        }
        if (c == 0xAE) {   // a command, up to and including the closing byte
            Get();
            for (int b; (b = Get()) >= 0;) {
                if (b == 0xAF) break;
            }
            return piece;
        }
        Get();
        piece.text.push_back(static_cast<char>(c));
    }
    return piece;
}

// --- Lines -------------------------------------------------------------------------------

bool DocumentReader::AtEnd() const { return atEof_ && carry_.empty(); }

Text DocumentReader::ReadLine() {
    Text line = carry_;
    carry_.clear();
    bool complete = false;
    if (!line.empty() && line[line.size() - 1] == static_cast<unsigned char>(CR)) {
        line.erase(line.size() - 1);
        complete = true;
    }
    while (!complete && line.size() < DocumentLineLength && !atEof_) {
        Piece piece = ReadPiece();
        line += piece.text;
        complete = piece.lineEnded;
    }
    if (line.size() < DocumentLineLength) return line;

    if (complete) line += CR;
    // Break at the last blank at or before position 78; at 70 when there is none.
    std::size_t breakAt = 0;
    for (std::size_t p = DocumentLineLength; p >= 2; --p) {
        if (line[p - 1] == ' ') {
            breakAt = p;
            break;
        }
    }
    if (breakAt == 0) breakAt = 70;
    carry_ = line.substr(breakAt);
    // A line that ends with its blank at the break is whole: its return alone is no line.
    if (carry_.size() == 1 && carry_[0] == static_cast<unsigned char>(CR)) carry_.clear();
    return line.substr(0, breakAt);
}

}  // namespace quirls
