// The block file: header cache, block reads and writes, the best-fit free chain, the
// sequential reader and writer, and opening, creating, committing and closing QUIRLS.DAT.
//
// Every length read from the file is checked before it is used: a block's Used against its
// Capacity and the caller's buffer, a block's extent against the file size. The free-chain
// search is bounded by FreeChainStepLimit steps; it warns only for a chain that loops. A
// freed block is joined with the head of the free chain when the two are neighbours in the
// file, so the chain stays short after many deletes.
// All file access is positioned (one system call per read or write, no seeks); a block's
// header and data go out in one write, and a header read that misses the cache also takes
// the first data bytes that the caller is about to need.
// The order of the writes, and the syncs between them, follow the rules at the top of
// blockfile.h; the helpers below (BeforeNewBlock, BeforeLinkWrite, Commit) are where they are
// kept, and every write goes through one of them or through the free chain's own steps.
#include "datafile/blockfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_set>

#include "datafile/blockview.h"
#include "datafile/bytes.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/report.h"

namespace quirls {

DataFile Data;

namespace {

[[noreturn]] void IoFatal(const char* what) { ReportFatal(Text("I/O error on the data file: ") + what); }

// Inside ChangeDataFile (depth above 0) a write that finds no room undoes the change; the
// blocks it took from inside the file are logged so that they can be given back.
int changeDepth = 0;
std::vector<DataFile::PendingFree> allocations;

void WriteOrFatal(std::int64_t position, const void* data, std::size_t count, const void* more = nullptr,
                  std::size_t moreCount = 0) {
    if (count + moreCount == 0) return;
    Data.Unsynced = true;
    ++Data.Writes;
    long n = WriteFileAt(Data.File, position, data, count, more, moreCount);
    if (n < 0 || static_cast<std::size_t>(n) != count + moreCount) {
        if (changeDepth > 0 && LastWriteFoundNoRoom()) throw DataFileFull();
        IoFatal("write");
    }
}

void ReadOrFatal(std::int64_t position, void* data, std::size_t count) {
    if (count == 0) return;
    long n = ReadFileAt(Data.File, position, data, count);
    if (n < 0 || static_cast<std::size_t>(n) != count) IoFatal("read");
}

// Everything written so far reaches the disk. A failed sync may have lost those writes, so
// nothing may be built on them: fatal.
void SyncNow() {
    Data.BlocksUnsynced = false;
    Data.TakenUnsynced.clear();
    if (!Data.Unsynced) return;
    if (CommitFile(Data.File) != DosOk) ReportFatal("File error!");
    Data.Unsynced = false;
    ++Data.Syncs;
}

// Step 1: a new block is about to be written at `position`. A block taken whole off the
// free chain since the last sync is still on the chain as the disk may show it.
void BeforeNewBlock(std::int32_t position) {
    if (std::find(Data.TakenUnsynced.begin(), Data.TakenUnsynced.end(), position) != Data.TakenUnsynced.end())
        SyncNow();
    Data.BlocksUnsynced = true;
}

// Step 2: a link is about to be written; the blocks it may name must be on disk first.
void BeforeLinkWrite() {
    if (Data.BlocksUnsynced) SyncNow();
}

void LogAllocation(std::int32_t position, std::int32_t capacity) {
    if (changeDepth > 0) allocations.push_back({position, capacity});
}

// A header has been written at its position: the cache and the header block's known
// capacity stay equal to the file.
void NoteHeaderWritten(const BlockHeader& header) {
    if (header.FID == Data.CachePos) Data.Cache = header;
    if (header.FID == Data.HeaderPos) Data.HeaderCapacity = header.Capacity;
}

// Writes a header and (optionally) the data that follows it, in one write.
void WriteHeaderAt(const BlockHeader& header, const void* data = nullptr, std::size_t count = 0) {
    std::uint8_t bytes[BlockHeaderSize];
    header.Encode(bytes);
    WriteOrFatal(header.FID, bytes, sizeof bytes, data, count);
    NoteHeaderWritten(header);
}

// ReadBlockHeader that, when the header is not cached, reads up to `count` of the block's
// data bytes in the same call. Returns the data bytes delivered (what the file holds of the
// `count`), or -1 when the header came from the cache and nothing was read.
long ReadHeaderWithData(std::int32_t position, BlockHeader& header, std::uint8_t* data, std::size_t count) {
    // Checked before the cache: the empty cache's position (-1) is a damaged link too.
    CheckBlockPosition(position);
    if (position == Data.CachePos) {
        header = Data.Cache;
        return -1;
    }
    std::uint8_t bytes[BlockHeaderSize + 512];
    count = std::min<std::size_t>(count, sizeof bytes - BlockHeaderSize);
    long n = ReadFileAt(Data.File, position, bytes, BlockHeaderSize + count);
    if (n < BlockHeaderSize) ReportFatal("Read error: FHED");
    BlockHeader h = BlockHeader::Decode(bytes);
    CheckBlockHeader(h, position);
    Data.CachePos = position;
    Data.Cache = h;
    header = h;
    long got = n - BlockHeaderSize;
    if (got > 0) std::memcpy(data, bytes + BlockHeaderSize, static_cast<std::size_t>(got));
    return got;
}

// Reads a checked block's Used bytes into `out` (room for Used bytes), taking what the
// header read already delivered from `early`.
void ReadBlockData(std::int32_t position, const BlockHeader& h, const std::uint8_t* early, long earlyCount,
                   std::uint8_t* out) {
    std::size_t used = static_cast<std::size_t>(h.Used);
    std::size_t have = earlyCount > 0 ? std::min(used, static_cast<std::size_t>(earlyCount)) : 0;
    if (have) std::memcpy(out, early, have);
    ReadOrFatal(static_cast<std::int64_t>(position) + BlockHeaderSize + static_cast<std::int64_t>(have), out + have,
                used - have);
}

// Reads the block at `position` when it is a sound free block (both signatures, its own
// position, type 5, Used 4, inside the file), with the link it holds; false otherwise, with
// no warning: a joining that cannot be made safely is simply not made.
// Through `view` when it shows the block (no read call), else read.
bool ProbeFreeBlock(std::int32_t position, BlockHeader& header, std::int32_t& next, const BlockView* view = nullptr) {
    if (position <= 0) return false;
    std::uint8_t copy[BlockHeaderSize + 4];
    const std::uint8_t* bytes = copy;
    if (view && view->Covers(position, sizeof copy)) bytes = view->At(position);
    else if (ReadFileAt(Data.File, position, copy, sizeof copy) != static_cast<long>(sizeof copy)) return false;
    header = BlockHeader::Decode(bytes);
    next = GetI32(bytes + BlockHeaderSize);
    return header.Signature1 == BlockSignature && header.Signature2 == BlockSignature && header.FID == position &&
           header.BlockType == BlockTypeFree && header.Used == 4 && header.Capacity >= 4 &&
           static_cast<std::int64_t>(position) + BlockHeaderSize + header.Capacity <= DataFileSize();
}

// The header of a block about to be written with `length` data bytes at `position`: at the
// end of the file a new block of capacity max(length, 4); elsewhere the block there, whose
// Capacity stays and must hold the data (a longer record would overwrite the next block).
BlockHeader HeaderForWrite(std::int32_t position, std::int32_t length, std::uint8_t type) {
    if (length < 0) ReportFatal("Write error: negative block length");
    BlockHeader h;
    h.FID = position;
    h.BlockType = type;
    h.Used = length;
    if (position == DataFileSize()) {
        h.Capacity = std::max<std::int32_t>(length, 4);
    } else {
        // The header block was checked at open and has been written only here since.
        h.Capacity = position == Data.HeaderPos && Data.HeaderCapacity > 0 ? Data.HeaderCapacity
                                                                           : ReadBlockHeader(position).Capacity;
        if (length > h.Capacity) ReportFatal("Write error: record larger than its block");
    }
    return h;
}

}  // namespace

// --- Records -------------------------------------------------------------------------

void BlockHeader::Encode(std::uint8_t out[BlockHeaderSize]) const {
    PutU16(out + Signature1Field.at, Signature1);
    PutU16(out + Signature2Field.at, Signature2);
    PutI32(out + FIDField.at, FID);
    out[BlockTypeField.at] = BlockType;
    PutI32(out + CapacityField.at, Capacity);
    PutI32(out + UsedField.at, Used);
}

void HeaderBlock::Encode(std::uint8_t out[HeaderBlockSize]) const {
    out[VersionField.at] = Version;
    PutI32(out + FirstQuirlField.at, FirstQuirl);
    PutI32(out + FreeHeadField.at, FreeHead);
    PutI32(out + ReservedField.at, Reserved);
    PutI32(out + SettingsPosField.at, SettingsPos);
    PutI32(out + ProjectsPosField.at, ProjectsPos);
    PutI32(out + ToDoPosField.at, ToDoPos);
    PutI32(out + AppointmentsPosField.at, AppointmentsPos);
    PutI32(out + LauncherPosField.at, LauncherPos);
}

HeaderBlock HeaderBlock::Decode(const std::uint8_t in[HeaderBlockSize]) {
    HeaderBlock h;
    h.Version = in[VersionField.at];
    h.FirstQuirl = GetI32(in + FirstQuirlField.at);
    h.FreeHead = GetI32(in + FreeHeadField.at);
    h.Reserved = GetI32(in + ReservedField.at);
    h.SettingsPos = GetI32(in + SettingsPosField.at);
    h.ProjectsPos = GetI32(in + ProjectsPosField.at);
    h.ToDoPos = GetI32(in + ToDoPosField.at);
    h.AppointmentsPos = GetI32(in + AppointmentsPosField.at);
    h.LauncherPos = GetI32(in + LauncherPosField.at);
    return h;
}

// --- Blocks --------------------------------------------------------------------------

std::int32_t DataFileSize() {
    std::int64_t size = FileSize(Data.File);
    if (size < 0) IoFatal("size");
    // Positions are signed 32-bit: a file beyond that cannot be addressed.
    if (size > std::numeric_limits<std::int32_t>::max()) ReportFatal("File corrupted: SIZE");
    return static_cast<std::int32_t>(size);
}

void ReportBlockDamage(const char* text) { ReportFatal(text); }

BlockHeader ReadBlockHeader(std::int32_t position) {
    BlockHeader h;
    ReadHeaderWithData(position, h, nullptr, 0);
    return h;
}

void ReadBlockHeader(std::int32_t position, std::uint8_t& type, std::int32_t& capacity, std::int32_t& used) {
    BlockHeader h = ReadBlockHeader(position);
    type = h.BlockType;
    capacity = h.Capacity;
    used = h.Used;
}

std::int32_t ReadBlock(std::int32_t position, void* buffer, std::size_t bufferSize) {
    // The caller's buffer is filled only after every check has passed.
    std::uint8_t early[512];
    BlockHeader h;
    long got = ReadHeaderWithData(position, h, early, std::min(bufferSize, sizeof early));
    CheckBlockUsed(h, position, DataFileSize(), bufferSize);
    ReadBlockData(position, h, early, got, static_cast<std::uint8_t*>(buffer));
    return h.Used;
}

std::vector<std::uint8_t> LoadBlock(std::int32_t position) {
    std::uint8_t early[512];
    BlockHeader h;
    long got = ReadHeaderWithData(position, h, early, sizeof early);
    CheckBlockUsed(h, position, DataFileSize());
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(h.Used));
    ReadBlockData(position, h, early, got, buffer.data());
    return buffer;
}

