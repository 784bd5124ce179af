// Word index: hashing, building from lines, and the word list's stored form.
#include "notes/wordindex.h"

#include <algorithm>

#include "datafile/report.h"

namespace quirls {

namespace {

// One step of CRC-16/XMODEM for one byte.
std::uint16_t CrcStep(std::uint16_t crc, unsigned char byte) {
    crc ^= static_cast<std::uint16_t>(byte) << 8;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<std::uint16_t>(crc << 1);
    return crc;
}

}  // namespace

std::uint16_t WordHash(const Text& text) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < text.size(); ++i) crc = CrcStep(crc, UpCase(text[i]));
    return crc;
}

bool WordList::Add(std::uint16_t hash) {
    if (WordCount >= MaxIndexedWords) return false;
    WordHashes[WordCount++] = hash;
    return true;
}

void AddLineWords(const Text& line, WordList& list) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n && list.WordCount < MaxIndexedWords) {
        if (!IsWordChar(line[i])) { ++i; continue; }
        std::uint16_t crc = 0;
        while (i < n && IsWordChar(line[i])) crc = CrcStep(crc, UpCase(line[i++]));
        list.Add(crc);
    }
}

void BuildWordList(std::span<const Text> lines, WordList& list) {
    list.WordCount = 0;
    for (const Text& line : lines) {
        if (list.WordCount >= MaxIndexedWords) break;
        AddLineWords(line, list);
    }
    if (list.WordCount >= MaxIndexedWords) ReportWarning("Unable to full index this quirl");
}

std::vector<std::uint8_t> EncodeWordList(const WordList& list) {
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
    list.WordCount = 0;
    if (bytes.size() < 2) return;
    std::size_t count = bytes[0] | (static_cast<std::size_t>(bytes[1]) << 8);
    count = std::min({count, static_cast<std::size_t>(MaxIndexedWords), (bytes.size() - 2) / 2});
    for (std::size_t i = 0; i < count; ++i)
        list.WordHashes[i] = static_cast<std::uint16_t>(bytes[2 + 2 * i] | (bytes[3 + 2 * i] << 8));
    list.WordCount = static_cast<std::uint16_t>(count);
}

}  // namespace quirls

// --- Editor text and storage -----------------------------------------------------------

#include "datafile/blockfile.h"
#include "notes/editorlink.h"

namespace quirls {

void BuildWordList(const EditorLink& editor, WordList& list) {
    list.WordCount = 0;
    for (std::size_t i = 0; i < editor.LineCount() && list.WordCount < MaxIndexedWords; ++i)
        AddLineWords(editor.Line(i), list);
    if (list.WordCount >= MaxIndexedWords) ReportWarning("Unable to full index this quirl");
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
