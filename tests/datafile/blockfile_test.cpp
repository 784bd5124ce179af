// The block file: layout of a new file, the header cache, reads and their damage checks,
// the free chain's choices, the sequential reader and writer, the version upgrade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "datafile/bytes.h"
#include "tests/datafile/fixture.h"

namespace quirls::testing {
namespace {

class BlockFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file_ = Path("QUIRLS.DAT");
    }
    void CreateAndOpen() {
        CreateDataFile(file_);
        ASSERT_EQ(OpenDataFile(file_), 0);
    }
    // Appends one block of each capacity (type 2, full), each followed by a small block
    // that stays in use (so that no two free blocks are neighbours, which would be joined),
    // then frees them so that the free chain holds them in the order given. Returns their
    // positions in that order.
    std::vector<std::int32_t> MakeFreeChain(const std::vector<std::int32_t>& capacities) {
        std::vector<std::int32_t> positions;
        for (std::int32_t capacity : capacities) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(capacity), 0xAB);
            std::int32_t pos = DataFileSize();
            WriteBlockAt(bytes.data(), pos, capacity, BlockTypeBody);
            positions.push_back(pos);
            WriteBlockAt(bytes.data(), DataFileSize(), 4, BlockTypeBody);
        }
        for (auto it = positions.rbegin(); it != positions.rend(); ++it) FreeBlock(*it);
        FlushDataFile();   // the commit puts the noted blocks on the chain
        return positions;
    }
    std::vector<std::int32_t> Chain() {
        std::vector<std::int32_t> chain;
        for (std::int32_t p = Data.Header.FreeHead; p != 0 && chain.size() < 100;) {
            chain.push_back(p);
            std::uint8_t link[4];
            ReadBlock(p, link, 4);
            p = GetI32(link);
        }
        return chain;
    }
    std::string file_;
};

TEST_F(BlockFileTest, NewFileLayoutAndSettingsAlternateBetweenTwoBlocks) {
    CreateDataFile(file_);
    auto bytes = ReadAll(file_);
    ASSERT_EQ(bytes.size(), 997u);
    EXPECT_EQ(GetI32(bytes.data()), 4);
    // Header block at 4 (capacity 33), project table at 54, settings record at 534.
    BlockHeader header = BlockHeader::Decode(bytes.data() + 4);
    EXPECT_EQ(header.FID, 4);
    EXPECT_EQ(header.BlockType, BlockTypeHeader);
    EXPECT_EQ(header.Capacity, 33);
    BlockHeader projects = BlockHeader::Decode(bytes.data() + 54);
    EXPECT_EQ(projects.BlockType, BlockTypeProjects);
    EXPECT_EQ(projects.Used, 463);
    BlockHeader settings = BlockHeader::Decode(bytes.data() + 534);
    EXPECT_EQ(settings.BlockType, BlockTypeSettings);
    EXPECT_EQ(settings.Used, 446);
    HeaderBlock image = HeaderBlock::Decode(bytes.data() + 4 + BlockHeaderSize);
    EXPECT_EQ(image.Version, 3);
    EXPECT_EQ(image.SettingsPos, 534);
    EXPECT_EQ(image.ProjectsPos, 54);
    EXPECT_EQ(image.FreeHead, 0);

    struct stat st;
    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::vector<std::int32_t> settingsPositions;
    for (int cycle = 0; cycle < 4; ++cycle) {
        ASSERT_EQ(OpenDataFile(file_), 0);
        CloseDataFile();
        EXPECT_EQ(ReadAll(file_).size(), 1460u) << "cycle " << cycle;
        ASSERT_EQ(OpenDataFile(file_), 0);
        settingsPositions.push_back(Data.Header.SettingsPos);
        AbandonDataFile();
    }
    EXPECT_EQ(settingsPositions[0], 997);
    EXPECT_EQ(settingsPositions[1], 534);
    EXPECT_EQ(settingsPositions[2], 997);
    EXPECT_EQ(settingsPositions[3], 534);
}

