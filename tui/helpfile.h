// The help file QUIRLS.HLP: its byte layout, a reader that looks up one page, and the
// writer the help compiler and the tests use.
//
// Layout: an index of 15-byte entries from position 0 (key length 0-8, eight key bytes,
// line count, line width, 32-bit little-endian text position), ended by the entry whose
// key is "EOHELP"; each page is lines x width bytes of CP437, blank-padded, no line ends.
// The reader trusts nothing it reads: the walk stops at the end of the file, a width above
// 80 or a page of no lines is not a page, and a page must lie inside the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace quirls {

// A help key in the program's source is written "EdBlock"_help. The help build collects
// every key written this way and fails when one has no page, so a new dialog field cannot
// ship with F1 showing "not found".
inline Text operator""_help(const char* key, std::size_t length) {
    return Text::FromBytes(std::string_view(key, length));
}

// An index entry, 15 bytes: at 0 the key's length (1), 1 the key (8, zero-padded), 9 the
// page's line count (1), 10 its line width (1), 11 the page's position (4).
inline constexpr std::size_t HelpEntrySize = 15;
inline constexpr std::size_t HelpKeyLength = 8;
inline constexpr std::size_t HelpLinesAt = 1 + HelpKeyLength, HelpWidthAt = HelpLinesAt + 1,
                             HelpPositionAt = HelpWidthAt + 1;
static_assert(HelpPositionAt + 4 == HelpEntrySize);
inline constexpr unsigned HelpMaxWidth = 80;
inline const char* const HelpEndKey = "EOHELP";

struct HelpEntry {
    Text key;
    std::uint8_t lines = 0;
    std::uint8_t width = 0;
    std::uint32_t position = 0;
};

void EncodeHelpEntry(const HelpEntry& entry, unsigned char out[HelpEntrySize]);
HelpEntry DecodeHelpEntry(const unsigned char in[HelpEntrySize]);

// What the reader reads from: a file, or bytes in memory (tests and the fuzz target).
class HelpSource {
public:
    virtual ~HelpSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads `count` bytes at `position`; false when they do not all lie in the source.
    virtual bool ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) = 0;
};

// The help file, opened read-only through the platform's file services.
class HelpFileSource : public HelpSource {
public:
    explicit HelpFileSource(const std::string& path);
    ~HelpFileSource() override { CloseFile(file_); }
    HelpFileSource(const HelpFileSource&) = delete;
    HelpFileSource& operator=(const HelpFileSource&) = delete;
    bool IsOpen() const { return file_.IsOpen(); }
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override;

private:
    FileHandle file_;
    std::uint64_t size_ = 0;
};

class HelpMemorySource : public HelpSource {
public:
    explicit HelpMemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    bool ReadAt(std::uint64_t position, std::size_t count, unsigned char* out) override;

private:
    std::string bytes_;
};

enum class HelpLookup { Found, NotFound, Damaged };

// Walks the index from position 0 until `key` (compared byte for byte, case included) or
// the end entry. Damaged: the index runs off the end of the source without an end entry, or
// the found entry does not describe a page that lies inside the source.
HelpLookup FindHelpPage(HelpSource& source, const Text& key, HelpEntry& entry);

// Line `index` (from 0) of a found page, exactly `entry.width` bytes; false past the end.
bool ReadHelpLine(HelpSource& source, const HelpEntry& entry, unsigned index, Text& line);

// --- Writing ---------------------------------------------------------------------

struct HelpPage {
    Text key;                 // 1 to 8 characters
    std::vector<Text> lines;  // CP437; 1 to 255 lines of at most 80 characters
};

// The whole file: the index in the order given, the end entry, then every page's text
// padded to the page's longest line (at least 1 wide). Throws std::invalid_argument
// naming the page when a key, a line count or a width is out of range, or a key repeats.
std::string BuildHelpFile(const std::vector<HelpPage>& pages);

// The help keys a source text writes in the _help form, in order of appearance.
std::vector<std::string> HelpKeysInSource(const std::string& source);

}  // namespace quirls
