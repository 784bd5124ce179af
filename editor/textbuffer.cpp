// TextBuffer and TextLine. See textbuffer.h for the invariants.
#include "editor/textbuffer.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "editor/textview.h"
#include "platform/memory.h"
#include "platform/report.h"

namespace quirls {

// --- TextLine ----------------------------------------------------------------------------

TextLine::TextLine() { Reallocate(NewLineCapacity); }

// The extra byte keeps capacities in one measure, length + 1: 79 characters fit the usual 80
// bytes, 80 characters get 81, and a line cut to 254 gets 255.
TextLine::TextLine(std::string_view chars) {
    if (chars.size() > MaxLineLength) chars = chars.substr(0, MaxLineLength);
    Reallocate(chars.size() + 1 > NewLineCapacity ? chars.size() + 1 : NewLineCapacity);
    std::memcpy(chars_.get(), chars.data(), chars.size());
    length_ = static_cast<std::uint8_t>(chars.size());
}

TextLine::~TextLine() { ReleaseHeap(capacity_); }

// `capacity` must be at least length_, because that many characters are copied across. The new
// size is charged before the old one is released, so the budget briefly counts both buffers.
void TextLine::Reallocate(std::size_t capacity) {
    // The heap budget only counts; a line that exists must be storable, so the charge is
    // forced. The editor's guards keep the budget from running out while typing.
    ForceChargeHeap(capacity);
    auto fresh = std::make_unique<char[]>(capacity);
    if (chars_) std::memcpy(fresh.get(), chars_.get(), length_);
    chars_ = std::move(fresh);
    // capacity_ still holds the old size here (0 on the first call), so the release has to come
    // before the assignment below.
    ReleaseHeap(capacity_);
    capacity_ = static_cast<std::uint16_t>(capacity);
}

// `chars` must not point into this line's own buffer: growing frees that buffer and the memmove
// shifts its contents. Callers that reuse a line's own text copy it to a string first.
void TextLine::Insert(std::size_t at, std::string_view chars) {
    if (chars.empty() || at > length_) return;
    // One step to the full size, whatever the shortfall: the 80th character of a new line causes
    // it, and so does one character added to a line that Compact has shrunk.
    if (length_ + chars.size() + 1 > capacity_ && capacity_ < FullLineCapacity) Reallocate(FullLineCapacity);
    // The first MaxLineLength characters of the result stay.
    std::size_t total = std::min<std::size_t>(length_ + chars.size(), MaxLineLength);
    // `at` is at most length_ and length_ at most total, so neither subtraction can go below zero.
    // With length 250, at 245 and 6 new characters, total is 254, inserted 6 and tail 3: the last
    // two old characters drop off.
    std::size_t inserted = std::min(chars.size(), total - at);
    std::size_t tail = total - at - inserted;   // characters after the insertion that stay
    std::memmove(chars_.get() + at + inserted, chars_.get() + at, tail);
    std::memcpy(chars_.get() + at, chars.data(), inserted);
    length_ = static_cast<std::uint8_t>(total);
}

void TextLine::Erase(std::size_t at, std::size_t count) {
    if (at >= length_) return;
    // A count past the end means "to the end", so DeleteChars can pass its count on unchecked.
    count = std::min(count, length_ - at);
    std::memmove(chars_.get() + at, chars_.get() + at + count, length_ - at - count);
    length_ = static_cast<std::uint8_t>(length_ - count);
}

void TextLine::Truncate(std::size_t length) {
    if (length < length_) length_ = static_cast<std::uint8_t>(length);
}

// Writing at Length() goes through Insert because the buffer may have to grow; a position further
// right is ignored, as it would leave a gap of undefined characters.
void TextLine::Put(std::size_t at, char ch) {
    if (at >= MaxLineLength || at > length_) return;
    if (at == length_) {
        Insert(at, std::string_view(&ch, 1));
        return;
    }
    chars_[at] = ch;
}

// An empty line shrinks to one byte. Text is untouched, but views from Chars() become stale when
// the buffer is replaced.
bool TextLine::Compact() {
    if (capacity_ <= length_ + 1u) return false;
    Reallocate(length_ + 1u);
    return true;
}

// --- TextBuffer --------------------------------------------------------------------------

TextBuffer::TextBuffer(int width) : width_(width) {}

TextBuffer::~TextBuffer() = default;

bool TextBuffer::ImportFile(const std::string&, int, int) {
    ReportFatal("ImportFile is not available for this text");
}

bool TextBuffer::WriteBlock(const std::string&) {
    ReportFatal("WriteBlock is not available for this text");
}

// Destroying the lines gives their bytes back to the heap budget. `modified` keeps its value, and
// the view is not told.
void TextBuffer::Clear() {
    lines_.clear();
    blockStartLine = blockStartCol = blockEndLine = blockEndCol = 0;
    blockAnchorLine = blockAnchorCol = 0;
}

void TextBuffer::Reset() {
    Clear();
    modified = false;
}

Text TextBuffer::LineText(int n) const { return Text::FromBytes(LineChars(n)); }

// The empty result for a line out of range is what lets LineLength give 0, CharAt a blank and the
// view blank rows below the text.
std::string_view TextBuffer::LineChars(int n) const {
    if (n < 1 || n > LineCount()) return {};
    return lines_[n - 1]->Chars();
}

int TextBuffer::LineLength(int n) const { return static_cast<int>(LineChars(n).size()); }

unsigned char TextBuffer::CharAt(int line, int col) const {
    std::string_view chars = LineChars(line);
    if (col < 1 || col > static_cast<int>(chars.size())) return ' ';
    return static_cast<unsigned char>(chars[col - 1]);
}

TextLine& TextBuffer::Reach(int n) {
    // Callers check that n is at most LineCount + 1 and that the buffer has room.
    if (n == LineCount() + 1) lines_.push_back(std::make_unique<TextLine>());
    return *lines_[n - 1];
}

void TextBuffer::MarkLine(int line, int fromCol, int toCol) {
    if (view) view->MarkLine(line, fromCol, toCol);
}

void TextBuffer::MarkRange(int first, int fromCol, int last) {
    if (view) view->MarkRange(first, fromCol, last);
}

// `from` is the 1-based first character of `text` to use. The steps are pad, insert, then wrap
// from this line down. A position that cannot exist is refused before anything changes.
bool TextBuffer::InsertText(const Text& text, int from, int line, int col) {
    if (line < 1 || line > LineCount() + 1 || col < 1) return false;
    if (line > LineCount() && LineCount() >= MaxLineCount) return false;
    std::string_view chars = text.bytes();
    chars = from > 1 ? chars.substr(std::min<std::size_t>(from - 1, chars.size())) : chars;
    // Kept before the change: only a full buffer can fail to wrap.
    bool wasModified = modified;
    std::vector<std::string> before;
    if (Full()) before = ParagraphFrom(line);
    TextLine& target = Reach(line);
    if (static_cast<std::size_t>(col - 1) > target.Length()) {
        // Column 10 on a line of 4 characters needs 5 blanks. Padding stops at 254, and for a
        // column beyond 255 the test below then keeps the text out.
        std::size_t pad = std::min<std::size_t>(col - 1, MaxLineLength) - target.Length();
        target.Insert(target.Length(), std::string(pad, ' '));
    }
    if (static_cast<std::size_t>(col - 1) <= target.Length()) target.Insert(col - 1, chars);
    modified = true;
    if (Wrap(line)) return true;
    if (Full()) {
        PutBackParagraph(line, before);
        modified = wasModified;
    }
    return false;
}

// Stopping at the first empty line is enough, because WrapOne never carries text into an empty
// line that already exists. The starting line itself is taken even when empty.
std::vector<std::string> TextBuffer::ParagraphFrom(int line) const {
    std::vector<std::string> text;
    for (int l = line; l >= 1 && l <= LineCount() && (l == line || LineLength(l) > 0); ++l)
        text.emplace_back(LineChars(l));
    return text;
}

// Overwrites lines in place and neither adds nor removes any, so it is right only while the line
// numbers are those ParagraphFrom saw.
void TextBuffer::PutBackParagraph(int line, const std::vector<std::string>& text) {
    for (std::size_t i = 0; i < text.size() && line + static_cast<int>(i) <= LineCount(); ++i) {
        TextLine& target = *lines_[line - 1 + i];
        target.Truncate(0);
        target.Insert(0, text[i]);
    }
    MarkRange(line, 1, line + static_cast<int>(text.size()));
}

// Does not wrap: columns up to 254 are accepted whatever the buffer's width.
void TextBuffer::OverwriteChar(char ch, int line, int col) {
    if (line < 1 || line > LineCount() + 1 || col < 1 || col > static_cast<int>(MaxLineLength)) return;
    if (line > LineCount() && LineCount() >= MaxLineCount) return;
    TextLine& target = Reach(line);
    if (static_cast<std::size_t>(col - 1) > target.Length())
        target.Insert(target.Length(), std::string(col - 1 - target.Length(), ' '));
    target.Put(col - 1, ch);
    modified = true;
}

void TextBuffer::DeleteChar(int line, int col) { DeleteChars(line, col, 1); }

void TextBuffer::DeleteChars(int line, int col, int count) {
    if (line < 1 || line > LineCount() || col < 1 || count <= 0) return;
    TextLine& target = *lines_[line - 1];
    // Nothing lies at or after the column, so `modified` stays as it was.
    if (static_cast<std::size_t>(col) > target.Length()) return;
    target.Erase(col - 1, count);
    modified = true;
}

void TextBuffer::DeleteToEnd(int line, int col) {
    if (line < 1 || line > LineCount() || col < 1) return;
    TextLine& target = *lines_[line - 1];
    if (static_cast<std::size_t>(col) > target.Length()) return;
    target.Truncate(col - 1);
    modified = true;
}

bool TextBuffer::InsertLineAfter(int line) {
    if (line < 0 || line > LineCount() + 1) return false;
    int needed = (line > LineCount() ? 2 : 1);
    if (LineCount() + needed > MaxLineCount) return false;
    if (line > LineCount()) Reach(line);
    lines_.insert(lines_.begin() + line, std::make_unique<TextLine>());
    modified = true;
    MarkRange(std::max(line, 1), 1, LineCount());
    return true;
}

void TextBuffer::DeleteLine(int line) {
    if (line < 1 || line > LineCount()) return;
    int oldCount = LineCount();
    lines_.erase(lines_.begin() + (line - 1));
    modified = true;
    // The lines below moved up a row and the old last row is now blank.
    MarkRange(line, 1, oldCount);
}

bool TextBuffer::SplitLine(int line, int col) {
    if (line < 1 || line > LineCount() + 1 || col < 1) return false;
    if (!InsertLineAfter(line)) return false;
    TextLine& first = *lines_[line - 1];
    if (static_cast<std::size_t>(col) <= first.Length()) {
        // The tail is copied before the truncation, which would put it out of reach. "abcdef"
        // split at column 3 gives "ab" and "cdef"; a column past the end only adds an empty line.
        lines_[line]->Insert(0, first.Chars().substr(col - 1));
        first.Truncate(col - 1);
    }
    return true;
}

void TextBuffer::JoinLines(int line, int next) {
    if (line < 1 || next != line + 1 || next > LineCount()) return;
    TextLine& first = *lines_[line - 1];
    TextLine& second = *lines_[next - 1];
    std::size_t room = MaxLineLength - first.Length();
    int oldCount = LineCount();
    // With 250 and 10 characters there is room for 4, so the first line fills to 254 and the next
    // keeps 6.
    if (second.Length() <= room) {
        first.Insert(first.Length(), second.Chars());
        lines_.erase(lines_.begin() + (next - 1));
    } else {
        // A joint longer than a line can hold keeps the rest on the next line: nothing is lost.
        std::string rest(second.Chars().substr(room));
        first.Insert(first.Length(), second.Chars().substr(0, room));
        second.Truncate(0);
        second.Insert(0, rest);
    }
    modified = true;
    MarkRange(line, 1, oldCount);
    // The joined line may now be wider than the buffer, so its tail is carried down again.
    Wrap(line);
}

// Needs a line of at least width_ characters, which Wrap checks. breakAt is the number of
// characters that stay, the blank included: at width 80, a line of 85 with its last usable blank
// in column 75 keeps 75 and carries 10. Without a blank in the first 79 columns it is cut after
// 79. Either way the line ends up shorter than the width.
bool TextBuffer::WrapOne(int line) {
    // The reference survives the insertion below because lines_ holds pointers: the vector moves
    // those, not the TextLine objects.
    TextLine& current = *lines_[line - 1];
    int length = static_cast<int>(current.Length());
    int m = std::min(length, width_ - 1);
    int breakAt = width_ - 1;
    for (int p = m; p >= 1; --p) {
        if (current.At(p - 1) == ' ') {
            breakAt = p;
            break;
        }
    }
    std::string rest(current.Chars().substr(breakAt));
    // An empty next line (the gap between paragraphs) stays: the carried text gets a line of
    // its own. So does a next line that could not take the text whole.
    bool needLine = line >= LineCount() || lines_[line]->Length() == 0 ||
                    lines_[line]->Length() + rest.size() > MaxLineLength;
    // Done before any text moves, so a refusal leaves this line whole.
    if (needLine && !InsertLineAfter(line)) return false;
    lines_[line]->Insert(0, rest);
    current.Truncate(breakAt);
    modified = true;
    MarkLine(line, breakAt + 1, width_);
    MarkLine(line + 1, 1, width_);
    return true;
}

bool TextBuffer::Wrap(int line) {
    // The cascade down the paragraph, one line at a time (a paragraph may be long).
    for (int l = line; l >= 1 && l <= LineCount() && LineLength(l) >= width_; ++l) {
        if (!WrapOne(l)) return false;
    }
    return true;
}

bool TextBuffer::AppendLine(std::string_view chars) {
    if (LineCount() >= MaxLineCount) return false;
    lines_.push_back(std::make_unique<TextLine>(chars));
    modified = true;
    return true;
}

// `other` must be a different buffer. Only pointers move, so the lines keep their buffers and
// budget charges. Both checks come first, so a refusal leaves both buffers as they were.
bool TextBuffer::TakeLines(TextBuffer& other, int after) {
    if (after < 0 || after > LineCount()) return false;
    if (LineCount() + other.LineCount() > MaxLineCount) return false;
    lines_.insert(lines_.begin() + after, std::make_move_iterator(other.lines_.begin()),
                  std::make_move_iterator(other.lines_.end()));
    // The moved-from entries are null pointers, and reading a line through one would crash.
    other.lines_.clear();
    modified = true;
    MarkRange(std::max(after, 1), 1, LineCount());
    return true;
}

// Stopping between lines leaves a valid text; a later call starts from the top and passes quickly
// over lines that already fit.
bool TextBuffer::Compact(bool (*keyWaiting)()) {
    for (auto& line : lines_) {
        if (keyWaiting && keyWaiting()) return true;
        line->Compact();
    }
    return false;
}

// Only the space counts as blank, so a tab makes the text non-blank. A buffer without lines is
// blank.
bool TextBuffer::IsBlank() const {
    for (const auto& line : lines_) {
        std::string_view chars = line->Chars();
        if (chars.find_first_not_of(' ') != std::string_view::npos) return false;
    }
    return true;
}

void TextBuffer::SetBlockStart(int line, int col) {
    blockStartLine = blockAnchorLine = line;
    blockStartCol = blockAnchorCol = col;
    blockEndLine = 0;
    blockEndCol = 0;
    MarkRange(line, 1, line);
}

void TextBuffer::SetBlockEnd(int line, int col) {
    // Ordered against the anchor, not against the start of the last call: marking backwards
    // over several keys keeps everything between the anchor and the cursor.
    int al = blockAnchorLine != 0 ? blockAnchorLine : blockStartLine;
    int ac = blockAnchorLine != 0 ? blockAnchorCol : blockStartCol;
    // With the anchor at (5,10), an end at (3,2) gives the block (3,2) to (5,10); a following end
    // at (7,1) gives (5,10) to (7,1).
    if (line < al || (line == al && col < ac)) {
        blockStartLine = line, blockStartCol = col;
        blockEndLine = al, blockEndCol = ac;
    } else {
        blockStartLine = al, blockStartCol = ac;
        blockEndLine = line, blockEndCol = col;
    }
}

}  // namespace quirls
