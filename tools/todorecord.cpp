// The ToDo entry and list record: encode, decode, load and save.
#include "tools/todorecord.h"

#include <algorithm>
#include <cstring>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "platform/report.h"

namespace quirls {

namespace {

constexpr std::size_t DueOffset = 4;
constexpr std::size_t DescriptionOffset = 8;
constexpr std::size_t PriorityOffset = 82;
constexpr std::size_t WhoOffset = 83;
constexpr std::size_t CreatedOffset = 87;
constexpr std::size_t AttachedOffset = 92;
// The serial takes bytes 92 to 95 and the reserved tail 96 to 99, which ends the entry at 100.
// These three checks stop the build when a field length changes but the offsets after it do not:
// who, for example, starts at 83 and needs 1 + 3 bytes, so the created stamp must be at 87.
static_assert(AttachedOffset + 4 + 4 == ToDoEntrySize);
static_assert(WhoOffset + ToDoWhoLength + 1 == CreatedOffset);
static_assert(DescriptionOffset + ToDoDescriptionLength + 1 == PriorityOffset);

}  // namespace

void ToDoEntry::Encode(std::uint8_t out[ToDoEntrySize]) const {
    // Clears the reserved bytes, which none of the writes below touch; otherwise they would keep
    // whatever the caller's buffer held.
    std::memset(out, 0, ToDoEntrySize);
    PutU32(out + DueOffset, Due);
    PutTextField(out + DescriptionOffset, ToDoDescriptionLength + 1, Description);
    out[PriorityOffset] = Priority;
    PutTextField(out + WhoOffset, ToDoWhoLength + 1, Who);
    PutU32(out + CreatedOffset, Created);
    PutI32(out + AttachedOffset, AttachedQuirl);
}

ToDoEntry ToDoEntry::Decode(const std::uint8_t in[ToDoEntrySize]) {
    ToDoEntry e;
    e.Due = GetU32(in + DueOffset);
    e.Description = GetTextField(in + DescriptionOffset, ToDoDescriptionLength + 1);
    e.Priority = in[PriorityOffset];
    e.Who = GetTextField(in + WhoOffset, ToDoWhoLength + 1);
    e.Created = GetU32(in + CreatedOffset);
    e.AttachedQuirl = GetI32(in + AttachedOffset);
    return e;
}

std::vector<std::uint8_t> EncodeToDoRecord(const std::vector<ToDoEntry>& entries) {
    // Entries past the limit are left out without a report. The cap also keeps the count within
    // the 16 bits it is stored in.
    const std::size_t count = std::min(entries.size(), MaxToDoEntries);
    std::vector<std::uint8_t> data(ToDoRecordHeaderSize + count * ToDoEntrySize);
    data[0] = ToDoLayoutVersion;
    PutU16(data.data() + 1, static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        entries[i].Encode(data.data() + ToDoRecordHeaderSize + i * ToDoEntrySize);
    return data;
}

ToDoRecordHeader DecodeToDoRecordHeader(const std::uint8_t* data, std::size_t used) {
    ToDoRecordHeader header{0, 0};
    if (used >= 1) header.Version = data[0];
    // With only one or two bytes the version is still taken from the data, while the count stays
    // 0.
    if (used >= ToDoRecordHeaderSize) header.Count = GetU16(data + 1);
    return header;
}

std::vector<ToDoEntry> DecodeToDoEntries(const std::uint8_t* data, std::size_t used) {
    std::vector<ToDoEntry> entries;
    // The subtraction below is unsigned and would wrap to a huge entry count for shorter data.
    if (used < ToDoRecordHeaderSize) return entries;
    // Only whole entries count: 250 used bytes give 247 / 100 = 2, so a record claiming 5 entries
    // yields 2.
    const std::size_t held = (used - ToDoRecordHeaderSize) / ToDoEntrySize;
    const std::size_t count = std::min({static_cast<std::size_t>(GetU16(data + 1)), held, MaxToDoEntries});
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        entries.push_back(ToDoEntry::Decode(data + ToDoRecordHeaderSize + i * ToDoEntrySize));
    return entries;
}

std::vector<ToDoEntry> LoadToDoList(bool& foreignBlock) {
    foreignBlock = false;
    std::vector<ToDoEntry> entries;
    const std::int32_t position = Data.Header.ToDoPos;
    if (position == 0) return entries;
    if (ReadBlockHeader(position).BlockType != BlockTypeToDo) {
        // Reading another owner's block as the list, and freeing it at the next save, would
        // damage what that block holds.
        ReportWarning("File corrupted: TDPOS");
        foreignBlock = true;
        return entries;
    }
    const std::vector<std::uint8_t> data = LoadBlock(position);
    // Checked here because DecodeToDoEntries does not look at the layout byte.
    if (!data.empty() && data[0] > ToDoLayoutVersion) ReportFatal("V.Bad");
    // An entry with just a priority or an attached quirl is dropped, so indices here can differ
    // from those in the record, and saving this list makes the loss permanent.
    for (ToDoEntry& entry : DecodeToDoEntries(data.data(), data.size()))
        if (entry.Survives()) entries.push_back(std::move(entry));
    return entries;
}

// Discards the foreign-block flag, so a caller that saves afterwards cannot tell from this
// overload whether to pass keepOld.
std::vector<ToDoEntry> LoadToDoList() {
    bool foreign = false;
    return LoadToDoList(foreign);
}

void SaveToDoList(const std::vector<ToDoEntry>& entries, bool keepOld) {
    // An empty list is written too, as a three-byte record with count 0.
    const std::vector<std::uint8_t> data = EncodeToDoRecord(entries);
    std::int32_t position = 0;
    BlockWriter writer;
    writer.Init(position, static_cast<std::int32_t>(data.size()), BlockTypeToDo);
    writer.Put(data.data(), data.size());
    writer.Done();
    // The header names the new record before the old one goes to the free chain, so the file
    // never points at a freed list.
    const std::int32_t old = Data.Header.ToDoPos;
    Data.Header.ToDoPos = position;
    WriteHeaderBlock();
    if (!keepOld) FreeBlock(old);
    FlushDataFile();
}

}  // namespace quirls
