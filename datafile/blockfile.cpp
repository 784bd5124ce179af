// The block file: header cache, block reads and writes, the best-fit free chain, the
// sequential reader and writer, and opening, creating, flushing and closing QUIRLS.DAT.
//
// Every length read from the file is checked before it is used: a block's Used against its
// Capacity and the caller's buffer, a block's extent against the file size. The free-chain
// search is bounded by FreeChainStepLimit steps, so a looping chain ends with a warning.
#include "datafile/blockfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "datafile/bytes.h"
#include "datafile/report.h"
#include "datafile/settings.h"
#include "platform/clock.h"

namespace quirls {

DataFile Data;

namespace {

[[noreturn]] void IoFatal(const char* what) { ReportFatal(Text("I/O error on the data file: ") + what); }

void SeekOrFatal(std::int64_t position) {
    if (!SeekFile(Data.File, position)) IoFatal("seek");
}

void WriteOrFatal(const void* data, std::size_t count) {
    if (count == 0) return;
    long n = WriteFile(Data.File, data, count);
    if (n < 0 || static_cast<std::size_t>(n) != count) IoFatal("write");
}

void ReadOrFatal(void* data, std::size_t count) {
    long n = ReadFile(Data.File, data, count);
    if (n < 0 || static_cast<std::size_t>(n) != count) IoFatal("read");
}

// Writes a header at its position and keeps the cache equal to the file.
void WriteHeaderAt(const BlockHeader& header) {
    std::uint8_t bytes[BlockHeaderSize];
    header.Encode(bytes);
    SeekOrFatal(header.FID);
    WriteOrFatal(bytes, sizeof bytes);
    if (header.FID == Data.CachePos) Data.Cache = header;
}

// A checked header whose data area lies inside the file and holds its Used bytes.
BlockHeader ReadDataHeader(std::int32_t position) {
    BlockHeader h = ReadBlockHeader(position);
    if (h.Used < 0 || h.Capacity < 0 || h.Used > h.Capacity ||
        static_cast<std::int64_t>(position) + BlockHeaderSize + h.Used > DataFileSize())
        ReportFatal("File corrupted: USED");
    return h;
}

}  // namespace

// --- Records -------------------------------------------------------------------------

void BlockHeader::Encode(std::uint8_t out[BlockHeaderSize]) const {
    PutU16(out + 0, Signature1);
    PutU16(out + 2, Signature2);
    PutI32(out + 4, FID);
    out[8] = BlockType;
    PutI32(out + 9, Capacity);
    PutI32(out + 13, Used);
}

BlockHeader BlockHeader::Decode(const std::uint8_t in[BlockHeaderSize]) {
    BlockHeader h;
    h.Signature1 = GetU16(in + 0);
    h.Signature2 = GetU16(in + 2);
    h.FID = GetI32(in + 4);
    h.BlockType = in[8];
    h.Capacity = GetI32(in + 9);
    h.Used = GetI32(in + 13);
    return h;
}

void HeaderBlock::Encode(std::uint8_t out[HeaderBlockSize]) const {
    out[0] = Version;
    PutI32(out + 1, FirstQuirl);
    PutI32(out + 5, FreeHead);
    PutI32(out + 9, Reserved);
    PutI32(out + 13, SettingsPos);
    PutI32(out + 17, ProjectsPos);
    PutI32(out + 21, ToDoPos);
    PutI32(out + 25, AppointmentsPos);
    PutI32(out + 29, LauncherPos);
}

HeaderBlock HeaderBlock::Decode(const std::uint8_t in[HeaderBlockSize]) {
    HeaderBlock h;
    h.Version = in[0];
    h.FirstQuirl = GetI32(in + 1);
    h.FreeHead = GetI32(in + 5);
    h.Reserved = GetI32(in + 9);
    h.SettingsPos = GetI32(in + 13);
    h.ProjectsPos = GetI32(in + 17);
    h.ToDoPos = GetI32(in + 21);
    h.AppointmentsPos = GetI32(in + 25);
    h.LauncherPos = GetI32(in + 29);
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

BlockHeader ReadBlockHeader(std::int32_t position) {
    if (position == Data.CachePos) return Data.Cache;
    if (position < 0) ReportFatal("File corrupted: FIDNEG");
    std::uint8_t bytes[BlockHeaderSize];
    if (!SeekFile(Data.File, position) ||
        ReadFile(Data.File, bytes, sizeof bytes) != static_cast<long>(sizeof bytes))
        ReportFatal("Read error: FHED");
    BlockHeader h = BlockHeader::Decode(bytes);
    if (h.Signature2 != BlockSignature || h.Signature1 != BlockSignature) ReportFatal("File corrupted: BADSIG");
    if (h.FID != position) ReportFatal("File corrupted: BADFID");
    Data.CachePos = position;
    Data.Cache = h;
    return h;
}

void ReadBlockHeader(std::int32_t position, std::uint8_t& type, std::int32_t& capacity, std::int32_t& used) {
    BlockHeader h = ReadBlockHeader(position);
    type = h.BlockType;
    capacity = h.Capacity;
    used = h.Used;
}

std::int32_t ReadBlock(std::int32_t position, void* buffer, std::size_t bufferSize) {
    BlockHeader h = ReadDataHeader(position);
    if (static_cast<std::size_t>(h.Used) > bufferSize) ReportFatal("File corrupted: USED");
    SeekOrFatal(static_cast<std::int64_t>(position) + BlockHeaderSize);
    ReadOrFatal(buffer, static_cast<std::size_t>(h.Used));
    return h.Used;
}

std::vector<std::uint8_t> LoadBlock(std::int32_t position) {
    BlockHeader h = ReadDataHeader(position);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(h.Used));
    SeekOrFatal(static_cast<std::int64_t>(position) + BlockHeaderSize);
    ReadOrFatal(buffer.data(), buffer.size());
    return buffer;
}

std::int32_t FindFreeBlock(std::int32_t size) { return FindFreeBlock(size, Data.FreeChain); }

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

