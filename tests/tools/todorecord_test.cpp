// The ToDo entry's bytes, the list record in the data file, the survival rule on loading,
// and what a damaged record or header does.
#include "tools/todorecord.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "platform/clock.h"
#include "tests/datafile/fixture.h"
#include "tests/notes/layoutcheck.h"
#include "tests/platform/filefaults.h"
#include "tests/tools/todo_fixture.h"

namespace quirls::testing {
namespace {

// An entry is 100 bytes: due stamp at 4, description length at 8 and its text from 9, priority at
// 82, who length at 83 and its text from 84, creation stamp at 87, attached serial at 92. The
// bytes not listed are reserved and written as zero.
TEST(ToDoEntryBytes, FieldsSitAtTheirOffsetsAndReservedBytesAreZero) {
    ToDoEntry e = ToDoItem("Call Bob", "JS", 0x5A6F4C20u, 'A', 1234);
    e.Created = 0x11223344u;
    std::uint8_t b[ToDoEntrySize];
    // Filling the buffer with a value other than zero exposes a reserved byte that Encode leaves
    // untouched.
    std::memset(b, 0xEE, sizeof b);
    e.Encode(b);
    std::uint8_t expected[ToDoEntrySize] = {};
    PutU32(expected + 4, 0x5A6F4C20u);
    expected[8] = 8;
    std::memcpy(expected + 9, "Call Bob", 8);
    expected[82] = 'A';
    expected[83] = 2;
    std::memcpy(expected + 84, "JS", 2);
    PutU32(expected + 87, 0x11223344u);
    PutU32(expected + 92, 1234);
    EXPECT_EQ(0, std::memcmp(b, expected, ToDoEntrySize));
    // Decoding must give back an equal entry, so a field that is written but not read back shows
    // here.
    EXPECT_EQ(ToDoEntry::Decode(b), e);
}

TEST(ToDoEntryBytes, OverlongTextsAreCutToTheirFields) {
    ToDoEntry e = ToDoItem("", "ABCDE");
    e.Description = Text(90, 'x');
    std::uint8_t b[ToDoEntrySize];
    e.Encode(b);
    // The text starts at 9, and 9 + 73 = 82 is where the priority stands, so one more character
    // would overwrite it. For who, 84 + 3 = 87 is the creation stamp.
    EXPECT_EQ(b[8], 73);
    EXPECT_EQ(b[82], 0) << "the description must not run into the priority";
    EXPECT_EQ(b[83], 3);
    ToDoEntry back = ToDoEntry::Decode(b);
    EXPECT_EQ(back.Description, Text(73, 'x'));
    EXPECT_EQ(back.Who, "ABC");
    // A damaged length byte reads no further than its own field.
    b[8] = 200;
    b[83] = 9;
    back = ToDoEntry::Decode(b);
    // 200 is taken as 73 and 9 as 3. Trusting the stored lengths would pull the following fields
    // into the text, or run past the end of the entry.
    EXPECT_EQ(back.Description.size(), 73u);
    EXPECT_EQ(back.Who.size(), 3u);
}

class ToDoRecordTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file = Path("QUIRLS.DAT");
        CreateDataFile(file);
        ASSERT_EQ(OpenDataFile(file), 0);
    }
    // A type-10 block holding `data`, named by ToDoPos.
    void PlantRecord(const std::vector<std::uint8_t>& data, std::uint8_t type = BlockTypeToDo) {
        std::int32_t position = 0;
        AllocWriteBlock(data.data(), position, static_cast<std::int32_t>(data.size()), type);
        Data.Header.ToDoPos = position;
        WriteHeaderBlock();
    }
    std::string file;
};

TEST_F(ToDoRecordTest, SavedListReadsBackAfterReopeningAndTheBlockHasTheLayout) {
    std::vector<ToDoEntry> list = {ToDoItem("first", "AB", At(2026, 4, 1, 12, 30), '1', 7), ToDoItem("second")};
    SaveToDoList(list);
    // Closing and reopening makes the list come from the file and not from what is still in
    // memory.
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file), 0);
    const std::int32_t pos = Data.Header.ToDoPos;
    ASSERT_NE(pos, 0);
    BlockHeader h = ReadBlockHeader(pos);
    EXPECT_EQ(h.BlockType, BlockTypeToDo);
    // A record is a layout byte and a two-byte count followed by 100 bytes per entry, so two
    // entries use 203 bytes.
    EXPECT_EQ(h.Used, 3 + 2 * 100);
    std::vector<std::uint8_t> data = LoadBlock(pos);
    EXPECT_EQ(data[0], 2);
    EXPECT_EQ(GetU16(data.data() + 1), 2);
    EXPECT_EQ(LoadToDoList(), list);
}

