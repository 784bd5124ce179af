// Word index: hashing, building from lines, and the word list's stored form.
#include "notes/wordindex.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "notes/editorlink.h"
#include "platform/report.h"

namespace quirls {

namespace {

// One step of CRC-16/XMODEM for one byte.
std::uint16_t CrcStep(std::uint16_t crc, unsigned char byte) {
    // The byte goes into the high half because this CRC runs from the top bit down: the eight
    // shifts bring each of its bits to bit 15, where a set bit mixes in 1021h.
    crc ^= static_cast<std::uint16_t>(byte) << 8;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<std::uint16_t>(crc << 1);
    return crc;
}

}  // namespace

// Upper-cases each byte as AddLineWords does, so "a" and "A" both give 58E5h and a search word
// matches the stored hash. Empty text gives 0.
std::uint16_t WordHash(const Text& text) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < text.size(); ++i) crc = CrcStep(crc, UpCase(text[i]));
    return crc;
}

bool WordList::Add(std::uint16_t hash) {
    // The test comes before the write, so the index never passes the end of WordHashes.
    if (WordCount >= MaxIndexedWords) return false;
    WordHashes[WordCount++] = hash;
    return true;
}

void AddLineWords(const Text& line, WordList& list) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && list.WordCount < MaxIndexedWords) {
        if (!IsWordChar(line[i])) { ++i; continue; }
        // Each word starts from 0 and is hashed while it is scanned, so no copy is made and the
        // result equals WordHash of the same word. "don't" gives two hashes, those of DON and T.
        std::uint16_t crc = 0;
        while (i < n && IsWordChar(line[i])) crc = CrcStep(crc, UpCase(line[i++]));
        list.Add(crc);
    }
}

namespace {

// Fills `list` from `count` lines given by `line(i)`, warning when the limit is reached.
template <class LineAt>
void BuildFrom(std::size_t count, LineAt line, WordList& list) {
    // Only the count is reset; older hashes stay in the array beyond it, where Hashes() does not
    // show them.
    list.WordCount = 0;
    for (std::size_t i = 0; i < count && list.WordCount < MaxIndexedWords; ++i) AddLineWords(line(i), list);
    if (list.WordCount >= MaxIndexedWords) ReportWarning("Unable to full index this quirl");
}

}  // namespace

void BuildWordList(std::span<const Text> lines, WordList& list) {
    // The stated return type keeps each line a reference; a deduced one would copy every Text.
    BuildFrom(lines.size(), [&](std::size_t i) -> const Text& { return lines[i]; }, list);
}

std::vector<std::uint8_t> EncodeWordList(const WordList& list) {
    // A list holding only 58E5h becomes 01 00 E5 58; a full one of 1999 hashes takes 4000 bytes.
    std::vector<std::uint8_t> bytes(2 + 2 * static_cast<std::size_t>(list.WordCount));
    bytes[0] = static_cast<std::uint8_t>(list.WordCount & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(list.WordCount >> 8);
    for (std::size_t i = 0; i < list.WordCount; ++i) {
        bytes[2 + 2 * i] = static_cast<std::uint8_t>(list.WordHashes[i] & 0xFF);
        bytes[3 + 2 * i] = static_cast<std::uint8_t>(list.WordHashes[i] >> 8);
    }
    return bytes;
}

void DecodeWordList(std::span<const std::uint8_t> bytes, WordList& list) {
    // This cut count bounds both the reads and the writes below: 7 bytes that claim 5 hashes give
    // min(5, 1999, 2) = 2.
    const std::size_t count = StoredWordCount(bytes);
    for (std::size_t i = 0; i < count; ++i)
        list.WordHashes[i] = static_cast<std::uint16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    list.WordCount = static_cast<std::uint16_t>(count);
}

// --- Editor text and storage -----------------------------------------------------------

void BuildWordList(const EditorLink& editor, WordList& list) {
    BuildFrom(editor.LineCount(), [&](std::size_t i) { return editor.Line(i); }, list);
}

std::int32_t StoreWordList(const WordList& list) {
    std::vector<std::uint8_t> bytes = EncodeWordList(list);
    std::int32_t position = 0;
    BlockWriter writer;
    writer.Init(position, static_cast<std::int32_t>(bytes.size()), BlockTypeWordList);
    writer.Put(bytes.data(), bytes.size());
    writer.Done();
    return position;
}

void LoadWordList(std::int32_t position, WordList& list) {
    std::uint8_t bytes[2 + 2 * MaxIndexedWords];
    // A block longer than a full list is damaged; reading only what fits keeps the list in
    // bounds (ReadBlock would end the program).
    BlockHeader header = ReadBlockHeader(position);
    if (header.Used < 0 || header.Used > static_cast<std::int32_t>(sizeof bytes)) {
        std::vector<std::uint8_t> all = LoadBlock(position);
        DecodeWordList(all, list);
        return;
    }
    std::int32_t used = ReadBlock(position, bytes, sizeof bytes);
    DecodeWordList({bytes, static_cast<std::size_t>(used)}, list);
}

}  // namespace quirls