    while (current != 0 && static_cast<double>(bestCapacity) > limit && steps < FreeChainStepLimit) {
        ++steps;
        BlockHeader h = ReadBlockHeader(current);
        // A block that claims to reach past the end of the file is not a free block either:
        // splitting it would write far beyond the file.
        if (h.BlockType != BlockTypeFree || h.Used != 4 || h.Capacity < 4 ||
            static_cast<std::int64_t>(current) + BlockHeaderSize + h.Capacity > fileSize) {
            ReportWarning("File corrupted: FSCE");
            current = 0;
            break;
        }
        std::uint8_t link[4];
        SeekOrFatal(static_cast<std::int64_t>(current) + BlockHeaderSize);
        if (ReadFile(Data.File, link, 4) != 4) {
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
        }
    }
    if (steps >= FreeChainStepLimit) ReportWarning("File problem: ESLOOP");
    if (best == 0) return 0;

    if (static_cast<std::int64_t>(size) + policy.TakeWholeSlack >= bestCapacity) {
        if (best == Data.Header.FreeHead) {
            Data.Header.FreeHead = bestNext;
            WriteHeaderBlock();
        } else {
            std::uint8_t link[4];
            PutI32(link, bestNext);
            WriteBlockAt(link, bestPrev, 4, BlockTypeFree);
        }
        return best;
    }

    // Split: the new block is carved from the tail, so the free block keeps its place.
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
    return newPos;
}

void WriteBlockAt(const void* data, std::int32_t position, std::int32_t length, std::uint8_t type) {
    if (length < 0) ReportFatal("Write error: negative block length");
    std::int32_t capacity;
    if (position == DataFileSize()) {
        capacity = std::max<std::int32_t>(length, 4);
    } else {
        capacity = ReadBlockHeader(position).Capacity;
        // A longer record would overwrite the next block.
        if (length > capacity) ReportFatal("Write error: record larger than its block");
    }
    BlockHeader h;
    h.FID = position;
    h.BlockType = type;
    h.Capacity = capacity;
    h.Used = length;
    WriteHeaderAt(h);
    if (length >= 4) {
        WriteOrFatal(data, static_cast<std::size_t>(length));
    } else {
        std::uint8_t filled[4] = {0, 0, 0, 0};
        if (length > 0) std::memcpy(filled, data, static_cast<std::size_t>(length));
        WriteOrFatal(filled, 4);
    }
}