TEST_F(ToDoRecordTest, EachSaveWritesANewBlockAndFreesTheOldOne) {
    SaveToDoList({ToDoItem("one")});
    const std::int32_t first = Data.Header.ToDoPos;
    SaveToDoList({ToDoItem("one"), ToDoItem("two")});
    const std::int32_t second = Data.Header.ToDoPos;
    // The new block is written while the old one is still in use, so the two can't share a place.
    // This is what lets an interrupted save fall back on the old list.
    EXPECT_NE(first, second);
    // The old block becomes the head of the free chain, which shows that it was released and not
    // just forgotten.
    EXPECT_EQ(Data.Header.FreeHead, first);
    EXPECT_EQ(ReadBlockHeader(first).BlockType, BlockTypeFree);
    EXPECT_EQ(ReadBlockHeader(second).BlockType, BlockTypeToDo);
    // The empty list is a record of its own (three bytes), not a missing one.
    SaveToDoList({});
    EXPECT_EQ(ReadBlockHeader(Data.Header.ToDoPos).Used, 3);
    EXPECT_TRUE(LoadToDoList().empty());
}

TEST_F(ToDoRecordTest, NoRecordIsAnEmptyList) {
    // Position 0 in the header stands for no record.
    EXPECT_EQ(Data.Header.ToDoPos, 0);
    EXPECT_TRUE(LoadToDoList().empty());
}

TEST_F(ToDoRecordTest, LayoutsZeroToTwoAreReadAndThreeIsFatal) {
    for (std::uint8_t version : {0, 1, 2, 3}) {
        std::vector<std::uint8_t> data = EncodeToDoRecord({ToDoItem("kept")});
        // Only the layout byte changes, so the entries stay well formed and the outcome depends on
        // the version alone.
        data[0] = version;
        PlantRecord(data);
        if (version <= 2) {
            ASSERT_EQ(LoadToDoList().size(), 1u) << int(version);
        } else {
            try {
                LoadToDoList();
                // ADD_FAILURE records the failure if LoadToDoList returns normally; matching the
                // message then tells this fatal error from others.
                ADD_FAILURE() << "layout 3 was accepted";
            } catch (const FatalError& e) {
                EXPECT_STREQ(e.what(), "V.Bad");
            }
        }
    }
}

TEST_F(ToDoRecordTest, OnlyEntriesWithATextOrADueDateSurviveAndArePackedInOrder) {
    // Blank entries are planted first, in the middle and last, so packing has to close gaps in
    // each of those places.
    ToDoEntry blank = ToDoItem("");
    blank.Priority = 'Z';          // a priority or a creation date alone keeps nothing
    blank.AttachedQuirl = 5;
    // The year is stored as years since 1980 in the top seven bits; 2050 gives 70, and 64 or more
    // sets bit 31. Read as a signed number the stamp is negative, so a test for "greater than 0"
    // would drop this entry.
    ToDoEntry late = ToDoItem("", "", At(2050, 1, 1));   // a stamp with the top bit set
    PlantRecord(EncodeToDoRecord({blank, ToDoItem("a"), blank, ToDoItem("", "who"), late, blank}));
    std::vector<ToDoEntry> loaded = LoadToDoList();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Description, "a");
    // A who with no description is text enough to keep an entry.
    EXPECT_EQ(loaded[1].Who, "who");
    EXPECT_EQ(loaded[2].Due, At(2050, 1, 1));
}

TEST_F(ToDoRecordTest, ACountBeyondTheBlockOrTheLimitReadsOnlyWhatIsThere) {
    std::vector<std::uint8_t> data = EncodeToDoRecord({ToDoItem("a"), ToDoItem("b")});
    // The count claims 65535 entries while the block has bytes for two, so the block's length must
    // bound the reading.
    PutU16(data.data() + 1, 0xFFFF);
    PlantRecord(data);
    EXPECT_EQ(LoadToDoList().size(), 2u);

    std::vector<ToDoEntry> many(MaxToDoEntries, ToDoItem("x"));
    data = EncodeToDoRecord(many);
    // Here the five extra entries really are in the block, so its length doesn't stop the reading
    // and only the limit can. With 200 as the limit the first extra one starts at 3 + 200 * 100 =
    // 20003.
    data.resize(data.size() + 5 * ToDoEntrySize);
    for (int i = 0; i < 5; ++i) ToDoItem("extra").Encode(data.data() + 3 + (MaxToDoEntries + i) * ToDoEntrySize);
    PutU16(data.data() + 1, MaxToDoEntries + 5);
    PlantRecord(data);
    EXPECT_EQ(LoadToDoList().size(), MaxToDoEntries);
}

