// The ToDo list as the data file holds it: the 100-byte entry and the list record, one block
// of type 10 at the header's ToDoPos.
//
// Entry (little-endian): 0 reserved (4, zero) | 4 due stamp | 8 description (length byte and
// up to 73 characters) | 82 priority character (0: none) | 83 who (length byte and up to 3)
// | 87 created stamp | 91 reserved (1, zero) | 92 serial of the attached quirl (0: none) |
// 96 reserved (4, zero). Record: layout byte (2 written; 0, 1 and 2 read alike), a 16-bit
// entry count, then the entries in list order.
//
// Invariants kept here: a list never holds more than MaxToDoEntries entries, however many a
// damaged record claims, and no entry is read from beyond the block's Used bytes. The new
// record is complete, and the header points at it, before the old block is freed.
// No screen code lives here: the recovery tool decodes the record with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace quirls {

inline constexpr std::size_t ToDoEntrySize = 100;
inline constexpr std::size_t ToDoRecordHeaderSize = 3;
inline constexpr std::size_t MaxToDoEntries = 200;
inline constexpr std::size_t ToDoDescriptionLength = 73;
inline constexpr std::size_t ToDoWhoLength = 3;
inline constexpr std::uint8_t ToDoLayoutVersion = 2;

struct ToDoEntry {
    std::uint32_t Due = 0;            // packed date-time; 0: no due date
    Text Description;                 // at most 73 characters
    std::uint8_t Priority = 0;        // one character; 0: none
    Text Who;                         // at most 3 characters
    std::uint32_t Created = 0;        // packed date-time
    std::int32_t AttachedQuirl = 0;   // the quirl's serial number; 0: none

    bool HasDueDate() const { return Due != 0; }
    // What survives loading: a description or who, or a due date.
    bool Survives() const { return !Description.empty() || !Who.empty() || HasDueDate(); }

    // Texts longer than their fields are cut; the reserved bytes are written as zero.
    void Encode(std::uint8_t out[ToDoEntrySize]) const;
    static ToDoEntry Decode(const std::uint8_t in[ToDoEntrySize]);
    friend bool operator==(const ToDoEntry&, const ToDoEntry&) = default;
};

// The record's first three bytes.
struct ToDoRecordHeader {
    std::uint8_t Version = ToDoLayoutVersion;
    std::uint16_t Count = 0;
};

// The record for `entries` (at most MaxToDoEntries are written).
std::vector<std::uint8_t> EncodeToDoRecord(const std::vector<ToDoEntry>& entries);
// The header of a record's data (zeros for data shorter than three bytes).
ToDoRecordHeader DecodeToDoRecordHeader(const std::uint8_t* data, std::size_t used);
// Every entry the record's count names that the data holds, at most MaxToDoEntries, in
// order and unfiltered.
std::vector<ToDoEntry> DecodeToDoEntries(const std::uint8_t* data, std::size_t used);

// Reads the list at ToDoPos: empty when ToDoPos is 0; the entries that survive, packed from
// the front. A layout byte above 2 is fatal "V.Bad". A ToDoPos that names a block of
// another type (a damaged header) gives the warning "File corrupted: TDPOS" and an empty
// list, and `foreignBlock` is set so that the next save leaves that block to its owner.
std::vector<ToDoEntry> LoadToDoList(bool& foreignBlock);
std::vector<ToDoEntry> LoadToDoList();
// Writes the list as a new block of type 10, points ToDoPos at it, frees the old block
// (unless `keepOld`) and flushes the data file.
void SaveToDoList(const std::vector<ToDoEntry>& entries, bool keepOld = false);

}  // namespace quirls
