// The launcher list record: its bytes, reading it back, rewriting it, damaged counts, and the
// change dialog's rules on the entries.
#include "tools/launcherlist.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "tests/tools/tools_fixture.h"

namespace quirls {
namespace {

using testing::ToolsTest;

// The three entries differ in their directory: a full path, none, and "~".
const ProgramEntry ListFiles{"List files", "ls -la; read x", "/home/me/work", "LF"};
const ProgramEntry Editor{"Editor", "vi notes.txt", "", "ED"};
const ProgramEntry Mail{"Mail", "mutt", "~", "MA"};

// Name, program and directory are each a length byte and a fixed field of 30, 64 and 64
// characters, so they start at 0, 31 and 96. The keys are at 161 and 162, and six zero bytes bring
// the entry to 169.
TEST(ProgramEntry, IsStoredAsItsFieldsAndSixEmptyBytes) {
    std::uint8_t stored[StoredProgramSize];
    // Filled with a value other than 0, so a byte that EncodeProgramEntry failed to write would
    // differ from the expected zeros.
    std::fill(std::begin(stored), std::end(stored), 0xAA);
    EncodeProgramEntry(ListFiles, stored);
    std::vector<std::uint8_t> expected(StoredProgramSize, 0);
    // Puts the length at `at` and the characters after it; what is left of the field stays 0.
    auto put = [&](std::size_t at, const std::string& s) {
        expected[at] = static_cast<std::uint8_t>(s.size());
        std::copy(s.begin(), s.end(), expected.begin() + static_cast<long>(at) + 1);
    };
    put(0, "List files");
    put(31, "ls -la; read x");
    put(96, "/home/me/work");
    expected[161] = 'L';
    expected[162] = 'F';
    // All the bytes are compared, including the unused ends of the fields and the six at the end.
    EXPECT_EQ(std::vector<std::uint8_t>(stored, stored + StoredProgramSize), expected);
    EXPECT_EQ(DecodeProgramEntry(stored), ListFiles);

    // Unset keys are byte 0; texts longer than their field are cut to it.
    ProgramEntry longOne{Text(40, 'n'), Text(70, 'p'), Text(70, 'd'), ""};
    EncodeProgramEntry(longOne, stored);
    EXPECT_EQ(stored[0], 30);
    EXPECT_EQ(stored[31], 64);
    EXPECT_EQ(stored[96], 64);
    EXPECT_EQ(stored[161], 0);
    EXPECT_EQ(stored[162], 0);
    ProgramEntry back = DecodeProgramEntry(stored);
    EXPECT_EQ(back.Name, Text(30, 'n'));
    // Two zero bytes read back as empty keys, not as a text of two zero characters.
    EXPECT_EQ(back.Keys, Text());
}

class LauncherListTest : public ToolsTest {};

TEST_F(LauncherListTest, NoRecordIsAnEmptyList) {
    LauncherList list = LoadLauncherList();
    EXPECT_TRUE(list.Entries.empty());
    // Position 0 stands for a list that has no block in the file yet.
    EXPECT_EQ(list.Position, 0);
}

TEST_F(LauncherListTest, IsWrittenAsOneBlockOfType12AndReadBack) {
    LauncherList list;
    list.Entries = {ListFiles, Editor, Mail};
    WriteLauncherList(list);
    ASSERT_NE(Data.Header.LauncherPos, 0);
    // WriteLauncherList also updates the list it was given, so the caller knows the new block
    // without loading it again.
    EXPECT_EQ(list.Position, Data.Header.LauncherPos);
    BlockHeader h = ReadBlockHeader(Data.Header.LauncherPos);
    EXPECT_EQ(h.BlockType, BlockTypeLauncher);
    // Four bytes for the entry size and the count, then the entries: 4 + 3 * 169 = 511.
    EXPECT_EQ(h.Used, 4 + 3 * 169);
    std::vector<std::uint8_t> bytes = LoadBlock(Data.Header.LauncherPos);
    EXPECT_EQ(GetU16(bytes.data()), 169);
    EXPECT_EQ(GetU16(bytes.data() + 2), 3);
    // Offset 174 skips the 4 leading bytes, the first entry of 169 and the length byte of the
    // second name.
    EXPECT_EQ(bytes[4 + 169 + 1], 'E');   // the second entry's name

    // Through a close and an open, as the next start reads it.
    CloseDataFile();
    // The header is now read from the file, so this fails if the new LauncherPos was changed only
    // in memory.
    ASSERT_EQ(OpenDataFile(file), 0);
    EXPECT_EQ(LoadLauncherList().Entries, list.Entries);
}

TEST_F(LauncherListTest, ARewriteGoesToANewBlockAndFreesTheOldOneAfterIt) {
    LauncherList list;
    list.Entries = {ListFiles};
    WriteLauncherList(list);
    const std::int32_t first = Data.Header.LauncherPos;
    // Of the same size: had the old record been freed first, the new one would be written
    // over it.
    list.Entries = {Editor};
    // The new block is written while the old one is still in use, so the old list stays whole
    // until the new one is stored.
    WriteLauncherList(list);
    const std::int32_t second = Data.Header.LauncherPos;
    EXPECT_NE(second, first);
    EXPECT_EQ(Data.Header.FreeHead, first);
    // The old block can still be read at its position, but its type now marks it as free.
    EXPECT_EQ(ReadBlockHeader(first).BlockType, BlockTypeFree);
    EXPECT_EQ(LoadLauncherList().Entries, list.Entries);

    // The next rewrite takes the freed block again.
    list.Entries = {Mail};
    WriteLauncherList(list);
    // The freed block is taken because the new record has the same size and fits it. Rewrites of
    // an unchanged size therefore swap between two blocks: first, second, first.
    EXPECT_EQ(Data.Header.LauncherPos, first);
    EXPECT_EQ(Data.Header.FreeHead, second);

    // Emptied, the list is a record of no entries.
    list.Entries.clear();
    WriteLauncherList(list);
    // Only the entry size and the count remain. An emptied list still has a block, unlike a file
    // that never had a list.
    EXPECT_EQ(ReadBlockHeader(Data.Header.LauncherPos).Used, 4);
    EXPECT_TRUE(LoadLauncherList().Entries.empty());
}

// A record made by hand: entry size, count, and `stored` entries of `entrySize` bytes.
void PlantRecord(std::uint16_t entrySize, std::uint16_t count, const std::vector<ProgramEntry>& stored) {
    std::vector<std::uint8_t> bytes(4, 0);
    PutU16(bytes.data(), entrySize);
    PutU16(bytes.data() + 2, count);
    for (const ProgramEntry& e : stored) {
        std::uint8_t one[StoredProgramSize];
        EncodeProgramEntry(e, one);
        // A size under 169 cuts the encoded entry short: 161 ends it just before the keys.
        std::vector<std::uint8_t> entry(one, one + std::min<std::size_t>(entrySize, StoredProgramSize));
        // A larger size is filled up with 0x5A, 31 bytes of it for size 200. A reader that moved
        // on by 169 instead of the stored size would take this filler for the start of the second
        // entry.
        entry.resize(entrySize, 0x5A);
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    std::int32_t position = 0;
    AllocWriteBlock(bytes.data(), position, static_cast<std::int32_t>(bytes.size()), BlockTypeLauncher);
    Data.Header.LauncherPos = position;
    // Stores the header with the new position, so the planted record is the file's launcher list
    // as if the program had written it.
    WriteHeaderBlock();
}

// The stored count is only an upper limit. A count of 40 over two entries gives two, since the
// block ends after 4 + 2 * 169 = 342 bytes; with entry size 0 there are no entries to read,
// whatever the count says.
TEST_F(LauncherListTest, ReadingTakesNoMoreThanTheRecordHolds) {
    struct Case {
        const char* name;
        std::uint16_t entrySize, count;
        std::vector<ProgramEntry> stored;
        std::vector<ProgramEntry> expected;
    } cases[] = {
        {"as written", 169, 2, {ListFiles, Editor}, {ListFiles, Editor}},
        {"a count beyond the block", 169, 40, {ListFiles, Editor}, {ListFiles, Editor}},
        {"longer entries: the rest skipped", 200, 2, {ListFiles, Editor}, {ListFiles, Editor}},
        {"entries too short for the keys", 161, 1, {ListFiles}, {{"List files", "ls -la; read x", "/home/me/work", ""}}},
        {"entry size 0", 0, 3, {}, {}},
    };
    // Each case plants its own record and points LauncherPos at it, so the cases do not depend on
    // each other.
    for (const Case& c : cases) {
        PlantRecord(c.entrySize, c.count, c.stored);
        EXPECT_EQ(LoadLauncherList().Entries, c.expected) << c.name;
    }
}

TEST(ProgramEntryRules, KeysInCapitalsAndOneTrailingSeparatorOffTheDirectory) {
    struct Case {
        Text keys, dir, expectedKeys, expectedDir;
    } cases[] = {
        {"lf", "/tmp/work/", "LF", "/tmp/work"},
        {"Lf", "C:\\DOS\\", "LF", "C:\\DOS"},
        {"ab", "/tmp//", "AB", "/tmp/"},       // one separator only
        {"a", "~/", "A", "~"},
        {"", "/", "", "/"},                    // the root stays the root
        {"x", "", "X", ""},
        {"\x82q", "data", "\x82Q", "data"},    // ASCII letters only
    };
    for (const Case& c : cases) {
        // The entry takes the directory before the keys, while the table above lists the keys
        // first.
        ProgramEntry e{"n", "p", c.dir, c.keys};
        // Changes the entry in place; name and program are only there to fill it.
        TidyProgramEntry(e);
        EXPECT_EQ(e.Keys, c.expectedKeys) << c.keys.bytes();
        EXPECT_EQ(e.Directory, c.expectedDir) << c.dir.bytes();
    }
}

TEST(ProgramEntryRules, AnEntryNeedsNameProgramAndKeys) {
    EXPECT_TRUE(IsCompleteProgramEntry(ListFiles));
    // One key is enough; the entry does not need both.
    EXPECT_TRUE(IsCompleteProgramEntry({"n", "p", "", "K"}));   // the directory may be empty
    EXPECT_FALSE(IsCompleteProgramEntry({"", "p", "/", "KK"}));
    EXPECT_FALSE(IsCompleteProgramEntry({"n", "", "/", "KK"}));
    EXPECT_FALSE(IsCompleteProgramEntry({"n", "p", "/", ""}));
}

}  // namespace
}  // namespace quirls
