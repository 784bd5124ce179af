// The block file: QUIRLS.DAT as a heap of variable-sized blocks addressed by position.
//
// File layout: bytes 0-3 hold the position of the header block; blocks follow back to
// back, each a 17-byte BlockHeader and a data area of Capacity bytes. Position 0 never
// holds a block and means "no block" in every link.
// Invariants kept here: every block header written has both signatures and FID equal to its
// own position; Capacity >= 4; Used <= Capacity; every block on the free chain has type 5
// and Used 4 and its first four data bytes link to the next free block. A freed block that
// is the neighbour of the chain's first block is joined with it; the file never shrinks.
// The header cache (one entry) always equals the file: every header write at the cached
// position updates it.
// Damage that cannot be stepped over goes to ReportFatal; nothing here writes past a
// caller's buffer or loops without bound on a damaged file.
//
// Write order. The file must be sound after any prefix of its writes (a killed program)
// and, between two syncs, after any part of them (a power loss: the disk keeps an
// interval's writes in any order, or only some sectors of a write). So every change is
// made in three steps, a sync between steps that depend on each other:
//  1. New blocks go only where nothing on disk leads: the end of the file, a block carved
//     from the tail of a free block, or a block taken whole off the free chain. Taking a
//     block whole unlinks it at once; the first write into it waits for a sync, so that the
//     disk never shows the chain leading into a block that is no longer free.
//  2. Links name the new blocks and let go of the old: the header block, written by
//     FlushDataFile after a sync when new blocks were written since the last one, and the
//     records that owners rewrite in place with WriteBlockAt, which waits for that sync
//     itself. Any part of a run of link writes is sound, because nothing they let go of
//     is reused before they are synced.
//  3. Frees: FreeBlock only notes a block. FlushDataFile syncs the links that let go of
//     the noted blocks, writes them as free blocks in front of the free chain (joining
//     neighbours), syncs, and then writes the header block that starts the chain at them.
// FlushDataFile ends with a sync; a sync is made only when something was written since the
// last one. The settings record's counters go out in place with every commit that changes
// them; any other change of the record goes to a fresh block, named by the header.
// A write that finds no room on the disk inside ChangeDataFile undoes the change in memory
// and gives the room back; elsewhere it is fatal, as every other failed write is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "platform/files.h"
#include "platform/text.h"

namespace quirls {

inline constexpr std::uint16_t BlockSignature = 0x01FE;
inline constexpr std::int32_t BlockHeaderSize = 17;
inline constexpr std::int32_t HeaderBlockSize = 33;
inline constexpr std::uint8_t CurrentVersion = 3;

// Block types and their owners.
inline constexpr std::uint8_t BlockTypeHeader = 0;         // this layer, 33 bytes
inline constexpr std::uint8_t BlockTypeQuirl = 1;          // quirl record, 26 bytes
inline constexpr std::uint8_t BlockTypeBody = 2;           // quirl body text
inline constexpr std::uint8_t BlockTypeWordList = 3;       // a quirl's word list
inline constexpr std::uint8_t BlockTypeFree = 5;           // on the free chain
inline constexpr std::uint8_t BlockTypeSettings = 6;       // settings record, 446 bytes
inline constexpr std::uint8_t BlockTypeQuirlSettings = 7;  // a quirl's settings, 19 bytes
inline constexpr std::uint8_t BlockTypeProjects = 9;       // project table, 463 bytes
inline constexpr std::uint8_t BlockTypeToDo = 10;          // the ToDo list
inline constexpr std::uint8_t BlockTypeAppointmentIndex = 11;
inline constexpr std::uint8_t BlockTypeLauncher = 12;      // the launcher's program list
inline constexpr std::uint8_t BlockTypeAppointmentMonth = 13;
inline constexpr std::uint8_t BlockTypeAppointmentDay = 14;

// A block header, 17 bytes: at 0 Signature1 (2), 2 Signature2 (2), 4 FID (4), 8 BlockType
// (1), 9 Capacity (4), 13 Used (4).
struct BlockHeader {
    static constexpr RecordField Signature1Field = FirstField(2), Signature2Field = After(Signature1Field, 2),
                                 FIDField = After(Signature2Field, 4), BlockTypeField = After(FIDField, 1),
                                 CapacityField = After(BlockTypeField, 4), UsedField = After(CapacityField, 4);
    static_assert(UsedField.End() == BlockHeaderSize);