std::int32_t FindFreeBlock(std::int32_t size) { return FindFreeBlock(size, Data.FreeChain); }

namespace {

// Rewrites the block at `position` with a header and `length` data bytes; at the end of the
// file the block is new. No ordering of its own: callers keep the write order.
void RewriteBlock(const void* data, std::int32_t position, std::int32_t length, std::uint8_t type) {
    const BlockHeader h = HeaderForWrite(position, length, type);
    if (length >= 4) {
        WriteHeaderAt(h, data, static_cast<std::size_t>(length));
    } else {
        std::uint8_t filled[4] = {0, 0, 0, 0};
        if (length > 0) std::memcpy(filled, data, static_cast<std::size_t>(length));
        WriteHeaderAt(h, filled, 4);
    }
}

void WriteHeaderImage(const HeaderBlock& image) {
    std::uint8_t bytes[HeaderBlockSize];
    image.Encode(bytes);
    RewriteBlock(bytes, Data.HeaderPos, HeaderBlockSize, BlockTypeHeader);
    Data.WrittenHeader = image;
}

// True when the 4 bytes at `at` lie in one 512-byte sector, so that a power loss during
// their rewrite leaves either the old value or the new one.
bool InOneSector(std::int64_t at) { return at / 512 == (at + 3) / 512; }

// The checked header of the block at `position`, through `view` when it shows it.
BlockHeader HeaderThrough(const BlockView& view, std::int32_t position) {
    BlockHeader header;
    if (!view.Header(position, header)) header = ReadBlockHeader(position);
    return header;
}

// Step 3 for one noted block: written as a free block in front of the chain (only
// Data.Header.FreeHead changes in memory; the commit writes the header after a sync). The
// block was let go of by links already on disk, so the disk reaches it from nowhere. The
// headers are read through `view`, which shows every write made so far; `headFreedNow`
// says that the chain's head is a block of this commit, which the disk does not show yet.
void PutOnFreeChain(const DataFile::PendingFree& block, bool headFreedNow, const BlockView& view) {
    const std::int32_t position = block.Position;
    BlockHeader freed;
    freed.FID = position;
    freed.BlockType = BlockTypeFree;
    freed.Used = 4;
    // The link to the chain, and for a settings record zeros over the rest of what it held:
    // the record holds the system password, which must not stay in the file once replaced.
    std::vector<std::uint8_t> wiped;
    if (block.Capacity > 0) {
        freed.Capacity = block.Capacity;
    } else {
        const BlockHeader was = HeaderThrough(view, position);
        freed.Capacity = was.Capacity;
        if (was.BlockType == BlockTypeSettings)
            wiped.assign(static_cast<std::size_t>(std::clamp(was.Used, 4, std::max(was.Capacity, 4))), 0);
    }
    std::uint8_t link[4];
    PutI32(link, Data.Header.FreeHead);
    auto writeFreed = [&] {
        if (wiped.empty()) {
            WriteHeaderAt(freed, link, sizeof link);
        } else {
            std::copy(link, link + sizeof link, wiped.begin());
            WriteHeaderAt(freed, wiped.data(), wiped.size());
        }
    };
    // Joined with the head of the chain when the two lie side by side in the file.
    BlockHeader head;
    std::int32_t headNext = 0;
    if (Data.Header.FreeHead != 0 && ProbeFreeBlock(Data.Header.FreeHead, head, headNext, &view)) {
        if (static_cast<std::int64_t>(position) + BlockHeaderSize + freed.Capacity == head.FID) {
            // The head follows the freed block: the freed block takes it in, and its place,
            // in one write. The head's own header stays as it is until the chain starts
            // elsewhere.
            freed.Capacity += BlockHeaderSize + head.Capacity;
            PutI32(link, headNext);
        } else if (static_cast<std::int64_t>(head.FID) + BlockHeaderSize + head.Capacity == position &&
                   (InOneSector(static_cast<std::int64_t>(head.FID) + 9) ||
                    headFreedNow)) {
            // The freed block follows the head: the head grows over it and stays first. A head
            // that the disk already shows is grown only when its Capacity cannot be torn. The
            // freed block is marked free first, so that no scan of the file takes what it
            // held for a live block.
            writeFreed();
            head.Capacity += BlockHeaderSize + freed.Capacity;
            WriteHeaderAt(head);
            return;
        }
    }
    writeFreed();
    Data.Header.FreeHead = position;
}

// The settings record, when it differs from the file's (read back, so that a field written
// in place by its owner counts): its counters alone go out in place (every field is old or
// new after any part of that write); any other change, and every close (`fresh`), goes to a
// fresh block that the header names, the old block being freed.
void StoreSettingsRecord(bool fresh) {
    std::vector<std::uint8_t> bytes(SettingsRecordSize), onDisk(SettingsRecordSize, 0);
    Settings.Encode(bytes.data());
    const std::int32_t old = Data.Header.SettingsPos;
    std::int32_t capacity = 0;
    if (old != 0) {
        capacity = ReadBlockHeader(old).Capacity;
        ReadBlock(old, onDisk.data(), onDisk.size());
    }
    if (!fresh && old != 0 && bytes == onDisk) return;
    bool countersOnly = old != 0;
    for (std::size_t i = 0; countersOnly && i < bytes.size(); ++i) {
        const bool counter = i < 4 || (i >= 231 && i < 235);   // NextSerial, QuirlCount
        if (!counter && bytes[i] != onDisk[i]) countersOnly = false;
    }
    const bool inPlace = old != 0 && capacity >= SettingsRecordSize;
    if (!fresh && countersOnly && inPlace) {
        RewriteBlock(bytes.data(), old, SettingsRecordSize, BlockTypeSettings);
        return;
    }
    std::int32_t at = 0;
    if (ChangeDataFile([&] { AllocWriteBlock(bytes.data(), at, SettingsRecordSize, BlockTypeSettings); })) {
        Data.Header.SettingsPos = at;
        FreeBlock(old);
    } else if (inPlace) {
        // No room for a fresh block: the fixed-size record is rewritten where it is.
        RewriteBlock(bytes.data(), old, SettingsRecordSize, BlockTypeSettings);
    } else {
        IoFatal("write");
    }
}

// The commit: settings record, links, frees, each step on disk before the next needs it.
void Commit(bool freshSettings) {
    StoreSettingsRecord(freshSettings);
    if (!(Data.Header == Data.WrittenHeader)) {
        BeforeLinkWrite();
        WriteHeaderImage(Data.Header);
    }
    if (!Data.PendingFrees.empty()) {
        SyncNow();   // the links that let go of the noted blocks
        std::vector<DataFile::PendingFree> frees;
        frees.swap(Data.PendingFrees);
        // A block noted twice is freed once.
        std::vector<std::int32_t> positions(frees.size());
        for (std::size_t i = 0; i < frees.size(); ++i) positions[i] = frees[i].Position;
        std::sort(positions.begin(), positions.end());
        if (std::adjacent_find(positions.begin(), positions.end()) != positions.end()) {
            std::unordered_set<std::int32_t> seen;
            std::erase_if(frees, [&](const DataFile::PendingFree& block) { return !seen.insert(block.Position).second; });
        }
        // Once a block of this commit heads the chain, the head is one the disk does not show.
        bool headFreedNow = false;
        const BlockView& view = BlockView::OfDataFile();
        for (const DataFile::PendingFree& block : frees) {
            PutOnFreeChain(block, headFreedNow, view);
            headFreedNow = headFreedNow || Data.Header.FreeHead == block.Position;
        }
        SyncNow();   // the free blocks before the header that starts the chain at them
        WriteHeaderImage(Data.Header);
    }
    SyncNow();
}

void ResetWriteState() {
    Data.CachePos = -1;
    Data.HeaderCapacity = 0;
    Data.PendingFrees.clear();
    Data.Unsynced = Data.BlocksUnsynced = false;
    Data.TakenUnsynced.clear();
}

}  // namespace