TEST_F(ToDoRecordTest, AHeaderNamingAnotherOwnersBlockIsNotReadNorFreed) {
    const std::int32_t settings = Data.Header.SettingsPos;
    // The header now names the settings block, a valid block with the wrong type.
    Data.Header.ToDoPos = settings;
    WriteHeaderBlock();
    bool foreign = false;
    EXPECT_TRUE(LoadToDoList(foreign).empty());
    EXPECT_TRUE(foreign);
    ASSERT_EQ(Warnings(), std::vector<std::string>{"File corrupted: TDPOS"});
    SaveToDoList({ToDoItem("new")}, foreign);
    // A freed block would read as BlockTypeFree here.
    EXPECT_EQ(ReadBlockHeader(settings).BlockType, BlockTypeSettings);
    EXPECT_EQ(LoadToDoList().size(), 1u);
}

// The save is run once to count its writes, then once more for each write with that one failing.
// After each failure the bytes on disk are checked as after a crash and the list is loaded again.
TEST_F(ToDoRecordTest, AWriteThatFailsAnywhereInASaveLeavesTheOldListOrTheNew) {
    const std::vector<ToDoEntry> before = {ToDoItem("old one"), ToDoItem("old two")};
    SaveToDoList(before);
    // A freed block larger than the new record, so that the save splits it: the free
    // chain's writes are among those that may fail.
    std::vector<std::uint8_t> filler(2000, 0);
    std::int32_t spare = 0;
    AllocWriteBlock(filler.data(), spare, static_cast<std::int32_t>(filler.size()), BlockTypeBody);
    FreeBlock(spare);
    // The flush comes before the bytes are read, so `start` holds the saved list and the freed
    // block.
    FlushDataFile();
    AbandonDataFile();
    const std::vector<std::uint8_t> start = ReadAll(file);
    const std::vector<ToDoEntry> after = {ToDoItem("new one", "AB", At(2026, 5, 1, 8, 0), 'A', 3)};

    // Every run must begin from identical bytes, or the write numbers counted once would not fit
    // the later runs. The ASSERT inside leaves only the lambda and not the test.
    auto restore = [&] {
        AbandonDataFile();
        WriteAll(file, start);
        ASSERT_EQ(OpenDataFile(file), 0);
    };
    int writes = 0;
    restore();
    {
        FileFaults counted("QUIRLS.DAT");
        // The file was opened by restore before the fault object existed, so its descriptor has to
        // be handed over.
        counted.Adopt(Data.File.fd, file);
        SaveToDoList(after);
        writes = counted.writes;
    }
    // With a single write there would be no state between old and new to test, and with none the
    // loops below would pass without running.
    ASSERT_GT(writes, 1);
    for (int error : {ENOSPC, EIO}) {
        for (std::size_t torn : {std::size_t{0}, std::size_t{9}}) {
            // `passing` is how many writes succeed before the failure. With 4 writes it runs from
            // 0 to 3, so the first to the fourth fail in turn.
            for (int passing = 0; passing < writes; ++passing) {
                SCOPED_TRACE("write " + std::to_string(passing + 1) + " of " + std::to_string(writes) + " fails, errno " +
                             std::to_string(error) + ", torn " + std::to_string(torn));
                restore();
                {
                    FileFaults faults("QUIRLS.DAT");
                    faults.Adopt(Data.File.fd, file);
                    faults.FailWrites(error, passing, torn);
                    EXPECT_THROW(SaveToDoList(after), FatalError);
                }
                // What is in memory belongs to the broken save, so it is dropped and the judgement
                // rests on the file alone.
                AbandonDataFile();
                const LayoutReport report = CheckLayout(ReadAll(file), /*afterCrash=*/true);
                std::string problems;
                for (const std::string& p : report.problems) problems += p + "\n";
                // Comparing the joined text with an empty one makes a failure print all the
                // problems found.
                EXPECT_EQ(problems, "");
                ASSERT_EQ(OpenDataFile(file), 0);
                const std::vector<ToDoEntry> loaded = LoadToDoList();
                // Which of the two lists survives depends on which write failed; a mixture or an
                // empty list is wrong at any point.
                EXPECT_TRUE(loaded == before || loaded == after) << loaded.size();
            }
        }
    }
}

}  // namespace
}  // namespace quirls::testing