// A data file is only ever made where none is: a file that is there (one that could not be
// opened for some other reason, or a link placed under the name) is never emptied. It is
// made under a temporary name and moved into place whole, so no temporary stays behind.
TEST_F(BlockFileTest, ANewDataFileIsNeverMadeOverOneThatIsThere) {
    CreateAndOpen();
    CloseDataFile();
    const auto before = ReadAll(file_);
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("LINK.DAT").c_str()), 0);
    for (const std::string& name : {file_, Path("LINK.DAT")}) {
        SCOPED_TRACE(name);
        CreateDataFile(name);
    }
    EXPECT_EQ(ReadAll(file_), before);
    EXPECT_FALSE(FileExists(Path("elsewhere")));
    std::vector<DirEntry> entries;
    ASSERT_EQ(FindFiles(Path("*"), AttrAny, entries), DosOk);
    std::vector<std::string> names;
    for (const DirEntry& e : entries) names.push_back(e.name);
    EXPECT_EQ(names.size(), 4u) << ::testing::PrintToString(names);   // ., .., the file and the link
}

// A header position of -1 is the empty header cache's own position: it must not pass for a
// cached block. The open stops with the fatal message and writes nothing.
TEST_F(BlockFileTest, AHeaderPositionOfMinusOneIsFatalWithNothingWritten) {
    CreateDataFile(file_);
    std::vector<std::uint8_t> bytes = ReadAll(file_);
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = 0xFF;
    WriteAll(file_, bytes);
    try {
        OpenDataFile(file_);
        ADD_FAILURE() << "opened";
    } catch (const FatalError& fatal) {
        EXPECT_EQ(std::string(fatal.what()), "File corrupted: FIDNEG");
    }
    AbandonDataFile();
    EXPECT_EQ(ReadAll(file_), bytes);
}

TEST_F(BlockFileTest, FreeBlockAtZeroChangesNothing) {
    CreateAndOpen();
    auto before = ReadAll(file_);
    FreeBlock(0);
    EXPECT_EQ(ReadAll(file_), before);
    EXPECT_EQ(Data.Header.FreeHead, 0);
}

struct FreeChainCase {
    const char* name;
    std::vector<std::int32_t> capacities;  // in chain order
    std::int32_t request;
    FreeChainPolicy policy;
    int chosen;                  // index into capacities, -1: none
    bool split;
    std::vector<std::string> warnings;
};

void PrintTo(const FreeChainCase& c, std::ostream* os) { *os << c.name; }

class FreeChainChoice : public BlockFileTest, public ::testing::WithParamInterface<FreeChainCase> {};

