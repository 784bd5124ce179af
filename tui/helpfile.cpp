// The help file's byte layout: reading one page by position, and writing a whole file.
#include "tui/helpfile.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace quirls {

// Turns help pages into one byte string and finds a page's lines in it again by position.
// BuildHelpFile checks the pages, works out where each text will lie, and writes the index through
// EncodeHelpEntry followed by the padded text. On the reading side FindHelpPage walks that index
// through a HelpSource, decoding entry by entry, and the entry it hands back tells ReadHelpLine
// where each line starts. HelpKeysInSource stands apart: it scans program source text for the keys
// used there.
void EncodeHelpEntry(const HelpEntry& entry, unsigned char out[HelpEntrySize]) {
    std::size_t length = std::min(entry.key.size(), HelpKeyLength);
    out[0] = static_cast<unsigned char>(length);
    for (std::size_t i = 0; i < HelpKeyLength; ++i) out[1 + i] = i < length ? entry.key[i] : 0;
    out[HelpLinesAt] = entry.lines;
    out[HelpWidthAt] = entry.width;
    // Low byte first, whatever the machine's own byte order: position 0x00012345 is stored as 45
    // 23 01 00.
    for (int i = 0; i < 4; ++i) out[HelpPositionAt + i] = static_cast<unsigned char>(entry.position >> (8 * i));
}

// Only the key length is limited here. Line count, width and position come back as stored, and
// FindHelpPage judges them.
HelpEntry DecodeHelpEntry(const unsigned char in[HelpEntrySize]) {
    HelpEntry entry;
    // A length byte above 8 is damage; the key can hold no more than its eight places.
    std::size_t length = std::min<std::size_t>(in[0], HelpKeyLength);
    entry.key = Text::FromBytes(std::string_view(reinterpret_cast<const char*>(in + 1), length));
    entry.lines = in[HelpLinesAt];
    entry.width = in[HelpWidthAt];
    for (int i = 0; i < 4; ++i) entry.position |= static_cast<std::uint32_t>(in[HelpPositionAt + i]) << (8 * i);
    return entry;
}

// When the file cannot be opened, or its size is reported as negative, size_ is 0. Without an open
// file ReadAt refuses every request, so a caller need not test IsOpen first.
HelpFileSource::HelpFileSource(const std::string& path) {
    if (OpenFile(path, OpenMode::ReadOnly, file_) != DosOk) return;
    const std::int64_t size = FileSize(file_);
    size_ = size < 0 ? 0 : static_cast<std::uint64_t>(size);
}

bool HelpFileSource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    // The order of the tests matters: the subtraction is unsigned and would wrap if position were
    // past the end. Adding position and count could overflow, so the rest is compared instead:
    // size 100, position 95, count 10 fails because 10 > 5.
    if (!file_.IsOpen() || position > size_ || count > size_ - position) return false;
    return ReadFileAt(file_, static_cast<std::int64_t>(position), out, count) == static_cast<long>(count);
}

bool HelpMemorySource::ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) {
    if (position > bytes_.size() || count > bytes_.size() - position) return false;
    std::copy_n(bytes_.data() + position, count, out);
    return true;
}

// `entry` is written only on Found. The walk ends in any case, because the position grows by 15
// each turn until ReadAt refuses it.
HelpLookup FindHelpPage(HelpSource& source, const Text& key, HelpEntry& entry) {
    unsigned char raw[HelpEntrySize];
    for (std::uint64_t position = 0;; position += HelpEntrySize) {
        if (!source.ReadAt(position, HelpEntrySize, raw)) return HelpLookup::Damaged;
        HelpEntry candidate = DecodeHelpEntry(raw);
        // Tested before the wanted key, so asking for "EOHELP" itself gives NotFound.
        if (candidate.key == Text(HelpEndKey)) return HelpLookup::NotFound;
        if (candidate.key != key) continue;
        std::uint64_t bytes = std::uint64_t{candidate.lines} * candidate.width;
        if (candidate.lines == 0 || candidate.width == 0 || candidate.width > HelpMaxWidth ||
            candidate.position > source.Size() || bytes > source.Size() - candidate.position)
            return HelpLookup::Damaged;
        entry = candidate;
        return HelpLookup::Found;
    }
}