std::int32_t FindFreeBlock(std::int32_t size, const FreeChainPolicy& policy) {
    if (size < 4) size = 4;
    const double limit = policy.LimitFactor * static_cast<double>(size);
    std::int32_t best = 0;
    std::int32_t bestCapacity = std::numeric_limits<std::int32_t>::max();
    std::int32_t bestNext = 0;
    std::int32_t bestPrev = 0;
    std::int32_t prev = 0;
    std::int32_t current = Data.Header.FreeHead;
    int steps = 0;
    const std::int32_t fileSize = DataFileSize();   // the search itself writes nothing
    // A loop in the chain is told from a long chain by Brent's method: the walk remembers the
    // block it stood on at steps 1, 2, 4, 8...; meeting that block again proves a loop. A
    // chain that is merely long ends at the step limit without a warning.
    std::int32_t remembered = current;
    int sinceRemembered = 0, stretch = 1;
    bool loops = false;

    while (current != 0 && static_cast<double>(bestCapacity) > limit && steps < FreeChainStepLimit) {
        ++steps;
        std::uint8_t link[4];
        BlockHeader h;
        long got = ReadHeaderWithData(current, h, link, sizeof link);
        // A block that claims to reach past the end of the file is not a free block either:
        // splitting it would write far beyond the file.
        if (h.BlockType != BlockTypeFree || h.Used != 4 || h.Capacity < 4 ||
            static_cast<std::int64_t>(current) + BlockHeaderSize + h.Capacity > fileSize) {
            ReportWarning("File corrupted: FSCE");
            current = 0;
            break;
        }
        if (got < 0) got = ReadFileAt(Data.File, static_cast<std::int64_t>(current) + BlockHeaderSize, link, 4);
        if (got != 4) {
            // A free block cut off by the end of the file is not a free block.
            ReportWarning("File corrupted: FSCE");
            current = 0;
            break;
        }
        std::int32_t next = GetI32(link);
        if (h.Capacity >= size && h.Capacity < bestCapacity) {
            // Not advanced: the same block is looked at once more and then passed.
            best = current;
            bestCapacity = h.Capacity;
            bestNext = next;
            bestPrev = prev;
        } else {
            prev = current;
            current = next;
            if (current == remembered) {
                loops = true;
                break;
            }
            if (++sinceRemembered == stretch) {
                remembered = current;
                sinceRemembered = 0;
                stretch *= 2;
            }
        }
    }
    if (loops) ReportWarning("File problem: ESLOOP");
    if (best == 0) return 0;

    if (static_cast<std::int64_t>(size) + policy.TakeWholeSlack >= bestCapacity) {
        // Unlinked on disk at once (the header as the file shows it, but for the chain's
        // head); the block's new contents wait for that to be synced (BeforeNewBlock).
        if (best == Data.Header.FreeHead) {
            Data.Header.FreeHead = bestNext;
            HeaderBlock image = Data.WrittenHeader;
            image.FreeHead = bestNext;
            WriteHeaderImage(image);
        } else {
            std::uint8_t link[4];
            PutI32(link, bestNext);
            RewriteBlock(link, bestPrev, 4, BlockTypeFree);
        }
        Data.TakenUnsynced.push_back(best);
        LogAllocation(best, bestCapacity);
        return best;
    }

    // Split: the new block is carved from the tail, so the free block keeps its place. The
    // carved room is the free block's unused data as the disk shows it: nothing reaches it.
    std::int32_t newPos = best + bestCapacity - size;
    BlockHeader carved;
    carved.FID = newPos;
    carved.BlockType = BlockTypeFree;
    carved.Capacity = size;
    carved.Used = 0;
    WriteHeaderAt(carved);
    BlockHeader rest = ReadBlockHeader(best);
    rest.Capacity -= size + BlockHeaderSize;
    WriteHeaderAt(rest);
    LogAllocation(newPos, size);
    return newPos;
}

