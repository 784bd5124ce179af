// Word index: the 16-bit hashes of a quirl's words, stored in one block of type 3.
//
// A word is a maximal run of ASCII letters and digits; every other byte (blanks,
// punctuation, apostrophes, CP437 bytes from 80h up) separates words, and a line end ends a
// word. The hash is CRC-16/XMODEM over the upper-cased word; stored lists are compared with
// hashes computed at search time, so it must never change.
//
// Stored form: WordCount (2 bytes) then WordCount hashes (2 bytes each), little-endian.
// A list never holds more than MaxIndexedWords hashes; a longer count read from a damaged
// file is cut to what the buffer and the block hold.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/text.h"

namespace quirls {

class EditorLink;

inline constexpr std::uint16_t MaxIndexedWords = 1999;

// CRC-16/XMODEM (polynomial 1021h, initial 0, MSB first) over `text` upper-cased (ASCII only).
// The whole text is hashed as given: search words are passed without separators.
std::uint16_t WordHash(const Text& text);

struct WordList {
    std::uint16_t WordCount = 0;
    std::array<std::uint16_t, MaxIndexedWords> WordHashes{};

    std::span<const std::uint16_t> Hashes() const { return {WordHashes.data(), WordCount}; }
    // Appends while there is room; false once the list is full.
    bool Add(std::uint16_t hash);
};

// Appends the hashes of one line's words to `list`, stopping when it is full.
void AddLineWords(const Text& line, WordList& list);

// Fills `list` from `lines` (in order). When the list reaches MaxIndexedWords the rest is
// left out and the warning "Unable to full index this quirl" is given; the caller saves the
// quirl all the same.
void BuildWordList(std::span<const Text> lines, WordList& list);
// The same over the editor's text.
void BuildWordList(const EditorLink& editor, WordList& list);

// The block's data bytes: 2 + 2 x WordCount.
std::vector<std::uint8_t> EncodeWordList(const WordList& list);
// Reads the data bytes of a word list block. A count beyond MaxIndexedWords or beyond the
// bytes present is cut to what is there, never read past.
void DecodeWordList(std::span<const std::uint8_t> bytes, WordList& list);
// How many hashes DecodeWordList takes from the block's data bytes; they follow the count.
inline std::size_t StoredWordCount(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return 0;
    const std::size_t count = bytes[0] | (static_cast<std::size_t>(bytes[1]) << 8);
    return std::min({count, static_cast<std::size_t>(MaxIndexedWords), (bytes.size() - 2) / 2});
}

// Writes `list` as a new block of type 3; returns its position.
std::int32_t StoreWordList(const WordList& list);
// Reads the word list block at `position` into `list`.
void LoadWordList(std::int32_t position, WordList& list);

}  // namespace quirls