bool ReadHelpLine(HelpSource& source, const HelpEntry& entry, unsigned index, Text& line) {
    if (index >= entry.lines || entry.width > HelpMaxWidth) return false;
    unsigned char buffer[HelpMaxWidth];
    if (!source.ReadAt(std::uint64_t{entry.position} + std::uint64_t{entry.width} * index, entry.width, buffer))
        return false;
    line = Text::FromBytes(std::string_view(reinterpret_cast<const char*>(buffer), entry.width));
    return true;
}

std::string BuildHelpFile(const std::vector<HelpPage>& pages) {
    std::set<Text> seen;
    std::vector<HelpEntry> entries;
    // The text starts behind the index, end entry included: two pages give (2 + 1) * 15 = 45. If
    // the first has 3 lines of width 20, the second starts at 105.
    std::uint64_t position = (pages.size() + 1) * HelpEntrySize;
    for (const HelpPage& page : pages) {
        std::string name = ToUtf8(page.key);
        if (page.key.empty() || page.key.size() > HelpKeyLength || page.key == Text(HelpEndKey))
            throw std::invalid_argument("help page '" + name + "': a key is 1 to 8 characters and not EOHELP");
        if (!seen.insert(page.key).second) throw std::invalid_argument("help page '" + name + "' appears twice");
        if (page.lines.empty() || page.lines.size() > 255)
            throw std::invalid_argument("help page '" + name + "': a page holds 1 to 255 lines");
        // Starting at 1 gives a page of empty lines a width that FindHelpPage accepts; it takes
        // width 0 as damage.
        std::size_t width = 1;
        for (const Text& line : page.lines) width = std::max(width, line.size());
        if (width > HelpMaxWidth)
            throw std::invalid_argument("help page '" + name + "': a line is longer than 80 characters");
        HelpEntry entry;
        entry.key = page.key;
        entry.lines = static_cast<std::uint8_t>(page.lines.size());
        entry.width = static_cast<std::uint8_t>(width);
        entry.position = static_cast<std::uint32_t>(position);
        entries.push_back(entry);
        position += page.lines.size() * width;
        if (position > UINT32_MAX) throw std::invalid_argument("help file larger than 4 GiB");
    }
    HelpEntry end;
    end.key = HelpEndKey;
    entries.push_back(end);

    std::string out;
    unsigned char raw[HelpEntrySize];
    for (const HelpEntry& entry : entries) {
        EncodeHelpEntry(entry, raw);
        out.append(reinterpret_cast<const char*>(raw), HelpEntrySize);
    }
    // entries[i] belongs to pages[i]; the end entry is the one extra at the back. Text must go out
    // in this same order, since the positions were added up that way.
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const Text& line : pages[i].lines) out += std::string(PadRight(line, entries[i].width).bytes());
    }
    return out;
}

namespace {

// The source without its line comments, so an example in a comment is not taken as a key.
// A "//" counts as a comment only outside a string literal on its line.
std::string WithoutLineComments(const std::string& source) {
    std::string out;
    out.reserve(source.size());
    bool inString = false, inComment = false;
    for (std::size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        if (c == '\n') {
            // An unclosed quote or a comment ends with its line. The newline is kept because
            // HelpKeysInSource relies on it to stay within one line.
            inString = inComment = false;
            out += c;
            continue;
        }
        if (inComment) continue;
        // A backslash and the character after it are copied as a pair, so \" does not end the
        // string.
        if (inString && c == '\\' && i + 1 < source.size()) {
            out += c;
            out += source[++i];
            continue;
        }
        if (c == '"') inString = !inString;
        if (!inString && c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            inComment = true;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

std::vector<std::string> HelpKeysInSource(const std::string& source) {
    // A key is the literal just before each "_help: from the quote that opens it, on the
    // same line, with no backslash inside.
    std::string code = WithoutLineComments(source);
    std::vector<std::string> keys;
    const std::string suffix = "\"_help";
    for (std::size_t at = code.find(suffix); at != std::string::npos; at = code.find(suffix, at + 1)) {
        // Searches back from the closing quote to the nearest quote, newline or backslash, and
        // accepts only a quote. For "EdBlock"_help at the start of the text, at is 8 and open is
        // 0, giving the 7 characters from 1. Empty literals are skipped; a key used twice is
        // listed twice.
        std::size_t open = code.find_last_of("\"\n\\", at == 0 ? 0 : at - 1);
        if (at == 0 || open == std::string::npos || code[open] != '"' || open + 1 == at) continue;
        keys.push_back(code.substr(open + 1, at - open - 1));
    }
    return keys;
}

}  // namespace quirls