TEST_P(FreeChainChoice, TakesWholeOrSplitsTheBestFit) {
    const FreeChainCase& c = GetParam();
    CreateAndOpen();
    auto positions = MakeFreeChain(c.capacities);
    std::int32_t sizeBefore = DataFileSize();

    std::int32_t got = FindFreeBlock(c.request, c.policy);
    EXPECT_EQ(Warnings(), c.warnings);
    if (c.chosen < 0) {
        EXPECT_EQ(got, 0);
        EXPECT_EQ(Chain(), positions);
        return;
    }
    std::int32_t block = positions[static_cast<std::size_t>(c.chosen)];
    std::int32_t capacity = c.capacities[static_cast<std::size_t>(c.chosen)];
    std::int32_t size = std::max(c.request, 4);
    if (!c.split) {
        EXPECT_EQ(got, block);
        EXPECT_EQ(ReadBlockHeader(got).Capacity, capacity);
        auto expected = positions;
        expected.erase(expected.begin() + c.chosen);
        EXPECT_EQ(Chain(), expected);
    } else {
        // The new block sits at the tail of the free one, which keeps its place in the chain.
        EXPECT_EQ(got, block + capacity - size);
        EXPECT_EQ(ReadBlockHeader(got).Capacity, size);
        EXPECT_EQ(ReadBlockHeader(block).Capacity, capacity - size - BlockHeaderSize);
        EXPECT_EQ(ReadBlockHeader(block).BlockType, BlockTypeFree);
        EXPECT_EQ(Chain(), positions);
        EXPECT_EQ(got + BlockHeaderSize + size, block + BlockHeaderSize + capacity);
    }
    EXPECT_EQ(DataFileSize(), sizeBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreeChainChoice,
    ::testing::Values(
        FreeChainCase{"exact", {1000}, 1000, MainProgramFreeChain, 0, false, {}},
        FreeChainCase{"plus128TakenWhole", {1128}, 1000, MainProgramFreeChain, 0, false, {}},
        FreeChainCase{"plus129Split", {1129}, 1000, MainProgramFreeChain, 0, true, {}},
        FreeChainCase{"tooSmall", {999}, 1000, MainProgramFreeChain, -1, false, {}},
        FreeChainCase{"noFitWithinLimitTakesSmallest", {5000, 3000, 2500}, 200, MainProgramFreeChain, 2, true, {}},
        FreeChainCase{"stopsAtFitWithinLimit", {5000, 4500, 800, 450}, 400, MainProgramFreeChain, 2, true, {}},
        FreeChainCase{"firstOfEqualWins", {600, 600}, 500, MainProgramFreeChain, 0, false, {}},
        FreeChainCase{"requestZeroIsFour", {4}, 0, MainProgramFreeChain, 0, false, {}},
        FreeChainCase{"requestThreeIsFour", {4, 3000}, 3, MainProgramFreeChain, 0, false, {}},
        FreeChainCase{"mainStopsEarlyAndSplits", {1200, 1050}, 1000, MainProgramFreeChain, 0, true, {}},
        FreeChainCase{"monitorGoesOnAndTakesWhole", {1200, 1050}, 1000, MonitorFreeChain, 1, false, {}},
        FreeChainCase{"monitorSplitsAt65", {1065}, 1000, MonitorFreeChain, 0, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BlockFileTest, SearchThatStopsEarlyNeverLooksAtTheRest) {
    CreateAndOpen();
    auto positions = MakeFreeChain({5000, 4500, 800, 450});
    // Damage the 450 block: were it examined, the search would warn FSCE.
    std::uint8_t body[4] = {};
    WriteBlockAt(body, positions[3], 4, BlockTypeBody);
    Warnings().clear();
    EXPECT_EQ(FindFreeBlock(400), positions[2] + 800 - 400);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(BlockFileTest, NonFreeEntryEndsTheSearchWithWhatWasFound) {
    CreateAndOpen();
    auto positions = MakeFreeChain({300, 5000, 200});
    // Turn the middle entry into a body block: the walk meets it after the 300 fit, which
    // is not within ten times the request, so the search goes on to it.
    std::uint8_t body[4] = {};
    WriteBlockAt(body, positions[1], 4, BlockTypeBody);

    Warnings().clear();
    EXPECT_EQ(FindFreeBlock(25), positions[0] + 300 - 25);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"File corrupted: FSCE"});

    // Nothing fits before the damaged entry: the request goes to the end of the file.
    Warnings().clear();
    std::int32_t size = DataFileSize();
    std::int32_t pos = 0;
    std::vector<std::uint8_t> record(400, 1);
    AllocWriteBlock(record.data(), pos, 400, BlockTypeBody);
    EXPECT_EQ(pos, size);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"File corrupted: FSCE"});
}

TEST_F(BlockFileTest, LoopingChainEndsWithEsloop) {
    CreateAndOpen();
    auto positions = MakeFreeChain({3000, 2000});
    // The last entry links back to the first.
    std::uint8_t link[4];
    PutI32(link, positions[0]);
    WriteBlockAt(link, positions[1], 4, BlockTypeFree);

    Warnings().clear();
    std::int32_t got = FindFreeBlock(100);   // both fit, neither within 1000
    EXPECT_EQ(Warnings(), std::vector<std::string>{"File problem: ESLOOP"});
    EXPECT_EQ(got, positions[1] + 2000 - 100);

    Warnings().clear();
    EXPECT_EQ(FindFreeBlock(5000), 0);       // none fits at all
    EXPECT_EQ(Warnings(), std::vector<std::string>{"File problem: ESLOOP"});
}

