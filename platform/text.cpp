// The CP437 table and the UTF-8 boundary, plus the small text helpers every layer uses.
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace quirls {

namespace {

// The index is the CP437 byte. The entries from 20h to 7Eh must equal their index, because the
// Text form of AppendUtf8 copies those bytes to the output without looking here.
constexpr std::array<char16_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Inverse of kCp437, built once on the first call and shared by every later lookup. Control codes
// have two keys each: U+0001 and the glyph U+263A both give byte 01h.
const std::unordered_map<char32_t, unsigned char>& ReverseTable() {
    static const auto table = [] {
        std::unordered_map<char32_t, unsigned char> m;
        // Counting down lets the lowest byte win if two entries of the table ever hold the same
        // character.
        for (int b = 255; b >= 0; --b) m[kCp437[b]] = static_cast<unsigned char>(b);
        // Control characters typed or read as themselves keep their byte.
        for (int b = 0; b < 32; ++b) m[static_cast<char32_t>(b)] = static_cast<unsigned char>(b);
        // The table has U+2302 at 7Fh, so without this line U+007F itself would have no byte.
        m[0x7F] = 0x7F;
        return m;
    }();
    return table;
}

// Decodes one UTF-8 character at `i`; returns its length, 0 when the bytes there are not
// a valid, shortest-form character.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t& u) {
    // The caller must pass `i` below the size of `s`, since this byte is read unchecked. `u` may
    // hold a partial value when 0 is returned.
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t min;
    if (c < 0x80) { u = c; return 1; }
    // The lead byte gives the length and the top bits of `u`; `min` is the smallest value that
    // needs this length. For C3 A9, `u` starts as 3 and the next byte makes it (3 << 6) | 29h =
    // E9h.
    if ((c & 0xE0) == 0xC0) { len = 2; u = c & 0x1F; min = 0x80; }
    else if ((c & 0xF0) == 0xE0) { len = 3; u = c & 0x0F; min = 0x800; }
    else if ((c & 0xF8) == 0xF0) { len = 4; u = c & 0x07; min = 0x10000; }
    else return 0;
    // A character cut off by the end of the string is invalid; testing it here keeps the loop
    // below inside `s`.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        u = (u << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 80h), surrogates and values past the end
    // of Unicode.
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

// `u` is not checked, so surrogates are written like any other value. U+2551 takes the three-byte
// branch: 2, 15h and 11h become E2 95 91.
void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

char32_t Cp437ToUnicode(unsigned char b) { return kCp437[b]; }

// `b` is left untouched on failure; FromUtf8 and Utf8CharAt put "?" in its place themselves.
bool UnicodeToCp437(char32_t u, unsigned char& b) {
    const auto& table = ReverseTable();
    auto it = table.find(u);
    if (it == table.end()) return false;
    b = it->second;
    return true;
}

void AppendUtf8(std::string& out, const Text& text) {
    const std::string_view bytes = text.bytes();
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Printable ASCII stands for itself: copied a run at a time.
        std::size_t run = i;
        while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x20 &&
               static_cast<unsigned char>(bytes[run]) < 0x7F)
            ++run;
        out.append(bytes.substr(i, run - i));
        if (run == bytes.size()) break;
        const unsigned char b = static_cast<unsigned char>(bytes[run]);
        if (b == 0) out += '\0';
        else AppendUtf8(out, kCp437[b]);
        i = run + 1;
    }
}

std::string ToUtf8(const Text& text) {
    std::string out;
    // Only an estimate: a box-drawing byte grows to three bytes, and the string then reallocates.
    out.reserve(text.size() * 2);
    AppendUtf8(out, text);
    return out;
}

Text FromUtf8(std::string_view utf8) {
    std::string out;
    // Enough for any input, as each step consumes at least one byte and writes exactly one.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t u;
        std::size_t len = DecodeUtf8(utf8, i, u);
        // Only one byte is consumed, so decoding picks up again at the next one: E2 95 41 keeps E2
        // and 95 as they are and then reads "A".
        if (len == 0) { out += utf8[i]; ++i; continue; }
        i += len;
        unsigned char b;
        if (u < 0x80) out += static_cast<char>(u);
        else if (UnicodeToCp437(u, b)) out += static_cast<char>(b);
        else out += '?';
    }
    return Text::FromBytes(out);
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t u;
        std::size_t len = DecodeUtf8(bytes, i, u);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// `at` must be below the size. The result is at least 1, so a caller stepping by it always
// advances.
std::size_t Utf8CharAt(std::string_view utf8, std::size_t at, unsigned char& cp437) {
    char32_t u;
    std::size_t len = DecodeUtf8(utf8, at, u);
    if (len == 0) {
        cp437 = static_cast<unsigned char>(utf8[at]);
        return 1;
    }
    if (u < 0x80) cp437 = static_cast<unsigned char>(u);
    else if (!UnicodeToCp437(u, cp437)) cp437 = '?';
    return len;
}

Text DecodeFileLine(std::string_view raw) {
    // A line of ASCII alone, as most lines are, reads the same either way.
    if (std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return Text::FromBytes(raw);
    // One invalid sequence makes the whole line CP437, whereas FromUtf8 alone would mix both
    // readings. C3 A9 becomes the single byte 82h, but C3 A9 82 stays three bytes.
    return IsValidUtf8(raw) ? FromUtf8(raw) : Text::FromBytes(raw);
}

Text NumberToText(long long value, int width) {
    Text t(std::to_string(value).c_str());
    // The test also keeps a negative width from turning into a huge unsigned one.
    return width > 0 ? PadLeft(t, static_cast<std::size_t>(width)) : t;
}

long long TextToNumber(const Text& text, bool& ok) {
    Text t = TrimBlanks(text);
    // Set before the checks, so each early return reports failure, with the value 0.
    ok = false;
    if (t.empty()) return 0;
    std::size_t i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') { negative = t[0] == '-'; i = 1; }
    // A sign with no digit after it is not a number.
    if (i == t.size()) return 0;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return 0;
        // Tested before multiplying, so `v * 10` plus a digit up to 9 cannot overflow.
        if (v > (0x7FFFFFFFFFFFFFFFLL - 9) / 10) return 0;
        v = v * 10 + (t[i] - '0');
    }
    ok = true;
    return negative ? -v : v;
}

unsigned char UpCase(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

Text UpperCase(Text text) {
    for (std::size_t i = 0; i < text.size(); ++i) text.at(i) = static_cast<char>(UpCase(text[i]));
    return text;
}

Text LowerCase(Text text) {
    // Indexing yields unsigned bytes, so those from 80h up fall outside the range and stay
    // unchanged.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text.at(i) = static_cast<char>(text[i] + 32);
    return text;
}

Text PadLeft(Text text, std::size_t width, char fill) {
    // Must come before the subtraction below, which would wrap around for a longer text.
    if (text.size() >= width) return text;
    return Text(width - text.size(), fill) + text;
}

Text PadRight(Text text, std::size_t width, char fill) {
    // Without the test, resize would cut a longer text short.
    if (text.size() < width) text.resize(width, fill);
    return text;
}

// Only spaces count, so a tab stays and makes TextToNumber fail. In a text of spaces alone `b`
// reaches `e` and the result is empty.
Text TrimBlanks(const Text& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    return text.substr(b, e - b);
}

}  // namespace quirls