void WriteBlockAt(const void* data, std::int32_t position, std::int32_t length, std::uint8_t type) {
    if (position == DataFileSize()) BeforeNewBlock(position);
    else BeforeLinkWrite();
    RewriteBlock(data, position, length, type);
}

void AllocWriteBlock(const void* data, std::int32_t& position, std::int32_t length, std::uint8_t type) {
    position = FindFreeBlock(length);
    if (position == 0) position = DataFileSize();
    BeforeNewBlock(position);
    RewriteBlock(data, position, length, type);
}

void FreeBlock(std::int32_t position) {
    if (position == 0) return;
    Data.PendingFrees.push_back({position, 0});
}

void WriteHeaderBlock() {
    BeforeLinkWrite();
    WriteHeaderImage(Data.Header);
}

bool ChangeDataFile(const std::function<void()>& change) {
    const HeaderBlock header = Data.Header;
    const SettingsRecord settings = Settings;
    const std::size_t frees = Data.PendingFrees.size();
    const std::size_t taken = allocations.size();
    const std::int64_t size = DataFileSize();
    ++changeDepth;
    try {
        change();
    } catch (const DataFileFull&) {
        --changeDepth;
        // The chain as it now stands is on disk; the rest goes back to what it was.
        const std::int32_t freeHead = Data.Header.FreeHead;
        Data.Header = header;
        Data.Header.FreeHead = freeHead;
        Settings = settings;
        Data.PendingFrees.resize(frees);
        // Blocks taken inside the file are freed with the next commit (their headers may be
        // half written: their capacities were logged); those appended go with the cut.
        for (std::size_t i = taken; i < allocations.size(); ++i)
            if (allocations[i].Position < size) Data.PendingFrees.push_back(allocations[i]);
        allocations.resize(taken);
        if (changeDepth == 0) allocations.clear();
        Data.CachePos = -1;
        if (FileSize(Data.File) > size) {
            ++Data.Writes;
            TruncateFile(Data.File, size);
        }
        return false;
    } catch (...) {
        --changeDepth;
        if (changeDepth == 0) allocations.clear();
        throw;
    }
    --changeDepth;
    if (changeDepth == 0) allocations.clear();
    return true;
}