// Chains of every shape whose blocks never fit: a loop is warned about wherever it closes,
// a long chain that does not loop is not, and neither walks past the step limit.
TEST_F(BlockFileTest, OnlyAChainThatLoopsIsWarnedAbout) {
    struct Case {
        const char* name;
        int length;      // free blocks in the chain
        int loopsTo;     // the last links back to this one (-1: the chain ends)
        bool warned;
    } cases[] = {
        {"one block linking to itself", 1, 0, true},
        {"back to the first of three", 3, 0, true},
        {"a long tail into a short loop", 1500, 1497, true},
        {"a loop of two thousand", 2000, 0, true},
        {"six thousand blocks, no loop", 6000, -1, false},
        {"exactly the step limit, no loop", FreeChainStepLimit, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file_.c_str());   // a new data file for each case
        CreateAndOpen();
        auto positions = MakeFreeChain(std::vector<std::int32_t>(static_cast<std::size_t>(c.length), 8));
        if (c.loopsTo >= 0) {
            std::uint8_t link[4];
            PutI32(link, positions[static_cast<std::size_t>(c.loopsTo)]);
            WriteBlockAt(link, positions.back(), 4, BlockTypeFree);
        }
        Warnings().clear();
        EXPECT_EQ(FindFreeBlock(100), 0);
        EXPECT_EQ(Warnings(), c.warned ? std::vector<std::string>{"File problem: ESLOOP"} : std::vector<std::string>{});
        CloseDataFile();
    }
}

TEST_F(BlockFileTest, ALongChainIsSearchedAsFarAsTheStepLimit) {
    CreateAndOpen();
    std::vector<std::int32_t> capacities(6000, 8);
    capacities[10] = 5000;    // a fit near the head, not within ten times 100: the walk goes on
    capacities[4000] = 120;   // a better one within the limit of steps
    capacities[5990] = 100;   // the best of all, beyond the limit
    auto positions = MakeFreeChain(capacities);
    Warnings().clear();
    EXPECT_EQ(FindFreeBlock(100), positions[4000]);   // taken whole: 20 bytes over
    EXPECT_TRUE(Warnings().empty());
}

// The block file read as a walk from block to block by capacity, as the recovery tool reads
// it: every step lands on a header with its own position, and the last block ends the file.
std::vector<std::int32_t> WalkByCapacity(std::int32_t from) {
    std::vector<std::int32_t> blocks;
    for (std::int32_t p = from; p < DataFileSize();) {
        BlockHeader h = ReadBlockHeader(p);
        blocks.push_back(p);
        p += BlockHeaderSize + h.Capacity;
        EXPECT_LE(p, DataFileSize());
    }
    return blocks;
}

TEST_F(BlockFileTest, AFreedBlockIsJoinedWithTheHeadOfTheChainWhenTheyAreNeighbours) {
    struct Case {
        const char* name;
        std::vector<int> freeOrder;   // of the blocks A, B, C (100, 200, 300 bytes, side by side)
        std::vector<int> chain;       // the chain afterwards, by the first block of each free run
        std::vector<std::int32_t> capacities;
        std::size_t blocks;           // in the file from A on, the block kept after C included
    } cases[] = {
        {"later neighbour freed first", {1, 0}, {0}, {100 + 17 + 200}, 3},
        {"earlier neighbour freed first", {0, 1}, {0}, {100 + 17 + 200}, 3},
        // B joins C, the head; A, second in the chain, stays apart.
        {"three in a row, middle last", {0, 2, 1}, {1, 0}, {200 + 17 + 300, 100}, 3},
        {"three in a row from the back", {2, 1, 0}, {0}, {100 + 17 + 200 + 17 + 300}, 2},
        {"not neighbours", {0, 2}, {2, 0}, {300, 100}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(file_.c_str());   // a new data file for each case
        CreateAndOpen();
        std::int32_t first = DataFileSize();
        std::vector<std::int32_t> at;
        for (std::int32_t size : {100, 200, 300}) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0x11);
            at.push_back(DataFileSize());
            WriteBlockAt(bytes.data(), at.back(), size, BlockTypeBody);
        }
        WriteBlockAt("keep", DataFileSize(), 4, BlockTypeBody);
        for (int i : c.freeOrder) FreeBlock(at[static_cast<std::size_t>(i)]);
        FlushDataFile();
        std::vector<std::int32_t> want, capacities;
        for (int i : c.chain) want.push_back(at[static_cast<std::size_t>(i)]);
        EXPECT_EQ(Chain(), want);
        for (std::int32_t p : Chain()) {
            capacities.push_back(ReadBlockHeader(p).Capacity);
            EXPECT_EQ(ReadBlockHeader(p).BlockType, BlockTypeFree);
            EXPECT_EQ(ReadBlockHeader(p).Used, 4);
        }
        EXPECT_EQ(capacities, c.capacities);
        // Joined blocks still tile the file, and what was joined is used again.
        EXPECT_EQ(WalkByCapacity(first).size(), c.blocks);
        std::int32_t size = DataFileSize();
        std::int32_t pos = 0;
        std::vector<std::uint8_t> big(310, 0x22);
        AllocWriteBlock(big.data(), pos, 310, BlockTypeBody);
        if (c.capacities.front() >= 310) {
            EXPECT_LT(pos, size);
        }
        CloseDataFile();
    }
}

