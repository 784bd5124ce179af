// Text: the program's own strings, code page 437 bytes.
//
// Every text inside the program is CP437, as stored in the data file and shown on the
// screen. UTF-8 exists only at the edges (terminal, files, console) and is converted there
// with the full 256-entry table. Text is its own type so that a UTF-8 std::string cannot
// be passed where CP437 is meant without a visible conversion.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quirls {

class Text {
public:
    Text() = default;
    // String literals in the source are ASCII, which CP437 shares.
    Text(const char* ascii) : bytes_(ascii) {}
    Text(std::size_t count, char c) : bytes_(count, c) {}
    // Bytes already in CP437 (read from the data file, a raw line, a key).
    static Text FromBytes(std::string_view cp437) { Text t; t.bytes_.assign(cp437); return t; }

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    unsigned char operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
    char& at(std::size_t i) { return bytes_.at(i); }
    const char* data() const { return bytes_.data(); }
    std::string_view bytes() const { return bytes_; }

    Text substr(std::size_t pos, std::size_t count = std::string::npos) const {
        return FromBytes(std::string_view(bytes_).substr(pos, count));
    }
    std::size_t find(const Text& what, std::size_t from = 0) const { return bytes_.find(what.bytes_, from); }
    std::size_t find(char c, std::size_t from = 0) const { return bytes_.find(c, from); }

    Text& operator+=(const Text& other) { bytes_ += other.bytes_; return *this; }
    Text& operator+=(char c) { bytes_ += c; return *this; }
    void push_back(char c) { bytes_.push_back(c); }
    void insert(std::size_t pos, const Text& t) { bytes_.insert(pos, t.bytes_); }
    void erase(std::size_t pos, std::size_t count = std::string::npos) { bytes_.erase(pos, count); }
    void resize(std::size_t n, char fill = ' ') { bytes_.resize(n, fill); }
    void clear() { bytes_.clear(); }
    void reserve(std::size_t n) { bytes_.reserve(n); }

    friend Text operator+(Text a, const Text& b) { a += b; return a; }
    friend Text operator+(Text a, char c) { a += c; return a; }
    friend bool operator==(const Text&, const Text&) = default;
    friend std::strong_ordering operator<=>(const Text& a, const Text& b) {
        int c = a.bytes_.compare(b.bytes_);
        return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }

private:
    std::string bytes_;
};

// The longest text a length-prefixed field holds.
inline constexpr std::size_t MaxTextLength = 255;

// Number to text, right-aligned in `width` with blanks when width is larger than the digits.
Text NumberToText(long long value, int width = 0);
// Text to number; `ok` is false when the text (after leading and trailing blanks are
// dropped) is not a whole decimal number.
long long TextToNumber(const Text& text, bool& ok);
// ASCII case only: CP437 letters above 7Fh are left as they are.
Text UpperCase(Text text);
Text LowerCase(Text text);
unsigned char UpCase(unsigned char c);
// A letter or digit of ASCII: what words are made of, for the word index, the finder and
// the editor's word keys alike.
inline bool IsWordChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// Pads to `width` with `fill` on the left or the right; a longer text is left as it is.
Text PadLeft(Text text, std::size_t width, char fill = ' ');
Text PadRight(Text text, std::size_t width, char fill = ' ');
Text TrimBlanks(const Text& text);

// --- The CP437 boundary -------------------------------------------------------------

// The Unicode character that CP437 byte `b` is drawn as (01h-1Fh are the graphic glyphs,
// 7Fh is the house; 00h maps to U+0000).
char32_t Cp437ToUnicode(unsigned char b);
// The CP437 byte for a Unicode character; false when it has none.
bool UnicodeToCp437(char32_t u, unsigned char& b);

// CP437 to UTF-8, every byte through the table (the terminal, files written, console lines).
std::string ToUtf8(const Text& text);
// The same, appended to `out` (files written line by line).
void AppendUtf8(std::string& out, const Text& text);
// One Unicode character as UTF-8, appended to `out`.
void AppendUtf8(std::string& out, char32_t u);
// UTF-8 to CP437; a character with no CP437 form becomes "?". Invalid sequences are
// taken byte for byte as CP437.
Text FromUtf8(std::string_view utf8);
bool IsValidUtf8(std::string_view bytes);
// A line read from a text file: valid UTF-8 is decoded, anything else is taken as CP437.
Text DecodeFileLine(std::string_view raw);
// The character at byte `at` of a UTF-8 string: its length in bytes, and in `cp437` its CP437
// form ("?" when it has none). A byte that starts no valid character is a character of one
// byte, taken as CP437.
std::size_t Utf8CharAt(std::string_view utf8, std::size_t at, unsigned char& cp437);

}  // namespace quirls