// --- Opening and closing -------------------------------------------------------------

int OpenDataFile(const std::string& name) {
    Data.Name = name;
    ResetWriteState();
    FileHandle file;
    int error = OpenFile(name, OpenMode::ReadWriteDenyAll, file);
    if (error != DosOk) {
        Delay(500);
        error = OpenFile(name, OpenMode::ReadWriteDenyAll, file);
        if (error != DosOk) return error;
    }
    Data.File = file;
    Data.IsOpen = true;
    ++Data.OpenCount;

    // Everything is read and checked before anything is written: a damaged file stops here
    // as it was found.
    std::uint8_t first[4];
    if (ReadFileAt(Data.File, 0, first, 4) != 4) ReportFatal("Read error: FHED");
    Data.HeaderPos = GetI32(first);
    std::uint8_t image[HeaderBlockSize] = {};
    // An older header block may hold fewer than 33 bytes; the rest stays zero.
    ReadBlock(Data.HeaderPos, image, sizeof image);
    Data.HeaderCapacity = ReadBlockHeader(Data.HeaderPos).Capacity;
    Data.Header = HeaderBlock::Decode(image);
    Data.WrittenHeader = Data.Header;

    std::uint8_t settings[SettingsRecordSize] = {};
    const BlockHeader settingsHeader = ReadBlockHeader(Data.Header.SettingsPos);
    if (settingsHeader.Used > SettingsRecordSize) {
        ConsoleLine("Need newer version of Quirls!");
        AbandonDataFile();
        EndProgram(ExitRefused);
    }
    ReadBlock(Data.Header.SettingsPos, settings, sizeof settings);
    Settings = SettingsRecord::Decode(settings);
    ApplyVideoSetting();

    Projects.Init();
    if (Data.Header.ProjectsPos != 0) Projects.Load();

    if (Data.Header.Version < CurrentVersion) {
        // The header block moves to the end of the file: the new one is on disk before the
        // file's first four bytes name it, and the old one is freed after that.
        const std::int32_t old = Data.HeaderPos;
        HeaderBlock upgraded = Data.Header;
        upgraded.Version = CurrentVersion;
        upgraded.Encode(image);
        const std::int32_t moved = DataFileSize();
        WriteBlockAt(image, moved, HeaderBlockSize, BlockTypeHeader);
        SyncNow();
        PutI32(first, moved);
        WriteOrFatal(0, first, 4);
        Data.HeaderPos = moved;
        Data.HeaderCapacity = HeaderBlockSize;
        Data.Header = Data.WrittenHeader = upgraded;
        FreeBlock(old);
    }
    if (Data.Header.ProjectsPos == 0) {
        Projects.Store();
        Projects.Save();
        Projects.Load();
    }
    if (Data.Unsynced || !Data.PendingFrees.empty() || !(Data.Header == Data.WrittenHeader)) Commit(false);
    return DosOk;
}