TEST_F(BlockFileTest, AHeadThatIsNoSoundFreeBlockIsNeverJoined) {
    CreateAndOpen();
    std::vector<std::uint8_t> bytes(100, 0x33);
    std::int32_t a = DataFileSize();
    WriteBlockAt(bytes.data(), a, 100, BlockTypeBody);
    std::int32_t b = DataFileSize();
    WriteBlockAt(bytes.data(), b, 100, BlockTypeBody);
    // The chain's head claims to be B but B is a body block: freeing A links it as before.
    Data.Header.FreeHead = b;
    WriteHeaderBlock();
    FreeBlock(a);
    FlushDataFile();
    EXPECT_EQ(Data.Header.FreeHead, a);
    EXPECT_EQ(ReadBlockHeader(a).Capacity, 100);
    EXPECT_EQ(ReadBlockHeader(b).BlockType, BlockTypeBody);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(BlockFileTest, SmallRequestsGetCapacityFourAtTheEnd) {
    CreateAndOpen();
    for (std::int32_t length : {0, 3}) {
        std::int32_t size = DataFileSize();
        std::int32_t pos = 0;
        std::uint8_t data[3] = {7, 8, 9};
        AllocWriteBlock(data, pos, length, BlockTypeQuirlSettings);
        EXPECT_EQ(pos, size);
        BlockHeader h = ReadBlockHeader(pos);
        EXPECT_EQ(h.Capacity, 4);
        EXPECT_EQ(h.Used, length);
        EXPECT_EQ(DataFileSize(), size + BlockHeaderSize + 4);
    }
}

TEST_F(BlockFileTest, FreedBlockIsReusedByTheNextRecordAndKeepsItsCapacity) {
    CreateAndOpen();
    std::vector<std::uint8_t> big(200, 5), small(100, 6);
    std::int32_t a = 0, b = 0;
    AllocWriteBlock(big.data(), a, 200, BlockTypeBody);
    FreeBlock(a);
    EXPECT_EQ(Data.Header.FreeHead, 0);   // noted; on the chain from the commit on
    FlushDataFile();
    EXPECT_EQ(Data.Header.FreeHead, a);
    AllocWriteBlock(small.data(), b, 100, BlockTypeBody);
    EXPECT_EQ(b, a);
    EXPECT_EQ(ReadBlockHeader(b).Capacity, 200);
    EXPECT_EQ(ReadBlockHeader(b).Used, 100);
    EXPECT_EQ(LoadBlock(b), small);
    EXPECT_EQ(Data.Header.FreeHead, 0);
}

TEST_F(BlockFileTest, DamagedHeadersAreFatal) {
    CreateAndOpen();
    std::int32_t size = DataFileSize();
    auto fatalText = [](auto&& call) {
        try {
            call();
        } catch (const FatalError& e) {
            return std::string(e.what());
        }
        return std::string("(no fatal error)");
    };
    EXPECT_EQ(fatalText([&] { ReadBlockHeader(size - 10); }), "Read error: FHED");
    EXPECT_EQ(fatalText([&] { ReadBlockHeader(size + 100); }), "Read error: FHED");
    EXPECT_EQ(fatalText([&] { ReadBlockHeader(-8); }), "File corrupted: FIDNEG");
    EXPECT_EQ(fatalText([&] { ReadBlockHeader(5); }), "File corrupted: BADSIG");

    // A copy of a valid header at another position: signatures intact, FID wrong.
    std::int32_t pos = 0;
    std::uint8_t data[4] = {1, 2, 3, 4};
    AllocWriteBlock(data, pos, 4, BlockTypeBody);
    std::uint8_t header[BlockHeaderSize];
    ReadBlockHeader(Data.HeaderPos).Encode(header);
    std::uint8_t copy[BlockHeaderSize + 4];
    std::memcpy(copy, header, BlockHeaderSize);
    std::memset(copy + BlockHeaderSize, 0, 4);
    ASSERT_TRUE(SeekFile(Data.File, DataFileSize()));
    std::int32_t copyPos = DataFileSize();
    ASSERT_EQ(WriteFile(Data.File, copy, sizeof copy), static_cast<long>(sizeof copy));
    EXPECT_EQ(fatalText([&] { ReadBlockHeader(copyPos); }), "File corrupted: BADFID");
}

TEST_F(BlockFileTest, ReadBlockNeverWritesPastTheCallersBuffer) {
    CreateAndOpen();
    std::vector<std::uint8_t> record(40, 0x5A);
    std::int32_t pos = 0;
    AllocWriteBlock(record.data(), pos, 40, BlockTypeBody);

    std::uint8_t buffer[48];
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_THROW(ReadBlock(pos, buffer, 32), FatalError);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(ReadBlock(pos, buffer, 40), 40);
    EXPECT_EQ(buffer[39], 0x5A);
    EXPECT_EQ(buffer[40], 0xEE);

    // A header whose Used exceeds its Capacity, or whose data would run past the end of the
    // file, is damage as well.
    BlockHeader h = ReadBlockHeader(pos);
    h.Used = h.Capacity + 1;
    std::uint8_t bytes[BlockHeaderSize];
    h.Encode(bytes);
    ASSERT_TRUE(SeekFile(Data.File, pos));
    ASSERT_EQ(WriteFile(Data.File, bytes, sizeof bytes), static_cast<long>(sizeof bytes));
    Data.CachePos = -1;
    try {
        LoadBlock(pos);
        ADD_FAILURE() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "File corrupted: USED");
    }
}