void AllocWriteBlock(const void* data, std::int32_t& position, std::int32_t length, std::uint8_t type) {
    position = FindFreeBlock(length);
    if (position == 0) position = DataFileSize();
    WriteBlockAt(data, position, length, type);
}

void FreeBlock(std::int32_t position) {
    if (position == 0) return;
    std::uint8_t link[4];
    PutI32(link, Data.Header.FreeHead);
    WriteBlockAt(link, position, 4, BlockTypeFree);
    Data.Header.FreeHead = position;
    WriteHeaderBlock();
}

void WriteHeaderBlock() {
    std::uint8_t image[HeaderBlockSize];
    Data.Header.Encode(image);
    WriteBlockAt(image, Data.HeaderPos, HeaderBlockSize, BlockTypeHeader);
}

// --- Opening and closing -------------------------------------------------------------

int OpenDataFile(const std::string& name) {
    Data.Name = name;
    Data.CachePos = -1;
    FileHandle file;
    int error = OpenFile(name, OpenMode::ReadWriteDenyAll, file);
    if (error != DosOk) {
        Delay(500);
        error = OpenFile(name, OpenMode::ReadWriteDenyAll, file);
        if (error != DosOk) return error;
    }
    Data.File = file;
    Data.IsOpen = true;

    std::uint8_t first[4];
    SeekOrFatal(0);
    if (ReadFile(Data.File, first, 4) != 4) ReportFatal("Read error: FHED");
    Data.HeaderPos = GetI32(first);
    std::uint8_t image[HeaderBlockSize] = {};
    // An older header block may hold fewer than 33 bytes; the rest stays zero.
    ReadBlock(Data.HeaderPos, image, sizeof image);
    Data.Header = HeaderBlock::Decode(image);

    if (Data.Header.Version < CurrentVersion) {
        std::int32_t old = Data.HeaderPos;
        Data.HeaderPos = DataFileSize();
        WriteBlockAt(image, Data.HeaderPos, HeaderBlockSize, BlockTypeHeader);
        PutI32(first, Data.HeaderPos);
        SeekOrFatal(0);
        WriteOrFatal(first, 4);
        FreeBlock(old);
        Data.Header.Version = CurrentVersion;
        WriteHeaderBlock();
    }

    std::uint8_t settings[SettingsRecordSize] = {};
    if (ReadBlockHeader(Data.Header.SettingsPos).Used > SettingsRecordSize) {
        std::fputs("Need newer version of Quirls!\n", stdout);
        std::fflush(stdout);
        AbandonDataFile();
        EndProgram(0);
    }
    ReadBlock(Data.Header.SettingsPos, settings, sizeof settings);
    Settings = SettingsRecord::Decode(settings);
    ApplyVideoSetting();

    Projects.Init();
    if (Data.Header.ProjectsPos == 0) {
        Projects.Store();
        Projects.Save();
    }
    Projects.Load();
    return DosOk;
}

void CreateDataFile(const std::string& name) {
    Data.Name = name;
    Data.CachePos = -1;
    FileHandle file;
    if (CreateFile(name, file, 0600) != DosOk)
        ReportFatal(Text("Cannot create ") + TextFromPath(name));
    Data.File = file;
    Data.IsOpen = true;
    Data.HeaderPos = 4;
    std::uint8_t first[4];
    PutI32(first, 4);
    SeekOrFatal(0);
    WriteOrFatal(first, 4);
    Data.Header = HeaderBlock{};
    WriteHeaderBlock();
    Settings = SettingsRecord::Defaults();
    Projects.Init();
    Projects.Store();
    CloseDataFile();
}