void CreateDataFile(const std::string& name) {
    // Made under a temporary name and moved into place complete, so that a half-made file
    // never stands at the data file's name; never over a file that is there.
    const std::string temporary = TemporaryNameFor(name);
    Data.Name = temporary;
    ResetWriteState();
    FileHandle file;
    if (CreateNewFile(temporary, file, 0600) != DosOk)
        ReportFatal(Text("Cannot create ") + TextFromPath(name));
    Data.File = file;
    Data.IsOpen = true;
    Data.HeaderPos = 4;
    std::uint8_t first[4];
    PutI32(first, 4);
    WriteOrFatal(0, first, 4);
    Data.Header = HeaderBlock{};
    Data.WrittenHeader = Data.Header;
    WriteHeaderImage(Data.Header);
    Settings = SettingsRecord::Defaults();
    Projects.Init();
    Projects.Store();
    CloseDataFile();
    const int moved = MoveNewFileIntoPlace(temporary, name);
    Data.Name = name;
    if (moved != DosOk) {
        DeleteFile(temporary);
        // Another start made the file meanwhile: that one is opened.
        if (moved != DosFileExists) ReportFatal(Text("Cannot create ") + TextFromPath(name));
    }
}

void CloseDataFile() {
    if (!Data.IsOpen) return;
    Projects.Save();
    Commit(/*freshSettings=*/true);
    CloseFile(Data.File);
    Data.IsOpen = false;
}