TEST_F(BlockFileTest, HeaderWrittenAtTheCachedPositionReadsBackNew) {
    CreateAndOpen();
    std::vector<std::uint8_t> record(300, 1);
    std::int32_t pos = 0;
    AllocWriteBlock(record.data(), pos, 300, BlockTypeBody);
    EXPECT_EQ(ReadBlockHeader(pos).Used, 300);   // now cached
    WriteBlockAt(record.data(), pos, 30, BlockTypeToDo);
    BlockHeader h = ReadBlockHeader(pos);
    EXPECT_EQ(h.Used, 30);
    EXPECT_EQ(h.BlockType, BlockTypeToDo);
    EXPECT_EQ(h.Capacity, 300);
    // And the split of a cached free block updates the cache too.
    FreeBlock(pos);
    FlushDataFile();
    EXPECT_EQ(ReadBlockHeader(pos).BlockType, BlockTypeFree);
    std::int32_t carved = FindFreeBlock(10);
    EXPECT_EQ(carved, pos + 300 - 10);
    EXPECT_EQ(ReadBlockHeader(pos).Capacity, 300 - 10 - BlockHeaderSize);
}

TEST_F(BlockFileTest, InPlaceRewriteLongerThanTheBlockIsRefused) {
    CreateAndOpen();
    std::vector<std::uint8_t> record(50, 1);
    std::int32_t pos = 0;
    AllocWriteBlock(record.data(), pos, 20, BlockTypeBody);
    AllocWriteBlock(record.data(), pos, 20, BlockTypeBody);
    std::int32_t first = pos - BlockHeaderSize - 20;
    auto before = ReadAll(file_);
    EXPECT_THROW(WriteBlockAt(record.data(), first, 21, BlockTypeBody), FatalError);
    EXPECT_EQ(ReadAll(file_), before);
}