    std::uint16_t Signature1 = BlockSignature;
    std::uint16_t Signature2 = BlockSignature;
    std::int32_t FID = 0;
    std::uint8_t BlockType = 0;
    std::int32_t Capacity = 0;
    std::int32_t Used = 0;

    void Encode(std::uint8_t out[BlockHeaderSize]) const;
    static BlockHeader Decode(const std::uint8_t in[BlockHeaderSize]) {
        BlockHeader h;
        h.Signature1 = GetU16(in + Signature1Field.at);
        h.Signature2 = GetU16(in + Signature2Field.at);
        h.FID = GetI32(in + FIDField.at);
        h.BlockType = in[BlockTypeField.at];
        h.Capacity = GetI32(in + CapacityField.at);
        h.Used = GetI32(in + UsedField.at);
        return h;
    }
};

// The header block's data (block type 0), 33 bytes: at 0 Version (1), then eight positions
// of 4 bytes: 1 FirstQuirl, 5 FreeHead, 9 Reserved, 13 SettingsPos, 17 ProjectsPos,
// 21 ToDoPos, 25 AppointmentsPos, 29 LauncherPos.
struct HeaderBlock {
    static constexpr RecordField VersionField = FirstField(1), FirstQuirlField = After(VersionField, 4),
                                 FreeHeadField = After(FirstQuirlField, 4), ReservedField = After(FreeHeadField, 4),
                                 SettingsPosField = After(ReservedField, 4), ProjectsPosField = After(SettingsPosField, 4),
                                 ToDoPosField = After(ProjectsPosField, 4), AppointmentsPosField = After(ToDoPosField, 4),
                                 LauncherPosField = After(AppointmentsPosField, 4);
    static_assert(LauncherPosField.End() == HeaderBlockSize);

    std::uint8_t Version = CurrentVersion;
    std::int32_t FirstQuirl = 0;
    std::int32_t FreeHead = 0;
    std::int32_t Reserved = 0;
    std::int32_t SettingsPos = 0;
    std::int32_t ProjectsPos = 0;
    std::int32_t ToDoPos = 0;
    std::int32_t AppointmentsPos = 0;
    std::int32_t LauncherPos = 0;

    void Encode(std::uint8_t out[HeaderBlockSize]) const;
    static HeaderBlock Decode(const std::uint8_t in[HeaderBlockSize]);
    bool operator==(const HeaderBlock&) const = default;
};

// The two constants of the free-chain search: a fit within LimitFactor x size ends the
// search early; a chosen block at most TakeWholeSlack bytes larger than needed is taken
// whole instead of split. The main program uses 10 and 128, the reminder monitors 1.1 and 64.
struct FreeChainPolicy {
    double LimitFactor = 10.0;
    std::int32_t TakeWholeSlack = 128;
};
inline constexpr FreeChainPolicy MainProgramFreeChain{10.0, 128};
inline constexpr FreeChainPolicy MonitorFreeChain{1.1, 64};
inline constexpr int FreeChainStepLimit = 5000;

// The open data file: one instance, `Data`, valid between OpenDataFile and CloseDataFile.
// The settings record and project table images live in `Settings` and `Projects`
// (datafile/settings.h).
struct DataFile {
    FileHandle File;
    std::string Name;              // kept for reopening
    std::int32_t HeaderPos = 0;
    HeaderBlock Header;
    FreeChainPolicy FreeChain;     // set once by the program; kept across open and close
    bool IsOpen = false;
    // Counts the opens, so that what is kept in memory of a file's contents knows whether
    // the file open now is the one it was read from.
    std::uint32_t OpenCount = 0;
    // Counts the writes, so that work spread over many turns of the main loop knows whether
    // the file changed under it.
    std::uint32_t Writes = 0;

    // The one-entry header cache: position (-1 when empty) and the header read there.
    std::int32_t CachePos = -1;
    BlockHeader Cache;
    // The Capacity of the block at HeaderPos, as read at open or last written (0: not
    // known), so that rewriting the header block never reads its header first.
    std::int32_t HeaderCapacity = 0;