void FlushDataFile() {
    if (!Data.IsOpen) return;
    Commit(/*freshSettings=*/false);
}

void AbandonDataFile() {
    CloseFile(Data.File);
    Data.IsOpen = false;
    ResetWriteState();
}

// --- Sequential access ---------------------------------------------------------------

void BlockReader::Init(std::int32_t position) {
    BlockHeader h;
    long got = ReadHeaderWithData(position, h, buffer_, sizeof buffer_);
    blockPos_ = position;
    used_ = h.Used;
    current_ = position + BlockHeaderSize;
    end_ = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(current_) + std::max<std::int32_t>(used_, 0),
        std::numeric_limits<std::int32_t>::max()));
    if (got < 0) got = ReadFileAt(Data.File, current_, buffer_, sizeof buffer_);
    filled_ = got > 0 ? static_cast<std::uint16_t>(got) : 0;
    index_ = 1;
}

void BlockReader::Get(void* destination, std::size_t count) {
    if (count > sizeof buffer_) {
        if (ReadFileAt(Data.File, current_, destination, count) != static_cast<long>(count))
            ReportFatal("File corrupted: GPR1");
        index_ = 513;
        filled_ = 0;
    } else {
        // The buffer holds filled_ bytes; index_ counts from 1.
        if (index_ == 513 || index_ - 1 + count > filled_) {
            filled_ = 0;
            long n = ReadFileAt(Data.File, current_, buffer_, sizeof buffer_);
            if (n < 0 || static_cast<std::size_t>(n) < count) ReportFatal("File corrupted: GPR2");
            filled_ = static_cast<std::uint16_t>(n);
            index_ = 1;
        }
        if (count) std::memcpy(destination, buffer_ + (index_ - 1), count);
        index_ = static_cast<std::uint16_t>(index_ + count);
    }
    std::int64_t next = static_cast<std::int64_t>(current_) + static_cast<std::int64_t>(count);
    current_ = static_cast<std::int32_t>(std::min<std::int64_t>(next, std::numeric_limits<std::int32_t>::max()));
}

