// The launcher list record: encode, decode, load and write.
#include "tools/launcherlist.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"

namespace quirls {
namespace {

// Turns a program list into one block record and back. Loading finds the record through
// Data.Header.LauncherPos, reads its four-byte head and decodes one entry after another. Writing
// encodes the entries at a fixed size, stores them as a new block and then moves the header from
// the old block to the new one. The tidy and completeness rules at the end work on a single entry
// in memory and touch no file.
constexpr std::size_t NameWidth = 31, ProgramWidth = 65, DirectoryWidth = 65;
// Each offset is the sum of the widths before it: 31, then 31 + 65 = 96, then 96 + 65 = 161.
// Change a width and the offsets after it must move too.
constexpr std::size_t NameAt = 0, ProgramAt = 31, DirectoryAt = 96, KeysAt = 161;
constexpr std::size_t RecordHeadSize = 4;

static_assert(KeysAt + 2 == ProgramFieldsSize);
static_assert(DirectoryAt + DirectoryWidth == KeysAt);
// The largest record still fits the 64 KiB that one block read moves.
static_assert(RecordHeadSize + MaxStoredPrograms * StoredProgramSize < 65536);

}  // namespace

void EncodeProgramEntry(const ProgramEntry& entry, std::uint8_t out[StoredProgramSize]) {
    // Clearing first leaves unset keys and the bytes after the fields at zero, whatever the
    // caller's buffer held.
    std::fill(out, out + StoredProgramSize, std::uint8_t{0});
    PutTextField(out + NameAt, NameWidth, entry.Name);
    PutTextField(out + ProgramAt, ProgramWidth, entry.Program);
    PutTextField(out + DirectoryAt, DirectoryWidth, entry.Directory);
    for (std::size_t i = 0; i < 2 && i < entry.Keys.size(); ++i) out[KeysAt + i] = entry.Keys[i];
}

ProgramEntry DecodeProgramEntry(const std::uint8_t in[ProgramFieldsSize]) {
    ProgramEntry entry;
    entry.Name = GetTextField(in + NameAt, NameWidth);
    entry.Program = GetTextField(in + ProgramAt, ProgramWidth);
    entry.Directory = GetTextField(in + DirectoryAt, DirectoryWidth);
    // The keys in order up to the first unset one.
    for (std::size_t i = 0; i < 2 && in[KeysAt + i] != 0; ++i) entry.Keys += static_cast<char>(in[KeysAt + i]);
    return entry;
}

LauncherList LoadLauncherList() {
    LauncherList list;
    list.Position = Data.Header.LauncherPos;
    if (list.Position == 0) return list;
    BlockReader reader;
    reader.Init(list.Position);
    if (reader.Used() < static_cast<std::int32_t>(RecordHeadSize)) return list;
    std::uint8_t head[RecordHeadSize];
    reader.Get(head, sizeof head);
    const std::size_t entrySize = GetU16(head);
    // The size is a divisor two lines down, so zero has to leave here.
    if (entrySize == 0) return list;
    const std::size_t fits = (static_cast<std::size_t>(reader.Used()) - RecordHeadSize) / entrySize;
    // The smallest of three limits wins. With 511 bytes used and an entry size of 169, (511 - 4) /
    // 169 = 3 entries are read even if the head claims 10.
    const std::size_t count = std::min({static_cast<std::size_t>(GetU16(head + 2)), fits, MaxStoredPrograms});
    // Holds what an entry has beyond its 163 field bytes, 6 for an entry of 169. Those bytes are
    // read and dropped so that the next entry starts at the right place.
    std::vector<std::uint8_t> rest(entrySize > ProgramFieldsSize ? entrySize - ProgramFieldsSize : 0);
    for (std::size_t i = 0; i < count; ++i) {
        // Zeroed for each entry, so fields that a shorter entry lacks decode as empty instead of
        // keeping the previous entry's bytes.
        std::uint8_t fields[ProgramFieldsSize] = {};
        reader.Get(fields, std::min(entrySize, ProgramFieldsSize));
        if (!rest.empty()) reader.Get(rest.data(), rest.size());
        list.Entries.push_back(DecodeProgramEntry(fields));
    }
    return list;
}

void WriteLauncherList(LauncherList& list) {
    const std::size_t count = std::min(list.Entries.size(), MaxStoredPrograms);
    const auto size = static_cast<std::int32_t>(RecordHeadSize + count * StoredProgramSize);
    std::int32_t position = 0;
    BlockWriter writer;
    writer.Init(position, size, BlockTypeLauncher);
    std::uint8_t head[RecordHeadSize];
    PutU16(head, static_cast<std::uint16_t>(StoredProgramSize));
    PutU16(head + 2, static_cast<std::uint16_t>(count));
    writer.Put(head, sizeof head);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t stored[StoredProgramSize];
        EncodeProgramEntry(list.Entries[i], stored);
        writer.Put(stored, sizeof stored);
    }
    writer.Done();
    // The new record is whole on disk before anything points at it, so a crash leaves either
    // the old list or the new one.
    FlushDataFile();
    // Taken from the header and not from list.Position, so the block freed is the one the header
    // really pointed at.
    const std::int32_t previous = Data.Header.LauncherPos;
    Data.Header.LauncherPos = position;
    WriteHeaderBlock();
    FreeBlock(previous);
    list.Position = position;
    FlushDataFile();
}

void TidyProgramEntry(ProgramEntry& entry) {
    entry.Keys = UpperCase(entry.Keys);
    Text& dir = entry.Directory;
    if (dir.size() > 1 && (dir[dir.size() - 1] == '/' || dir[dir.size() - 1] == '\\')) dir.resize(dir.size() - 1);
}

bool IsCompleteProgramEntry(const ProgramEntry& entry) {
    return !entry.Name.empty() && !entry.Program.empty() && !entry.Keys.empty();
}

}  // namespace quirls