void CloseDataFile() {
    if (!Data.IsOpen) return;
    std::int32_t old = Data.Header.SettingsPos;
    std::uint8_t settings[SettingsRecordSize];
    Settings.Encode(settings);
    AllocWriteBlock(settings, Data.Header.SettingsPos, SettingsRecordSize, BlockTypeSettings);
    WriteHeaderBlock();
    FreeBlock(old);
    Projects.Save();
    CloseFile(Data.File);
    Data.IsOpen = false;
}

void FlushDataFile() {
    if (!Data.IsOpen) return;
    if (CommitFile(Data.File) == DosOk) return;
    std::string name = Data.Name;
    CloseDataFile();
    if (OpenDataFile(name) != DosOk) ReportFatal("File error!");
}

void AbandonDataFile() {
    CloseFile(Data.File);
    Data.IsOpen = false;
    Data.CachePos = -1;
}

// --- Sequential access ---------------------------------------------------------------

void BlockReader::Init(std::int32_t position) {
    BlockHeader h = ReadBlockHeader(position);
    blockPos_ = position;
    used_ = h.Used;
    current_ = position + BlockHeaderSize;
    end_ = static_cast<std::int32_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(current_) + std::max<std::int32_t>(used_, 0),
        std::numeric_limits<std::int32_t>::max()));
    filled_ = 0;
    if (SeekFile(Data.File, current_)) {
        long n = ReadFile(Data.File, buffer_, sizeof buffer_);
        if (n > 0) filled_ = static_cast<std::uint16_t>(n);
    }
    index_ = 1;
}

void BlockReader::Get(void* destination, std::size_t count) {
    if (count > sizeof buffer_) {
        if (!SeekFile(Data.File, current_) ||
            ReadFile(Data.File, destination, count) != static_cast<long>(count))
            ReportFatal("File corrupted: GPR1");
        index_ = 513;
        filled_ = 0;
    } else {
        // The buffer holds filled_ bytes; index_ counts from 1.
        if (index_ == 513 || index_ - 1 + count > filled_) {
            filled_ = 0;
            if (!SeekFile(Data.File, current_)) ReportFatal("File corrupted: GPR2");
            long n = ReadFile(Data.File, buffer_, sizeof buffer_);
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

void BlockWriter::Init(std::int32_t& position, std::int32_t size, std::uint8_t type) {
    if (size < 0) ReportFatal("Write error: negative block length");
    position = FindFreeBlock(size);
    if (position == 0) position = DataFileSize();
    std::int32_t capacity = position == DataFileSize() ? std::max<std::int32_t>(size, 4)
                                                       : ReadBlockHeader(position).Capacity;
    if (size > capacity) ReportFatal("Write error: record larger than its block");
    BlockHeader h;
    h.FID = position;
    h.BlockType = type;
    h.Capacity = capacity;
    h.Used = size;
    WriteHeaderAt(h);
    blockPos_ = position;
    capacity_ = capacity;
    offset_ = BlockHeaderSize;
}

void BlockWriter::Put(const void* source, std::size_t count) {
    if (static_cast<std::int64_t>(offset_) + static_cast<std::int64_t>(count) > BlockHeaderSize + static_cast<std::int64_t>(capacity_))
        ReportFatal("Write error: record larger than its block");
    SeekOrFatal(static_cast<std::int64_t>(blockPos_) + offset_);
    WriteOrFatal(source, count);
    offset_ += static_cast<std::int32_t>(count);
}

void BlockWriter::Done() {
    if (offset_ < BlockHeaderSize + 4) {
        std::uint8_t filler[4] = {0, 0, 0, 0};
        std::size_t missing = static_cast<std::size_t>(BlockHeaderSize + 4 - offset_);
        SeekOrFatal(static_cast<std::int64_t>(blockPos_) + offset_);
        WriteOrFatal(filler, missing);
        offset_ = BlockHeaderSize + 4;
    }
}

}  // namespace quirls