TEST_F(BlockFileTest, WriterAndReaderRoundTripAcrossBufferRefills) {
    CreateAndOpen();
    std::vector<std::uint8_t> data(1500);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    std::int32_t pos = 0;
    BlockWriter writer;
    writer.Init(pos, 1500, BlockTypeBody);
    const std::size_t pieces[] = {1, 510, 3, 700, 286};
    std::size_t at = 0;
    for (std::size_t n : pieces) {
        writer.Put(data.data() + at, n);
        at += n;
    }
    writer.Done();
    ASSERT_EQ(at, data.size());
    EXPECT_EQ(LoadBlock(pos), data);

    // Mixed reads: inside the buffer, across its end (refill), and direct reads above 512.
    BlockReader reader;
    reader.Init(pos);
    std::vector<std::uint8_t> back(1500);
    const std::size_t reads[] = {2, 509, 2, 600, 5, 382};
    at = 0;
    for (std::size_t n : reads) {
        EXPECT_FALSE(reader.AtEnd());
        reader.Get(back.data() + at, n);
        at += n;
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(back, data);
}

TEST_F(BlockFileTest, WriterFillsShortBlocksAndRefusesOverflow) {
    CreateAndOpen();
    std::int32_t size = DataFileSize();
    std::int32_t pos = 0;
    BlockWriter writer;
    writer.Init(pos, 2, BlockTypeQuirlSettings);
    std::uint8_t two[2] = {9, 9};
    writer.Put(two, 2);
    writer.Done();
    EXPECT_EQ(pos, size);
    EXPECT_EQ(DataFileSize(), size + BlockHeaderSize + 4);
    EXPECT_EQ(LoadBlock(pos), (std::vector<std::uint8_t>{9, 9}));

    BlockWriter over;
    std::int32_t pos2 = 0;
    over.Init(pos2, 10, BlockTypeBody);
    std::uint8_t eleven[11] = {};
    EXPECT_THROW(over.Put(eleven, 11), FatalError);
}

TEST_F(BlockFileTest, LargeWriterBlockAndTheCacheMatchTheFile) {
    CreateAndOpen();
    // A block much larger than what the writer holds at once, in pieces below, at and above it.
    std::vector<std::uint8_t> data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 5);
    std::int32_t pos = 0;
    BlockWriter writer;
    writer.Init(pos, 200000, BlockTypeBody);
    const std::size_t pieces[] = {1, 70000, 65536, 17};
    std::size_t at = 0;
    for (std::size_t n : pieces) {
        writer.Put(data.data() + at, n);
        at += n;
    }
    writer.Put(data.data() + at, data.size() - at);
    writer.Done();
    EXPECT_EQ(DataFileSize(), pos + BlockHeaderSize + 200000);
    auto raw = ReadAll(file_);
    ASSERT_EQ(raw.size(), static_cast<std::size_t>(pos) + BlockHeaderSize + 200000);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), raw.begin() + pos + BlockHeaderSize));
    EXPECT_EQ(BlockHeader::Decode(raw.data() + pos).Used, 200000);
    Data.CachePos = -1;
    EXPECT_EQ(LoadBlock(pos), data);

    // A freed block whose header is in the cache, taken whole by a writer: once Done has
    // returned, the cache shows what the file holds.
    std::vector<std::uint8_t> record(300, 7);
    std::int32_t freed = 0;
    AllocWriteBlock(record.data(), freed, 300, BlockTypeBody);
    FreeBlock(freed);
    FlushDataFile();
    EXPECT_EQ(ReadBlockHeader(freed).BlockType, BlockTypeFree);
    std::int32_t reused = 0;
    BlockWriter again;
    again.Init(reused, 250, BlockTypeWordList);
    ASSERT_EQ(reused, freed);
    again.Put(data.data(), 250);
    again.Done();
    BlockHeader cached = ReadBlockHeader(reused);
    raw = ReadAll(file_);
    BlockHeader onFile = BlockHeader::Decode(raw.data() + reused);
    EXPECT_EQ(cached.BlockType, BlockTypeWordList);
    EXPECT_EQ(onFile.BlockType, BlockTypeWordList);
    EXPECT_EQ(cached.Capacity, onFile.Capacity);
    EXPECT_EQ(cached.Used, 250);
    EXPECT_EQ(onFile.Used, 250);
}