namespace {
// A writer holds at most this much before writing it out.
constexpr std::size_t WriterHoldLimit = 64 * 1024;
}  // namespace

void BlockWriter::Init(std::int32_t& position, std::int32_t size, std::uint8_t type) {
    if (size < 0) ReportFatal("Write error: negative block length");
    position = FindFreeBlock(size);
    if (position == 0) position = DataFileSize();
    const BlockHeader h = HeaderForWrite(position, size, type);
    const std::int32_t capacity = h.Capacity;
    // The header goes out with the first data; until then the file and the cache still
    // show the block as it was.
    pending_.clear();
    pending_.reserve(std::min<std::size_t>(BlockHeaderSize + static_cast<std::size_t>(std::max(size, 4)), WriterHoldLimit));
    pending_.resize(BlockHeaderSize);
    h.Encode(pending_.data());
    blockPos_ = position;
    capacity_ = capacity;
    offset_ = BlockHeaderSize;
    done_ = false;
}

void BlockWriter::Put(const void* source, std::size_t count) {
    if (static_cast<std::int64_t>(offset_) + static_cast<std::int64_t>(count) > BlockHeaderSize + static_cast<std::int64_t>(capacity_))
        ReportFatal("Write error: record larger than its block");
    if (pending_.size() + count > WriterHoldLimit) Flush();
    if (count > WriterHoldLimit) {
        BeforeNewBlock(blockPos_);
        WriteOrFatal(static_cast<std::int64_t>(blockPos_) + offset_, source, count);
    } else {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        pending_.insert(pending_.end(), bytes, bytes + count);
    }
    offset_ += static_cast<std::int32_t>(count);
    if (done_) Flush();
}

void BlockWriter::Done() {
    if (offset_ < BlockHeaderSize + 4) {
        std::size_t missing = static_cast<std::size_t>(BlockHeaderSize + 4 - offset_);
        pending_.insert(pending_.end(), missing, 0);
        offset_ = BlockHeaderSize + 4;
    }
    Flush();
    done_ = true;
}

void BlockWriter::Flush() {
    if (pending_.empty()) return;
    std::int64_t at = static_cast<std::int64_t>(blockPos_) + offset_ - static_cast<std::int64_t>(pending_.size());
    BeforeNewBlock(blockPos_);
    WriteOrFatal(at, pending_.data(), pending_.size());
    // The header is in the file now (written first, as always).
    if (at == blockPos_) NoteHeaderWritten(BlockHeader::Decode(pending_.data()));
    pending_.clear();
}

}  // namespace quirls