    // The header block as the file shows it (last written, or read at open). `Header` runs
    // ahead of it between commits.
    HeaderBlock WrittenHeader;
    // Blocks let go of since the last commit, put on the free chain by the next one.
    // Capacity 0: read from the block's header.
    struct PendingFree {
        std::int32_t Position = 0;
        std::int32_t Capacity = 0;
    };
    std::vector<PendingFree> PendingFrees;
    bool Unsynced = false;          // something was written since the last sync
    bool BlocksUnsynced = false;    // a new block was written since the last sync
    std::vector<std::int32_t> TakenUnsynced;   // taken whole off the chain since the last sync
    int Syncs = 0;                  // syncs made since the file was opened (for benchmarks)
};

extern DataFile Data;

// The checks of every block read, whichever way it is read (ReadBlockHeader, ReadBlock,
// LoadBlock, BlockReader, BlockView): a negative position is fatal "File corrupted:
// FIDNEG"; a header whose signatures are not 0x01FE is "File corrupted: BADSIG", one whose
// FID is not its position "File corrupted: BADFID"; a data header whose Used is negative,
// above its Capacity, past `fileSize` or above the caller's buffer (`limit` bytes) is
// "File corrupted: USED".
// They run for every block a scan meets, so they are inline; the reports are not.
[[noreturn]] void ReportBlockDamage(const char* text);
// What the checks find wrong, as the fatal text, or null when all is sound: for work done
// ahead of need, which skips what it cannot use and leaves the report to the read that must.
inline const char* BlockHeaderDamage(const BlockHeader& header, std::int32_t position) {
    if (header.Signature2 != BlockSignature || header.Signature1 != BlockSignature) [[unlikely]]
        return "File corrupted: BADSIG";
    if (header.FID != position) [[unlikely]] return "File corrupted: BADFID";
    return nullptr;
}
inline constexpr std::size_t AnyUsed = static_cast<std::size_t>(-1);   // no buffer to fit
inline const char* BlockUsedDamage(const BlockHeader& header, std::int32_t position, std::int64_t fileSize,
                                   std::size_t limit = AnyUsed) {
    if (header.Used < 0 || header.Capacity < 0 || header.Used > header.Capacity ||
        static_cast<std::int64_t>(position) + BlockHeaderSize + header.Used > fileSize ||
        static_cast<std::size_t>(header.Used) > limit) [[unlikely]]
        return "File corrupted: USED";
    return nullptr;
}
inline void CheckBlockPosition(std::int32_t position) {
    if (position < 0) [[unlikely]] ReportBlockDamage("File corrupted: FIDNEG");
}
inline void CheckBlockHeader(const BlockHeader& header, std::int32_t position) {
    if (const char* damage = BlockHeaderDamage(header, position)) [[unlikely]] ReportBlockDamage(damage);
}
inline void CheckBlockUsed(const BlockHeader& header, std::int32_t position, std::int64_t fileSize,
                           std::size_t limit = AnyUsed) {
    if (const char* damage = BlockUsedDamage(header, position, fileSize, limit)) [[unlikely]] ReportBlockDamage(damage);
}

// Checks and returns the block header at a position (through the cache).
// Fatal: "File corrupted: FIDNEG", "Read error: FHED", "File corrupted: BADSIG",
// "File corrupted: BADFID".
BlockHeader ReadBlockHeader(std::int32_t position);
void ReadBlockHeader(std::int32_t position, std::uint8_t& type, std::int32_t& capacity, std::int32_t& used);

// Reads the block's Used bytes into the buffer and returns Used. A block whose Used does
// not fit the buffer (or exceeds its Capacity) is fatal "File corrupted: USED".
std::int32_t ReadBlock(std::int32_t position, void* buffer, std::size_t bufferSize);
// Reads the block's Used bytes into a fresh buffer.
std::vector<std::uint8_t> LoadBlock(std::int32_t position);

// Takes a block with room for `size` bytes off the free chain (or carves it from the tail
// of one); 0 when none fits. A size below 4 counts as 4. Warnings "File corrupted: FSCE"
// (a non-free entry ends the search) and "File problem: ESLOOP" (the chain loops back on
// itself). The search stops after FreeChainStepLimit steps with the best block met so far.
std::int32_t FindFreeBlock(std::int32_t size, const FreeChainPolicy& policy);
std::int32_t FindFreeBlock(std::int32_t size);  // with Data.FreeChain

// Writes a header and `length` data bytes (at least 4, filler zeros) at a position. At the
// end of the file the block is new with capacity max(length, 4); elsewhere the existing
// Capacity stays and a length above it is fatal. Elsewhere it is an owner's rewrite in place
// (a link write): it waits for a sync when new blocks were written since the last one.
void WriteBlockAt(const void* data, std::int32_t position, std::int32_t length, std::uint8_t type);
// position := FindFreeBlock(length), or the file size when none fits; then writes the new
// block there.
void AllocWriteBlock(const void* data, std::int32_t& position, std::int32_t length, std::uint8_t type);
// Notes the block for the free chain; the next FlushDataFile puts it there, after the links
// that let go of it are on disk. Position 0 does nothing, and so does a block already
// noted. A freed block that lies right before or right after the chain's first block is
// joined with it into one free block.
void FreeBlock(std::int32_t position);
// Writes Data.Header at Data.HeaderPos now, after a sync when new blocks were written since
// the last one. Changes that many operations make in a row (the quirl list's start) leave
// the header to FlushDataFile instead, which writes it when it differs from the file's.
void WriteHeaderBlock();

// A write of the data file found no room on the disk, inside ChangeDataFile.
class DataFileFull : public std::exception {
public:
    const char* what() const noexcept override { return "Ran out of disk space!"; }
};
// Runs `change`, one operation's writes of new blocks and links. When a write finds no room
// on the disk, what the change did to Data.Header (but the free chain's head), Settings and
// the noted frees is put back, the blocks it took are noted for freeing, the file is cut
// back to its length before the change, and false is returned; the file on disk is as the
// last commit and the links written before left it. Nests.
bool ChangeDataFile(const std::function<void()>& change);

// 0 on success, else the DOS error code of the failed open (after one retry at 500 ms).
// Upgrades a version-2 header; loads the settings record and the project table. A settings
// record longer than 446 bytes prints "Need newer version of Quirls!" and ends the program
// with exit code 0.
int OpenDataFile(const std::string& name);
// Creates a new data file (mode 0600) with the default settings and project table and
// leaves it closed. It is made under a temporary name beside `name` and moved into place
// complete; a file that stands at `name` (made meanwhile by another start, or a link placed
// there) is left as it is. Fatal when the file cannot be created.
void CreateDataFile(const std::string& name);
// Writes the settings record (to a fresh block) and the project table, then closes.
void CloseDataFile();
// Commits: writes the settings record when it changed, the header block when it changed,
// puts the noted blocks on the free chain, and syncs, in the order described at the top.
// Everything written is then on disk. A sync that fails is fatal "File error!": the system
// may have dropped what it was to write.
void FlushDataFile();
// Closes the file without writing anything (after a fatal error caught by a test or the
// fuzzer). Does nothing when no file is open.
void AbandonDataFile();

// The current size of the open data file (fatal when it cannot be read).
std::int32_t DataFileSize();

// A buffered sequential reader over one block's data. It does not stop at the block's end
// by itself: callers test AtEnd. Fatal "File corrupted: GPR1" / "GPR2" when a read cannot
// deliver the bytes asked for.
class BlockReader {
public:
    BlockReader() = default;
    virtual ~BlockReader() = default;
    void Init(std::int32_t position);
    void Get(void* destination, std::size_t count);
    bool AtEnd() const { return current_ >= end_; }