TEST_F(BlockFileTest, ReaderPastTheEndOfTheFileIsFatalNotGarbage) {
    CreateAndOpen();
    std::vector<std::uint8_t> record(10, 3);
    std::int32_t pos = 0;
    AllocWriteBlock(record.data(), pos, 10, BlockTypeBody);
    BlockReader reader;
    reader.Init(pos);
    std::uint8_t out[600];
    reader.Get(out, 10);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_THROW(reader.Get(out, 20), FatalError);
    BlockReader direct;
    direct.Init(pos);
    EXPECT_THROW(direct.Get(out, 600), FatalError);
}

TEST_F(BlockFileTest, VersionTwoHeaderMovesToTheEnd) {
    CreateAndOpen();
    Data.Header.Version = 2;
    WriteHeaderBlock();
    CloseDataFile();
    std::int32_t sizeBefore = static_cast<std::int32_t>(ReadAll(file_).size());

    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Data.Header.Version, 3);
    EXPECT_EQ(Data.HeaderPos, sizeBefore);
    EXPECT_EQ(Data.Header.FreeHead, 4);
    EXPECT_EQ(ReadBlockHeader(4).BlockType, BlockTypeFree);
    auto bytes = ReadAll(file_);
    EXPECT_EQ(GetI32(bytes.data()), sizeBefore);
    HeaderBlock moved = HeaderBlock::Decode(bytes.data() + sizeBefore + BlockHeaderSize);
    EXPECT_EQ(moved.Version, 3);
    EXPECT_EQ(moved.SettingsPos, Data.Header.SettingsPos);
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Data.HeaderPos, sizeBefore);
}

TEST_F(BlockFileTest, ShortHeaderBlockFromAnOlderVersionReadsWithZeros) {
    CreateAndOpen();
    // A 17-byte header image (version 2, no projects, no later positions).
    std::uint8_t image[HeaderBlockSize];
    Data.Header.Version = 2;
    Data.Header.ProjectsPos = 0;
    Data.Header.ToDoPos = 1234;  // beyond the short image: must read back as 0
    Data.Header.Encode(image);
    std::int32_t pos = DataFileSize();
    WriteBlockAt(image, pos, 17, BlockTypeHeader);
    std::uint8_t first[4];
    PutI32(first, pos);
    ASSERT_TRUE(SeekFile(Data.File, 0));
    ASSERT_EQ(WriteFile(Data.File, first, 4), 4);
    AbandonDataFile();

    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Data.Header.Version, 3);
    EXPECT_EQ(Data.Header.ToDoPos, 0);
    EXPECT_NE(Data.Header.ProjectsPos, 0);   // the default table was stored
    EXPECT_EQ(Projects.ProjectNames[1], Text("General"));
}

TEST_F(BlockFileTest, MissingFileReportsNotFoundAfterTheRetry) {
    EXPECT_EQ(OpenDataFile(Path("none.dat")), DosFileNotFound);
    EXPECT_FALSE(Data.IsOpen);
}

TEST_F(BlockFileTest, FlushCommitsWithoutClosing) {
    CreateAndOpen();
    std::vector<std::uint8_t> record(30, 4);
    std::int32_t pos = 0;
    AllocWriteBlock(record.data(), pos, 30, BlockTypeBody);
    FlushDataFile();
    EXPECT_TRUE(Data.IsOpen);
    EXPECT_EQ(LoadBlock(pos), record);
}

}  // namespace
}  // namespace quirls::testing