    std::int32_t Position() const { return blockPos_; }
    std::int32_t Used() const { return used_; }

private:
    std::int32_t blockPos_ = 0;
    std::int32_t used_ = 0;
    std::int32_t current_ = 0;
    std::int32_t end_ = 0;
    std::uint8_t buffer_[512] = {};
    std::uint16_t index_ = 513;   // counts from 1; 513: empty
    std::uint16_t filled_ = 0;    // bytes the last refill delivered
};

// A sequential writer of one new block whose total length is known beforehand. The header
// and the data go to the file in as few writes as the block's size allows (one for a block
// up to 64 KiB), at the latest in Done: a block is complete in the file once Done returns.
class BlockWriter {
public:
    BlockWriter() = default;
    virtual ~BlockWriter() = default;
    // position := FindFreeBlock(size), or the file size; writes the header with Used = size.
    void Init(std::int32_t& position, std::int32_t size, std::uint8_t type);
    // Writing beyond the block's capacity is fatal (it would overwrite the next block).
    void Put(const void* source, std::size_t count);
    // Fills the data area up to 4 bytes when fewer were written, and writes what is held.
    void Done();

private:
    void Flush();

    std::int32_t blockPos_ = 0;
    std::int32_t offset_ = BlockHeaderSize;   // block offset after the last byte put
    std::int32_t capacity_ = 0;
    std::vector<std::uint8_t> pending_;       // bytes not yet written, ending at offset_
    bool done_ = false;                       // puts after Done are written at once
};

}  // namespace quirls
