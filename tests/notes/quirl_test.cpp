// Quirl records, settings and bodies in a real data file.
#include "tests/notes/notes_fixture.h"

#include "notes/wordindex.h"

namespace quirls::testing {
namespace {

using QuirlStorage = NotesTest;

TEST(QuirlRecordBytes, RoundTripInTheStoredOrder) {
    QuirlRecord r{0x01020304, 100, 200, 300, 0, 77, 1, 5};
    auto b = r.Encode();
    EXPECT_EQ(b[0], 0x04);
    EXPECT_EQ(b[3], 0x01);
    EXPECT_EQ(b[20], 77);
    EXPECT_EQ(b[24], 1);
    EXPECT_EQ(b[25], 5);
    QuirlRecord back = QuirlRecord::Decode(b);
    EXPECT_EQ(back.NextQuirl, r.NextQuirl);
    EXPECT_EQ(back.QuirlSettingsPos, 300);
    EXPECT_EQ(back.Serial, 77);

    QuirlSettings s;
    s.Created = 0x11223344;
    s.Activate = 0x55667788;
    s.Duration = 0x0102;
    s.Priority = 9;
    s.Flags = ProtectedFlag | EncryptedFlag;
    s.Project = 20;
    auto sb = s.Encode();
    EXPECT_EQ(sb[0], 0x44);
    EXPECT_EQ(sb[8], 0x88);
    EXPECT_EQ(sb[12], 0x02);
    EXPECT_EQ(sb[15], 3);
    EXPECT_EQ(sb[18], 20);
    QuirlSettings t;
    t.DecodeFields(sb);
    EXPECT_EQ(t.Encode(), sb);
}

TEST(QuirlBody, LineBytesAndTheScramble) {
    const Text longLine(255, 'x');
    auto bytes = EncodeBody(std::vector<Text>{longLine, Text(), "abc"}, false);
    ASSERT_EQ(bytes.size(), 1u + 255 + 1 + 4);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[256], 0);
    EXPECT_EQ(bytes[257], 3);
    EXPECT_EQ(bytes[258], 'a');

    auto scrambled = EncodeBody(std::vector<Text>{"abc"}, true);
    ASSERT_EQ(scrambled.size(), 4u);
    EXPECT_EQ(scrambled[0], 3);   // the length byte is never scrambled
    EXPECT_EQ(scrambled[1], 'a' ^ ScrambleMask);
    EXPECT_EQ(scrambled[3], 'c' ^ ScrambleMask);
    EXPECT_EQ(DecodeBody(scrambled, true), std::vector<Text>{"abc"});

    // A length byte running past the end keeps what is there.
    EXPECT_EQ(DecodeBody(std::vector<std::uint8_t>{5, 'h', 'i'}, false), std::vector<Text>{"hi"});
}

TEST_F(QuirlStorage, SerialsCountUpAndAreNeverReused) {
    std::int32_t a = SaveNew(Lines({"first"}));
    std::int32_t b = SaveNew(Lines({"second"}));
    EXPECT_EQ(ReadQuirlRecord(a).Serial, 1);
    EXPECT_EQ(ReadQuirlRecord(b).Serial, 2);
    DeleteQuirl(b);
    std::int32_t c = SaveNew(Lines({"third"}));
    EXPECT_EQ(ReadQuirlRecord(c).Serial, 3);
    EXPECT_EQ(Settings.NextSerial, 4);
}

// The counters reach the file with the commit that changes them: a program killed after it
// (no close) leaves the next start a NextSerial that no quirl has had, deleted ones included.
TEST_F(QuirlStorage, CountersReachTheFileWithEveryCommit) {
    SaveNew(Lines({"one"}));
    SaveNew(Lines({"two"}));
    const std::int32_t three = SaveNew(Lines({"three"}));
    DeleteQuirl(three);   // the newest: no quirl left holds serial 3
    FlushDataFile();
    AbandonDataFile();    // killed
    ASSERT_EQ(OpenDataFile(file), 0);
    EXPECT_EQ(Settings.NextSerial, 4);
    EXPECT_EQ(Settings.QuirlCount, 2);
    EXPECT_EQ(ReadQuirlRecord(SaveNew(Lines({"four"}))).Serial, 4);
}

// A NextSerial behind the newest quirl (a stop before the counter reached the file, as files
// of older versions were left) is raised above it at the start and before every save.
TEST_F(QuirlStorage, NextSerialIsRaisedAboveTheNewestQuirl) {
    for (const char* text : {"a", "b", "c", "d", "e"}) SaveNew(Lines({text}));
    Settings.NextSerial = 2;
    FlushDataFile();
    AbandonDataFile();
    ASSERT_EQ(OpenDataFile(file), 0);
    EXPECT_EQ(Settings.NextSerial, 2);
    RaiseNextSerial();
    EXPECT_EQ(Settings.NextSerial, 6);
    Settings.NextSerial = 3;
    EXPECT_EQ(ReadQuirlRecord(SaveNew(Lines({"f"}))).Serial, 6);
    EXPECT_EQ(Settings.NextSerial, 7);
}

// A counter at the largest number it holds is a damaged file: the save or delete that would
// carry it further stops with the fatal message before anything is written.
TEST_F(QuirlStorage, CountersAtTheirLimitAreFatalWithNothingWritten) {
    const std::int32_t first = SaveNew(Lines({"kept"}));
    const struct {
        const char* name;
        std::int32_t nextSerial, quirlCount;
        bool del;
        const char* fatal;
    } cases[] = {
        {"NextSerial at 2^31-1, a save", 2147483647, 1, false, "File corrupted: SERIAL"},
        {"QuirlCount at 2^31-1, a save", 2, 2147483647, false, "File corrupted: COUNT"},
        {"QuirlCount at -2^31, a delete", 2, -2147483647 - 1, true, "File corrupted: COUNT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGroup();
        Settings.NextSerial = c.nextSerial;
        Settings.QuirlCount = c.quirlCount;
        FlushDataFile();
        AbandonDataFile();
        const std::vector<std::uint8_t> before = ReadAll(file);
        ASSERT_EQ(OpenDataFile(file), 0);
        std::string fatal;
        try {
            if (c.del) {
                TheGroup().AddMember(first);
                TheGroup().GoToMember(1);
                DeleteQuirlCommand();
            } else {
                SaveNew(Lines({"one more"}));
            }
        } catch (const FatalError& e) {
            fatal = e.what();
        }
        EXPECT_EQ(fatal, c.fatal);
        AbandonDataFile();
        EXPECT_EQ(ReadAll(file), before);
        ASSERT_EQ(OpenDataFile(file), 0);
    }
}

TEST_F(QuirlStorage, NewestFirstAndDeleteRelinks) {
    std::int32_t a = SaveNew(Lines({"A"}));
    std::int32_t b = SaveNew(Lines({"B"}));
    std::int32_t c = SaveNew(Lines({"C"}));
    EXPECT_EQ(ListOrder(), (std::vector<std::int32_t>{c, b, a}));
    EXPECT_EQ(Settings.QuirlCount, 3);
    EXPECT_EQ(FindPredecessor(c), 0);
    EXPECT_EQ(FindPredecessor(a), b);

    QuirlRecord rb = ReadQuirlRecord(b);
    DeleteQuirl(b);
    FlushDataFile();   // the commit frees what the delete let go of
    EXPECT_EQ(ListOrder(), (std::vector<std::int32_t>{c, a}));
    EXPECT_EQ(ReadQuirlRecord(c).NextQuirl, a);
    EXPECT_EQ(Settings.QuirlCount, 2);
    // Every block of the quirl went to the free chain: each lies inside a free block on it
    // (neighbours in the file are joined into one).
    std::vector<std::pair<std::int32_t, std::int32_t>> chain;   // position, end
    for (std::int32_t p = Data.Header.FreeHead; p != 0 && chain.size() < 20;) {
        chain.emplace_back(p, p + BlockHeaderSize + ReadBlockHeader(p).Capacity);
        std::uint8_t link[4];
        ReadBlock(p, link, sizeof link);
        p = static_cast<std::int32_t>(link[0] | link[1] << 8 | link[2] << 16 | link[3] << 24);
    }
    for (std::int32_t p : {b, rb.BodyPos, rb.IndexPos, rb.QuirlSettingsPos}) {
        bool covered = std::any_of(chain.begin(), chain.end(), [&](auto f) { return p >= f.first && p < f.second; });
        EXPECT_TRUE(covered) << p;
    }

    DeleteQuirl(c);
    EXPECT_EQ(Data.Header.FirstQuirl, a);
}

// Deleting finds the record before a quirl through the list map that a walk laid and every
// save and delete keeps; the list must come out as a plain walk would leave it, whatever
// the order of the deletes and whatever was saved in between.
TEST_F(QuirlStorage, DeletesThroughTheListMapRelinkAsAWalkWould) {
    enum Step { DeleteHeadFirst, DeleteOldestFirst, DeleteEveryThird, SaveBetweenDeletes };
    for (Step step : {DeleteHeadFirst, DeleteOldestFirst, DeleteEveryThird, SaveBetweenDeletes}) {
        SCOPED_TRACE(step);
        while (Data.Header.FirstQuirl != 0) DeleteQuirl(Data.Header.FirstQuirl);
        for (int i = 0; i < 30; ++i) SaveNew({Text("quirl ") + NumberToText(i)});
        AllFinder all;
        RunFind(all);   // the walk that lays the map
        ResetGroup();
        std::vector<std::int32_t> model = ListOrder();
        ASSERT_EQ(model.size(), 30u);
        std::vector<std::int32_t> doomed;
        for (std::size_t k = 0; k < model.size(); ++k)
            if (step != DeleteEveryThird || k % 3 == 1) doomed.push_back(model[k]);
        if (step == DeleteOldestFirst) std::reverse(doomed.begin(), doomed.end());
        int n = 0;
        for (std::int32_t victim : doomed) {
            std::int32_t expected = 0;
            for (std::size_t k = 1; k < model.size(); ++k)
                if (model[k] == victim) expected = model[k - 1];
            EXPECT_EQ(FindPredecessor(victim), expected);
            DeleteQuirl(victim);
            model.erase(std::find(model.begin(), model.end(), victim));
            if (step == SaveBetweenDeletes && ++n % 4 == 0) {
                model.insert(model.begin(), SaveNew({Text("saved between ") + NumberToText(n)}));
                // One saved after the walk, deleted again at once.
                if (n % 8 == 0) {
                    DeleteQuirl(model.front());
                    model.erase(model.begin());
                }
            }
            ASSERT_EQ(ListOrder(), model);
        }
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(QuirlStorage, BodyBlocksHoldTheLinesAsStored) {
    const Text longLine(255, 'y');
    std::int32_t q = SaveNew({longLine, Text(), "end"});
    QuirlRecord r = ReadQuirlRecord(q);
    std::vector<std::uint8_t> body = BlockData(r.BodyPos);
    ASSERT_EQ(body.size(), 256u + 1 + 4);
    EXPECT_EQ(body[0], 255);
    EXPECT_EQ(body[1], 'y');
    EXPECT_EQ(body[256], 0);

    // An empty body: Used 0 in a block of capacity 4.
    editor.SetText({});
    CurrentQuirlSettings.Init();
    std::int32_t empty = SaveBody(editor);
    BlockHeader h = ReadBlockHeader(empty);
    EXPECT_EQ(h.Used, 0);
    EXPECT_EQ(h.Capacity, 4);
    EXPECT_TRUE(LoadBody(empty, editor));
    EXPECT_EQ(editor.LineCount(), 0u);
}

TEST_F(QuirlStorage, EncryptedBodyIsScrambledOnDiskAndLoadsBack) {
    CurrentQuirlSettings.Flags = EncryptedFlag;
    editor.SetText(Lines({"abc"}));
    std::int32_t q = SaveNewQuirl();
    QuirlRecord r = ReadQuirlRecord(q);
    EXPECT_EQ(BlockData(r.BodyPos), (std::vector<std::uint8_t>{3, 'a' ^ ScrambleMask, 'b' ^ ScrambleMask, 'c' ^ ScrambleMask}));
    editor.SetText({});
    std::int32_t serial = 0;
    ASSERT_TRUE(LoadQuirl(q, serial));
    EXPECT_EQ(editor.lines, Lines({"abc"}));
    EXPECT_FALSE(editor.IsChanged());
    EXPECT_TRUE(CurrentQuirlSettings.IsEncrypted());
}

TEST_F(QuirlStorage, EncryptDefaultStartsNewQuirlsEncrypted) {
    Settings.EncryptDefault = 1;
    CurrentQuirlSettings.Init();
    EXPECT_TRUE(CurrentQuirlSettings.IsEncrypted());
    EXPECT_EQ(CurrentQuirlSettings.Created, Stamp(2026, 3, 15, 10, 30));
    EXPECT_TRUE(CurrentQuirlSettings.dirty);
}

TEST_F(QuirlStorage, LoadSetsSettingsSerialAndReadOnly) {
    CurrentQuirlSettings.Flags = ProtectedFlag;
    CurrentQuirlSettings.Activate = Stamp(2026, 4, 1, 9, 0);
    CurrentQuirlSettings.Project = 1;
    editor.SetText(Lines({"kept", "safe"}));
    std::int32_t q = SaveNewQuirl();
    QuirlRecord r = ReadQuirlRecord(q);
    EXPECT_EQ(r.HasReminder, 1);
    EXPECT_EQ(r.Project, 1);

    CurrentQuirlSettings.Init();
    editor.SetText({});
    std::int32_t serial = 0;
    ASSERT_TRUE(LoadQuirl(q, serial));
    EXPECT_EQ(serial, 1);
    EXPECT_TRUE(editor.readOnly);
    EXPECT_EQ(CurrentQuirlSettings.Activate, Stamp(2026, 4, 1, 9, 0));
    EXPECT_EQ(CurrentQuirlSettings.position, r.QuirlSettingsPos);
    EXPECT_FALSE(CurrentQuirlSettings.dirty);
}

TEST_F(QuirlStorage, LoadFailsWhenMemoryRunsShort) {
    editor.SetText(Lines({"1", "2", "3", "4"}));
    std::int32_t q = SaveNewQuirl();
    editor.lineLimit = 2;
    std::int32_t serial = 0;
    EXPECT_FALSE(LoadQuirl(q, serial));
    EXPECT_EQ(editor.LineCount(), 0u);
}

TEST_F(QuirlStorage, UpdateRewritesOnlyWhatChanged) {
    std::int32_t q = SaveNew(Lines({"some words here"}));
    std::int32_t serial = 0;
    ASSERT_TRUE(LoadQuirl(q, serial));
    const QuirlRecord before = ReadQuirlRecord(q);

    // Unchanged text: a new settings block, the old one freed, body and word list kept.
    SetClock(2026, 3, 16, 8, 0);
    UpdateQuirl(q);
    FlushDataFile();
    QuirlRecord after = ReadQuirlRecord(q);
    EXPECT_EQ(after.BodyPos, before.BodyPos);
    EXPECT_EQ(after.IndexPos, before.IndexPos);
    EXPECT_NE(after.QuirlSettingsPos, before.QuirlSettingsPos);
    EXPECT_EQ(Data.Header.FreeHead, before.QuirlSettingsPos);
    EXPECT_EQ(after.NextQuirl, before.NextQuirl);
    EXPECT_EQ(after.Serial, before.Serial);
    EXPECT_EQ(CurrentQuirlSettings.Modified, Stamp(2026, 3, 16, 8, 0));

    // Changed text: a new body and word list, the old ones freed.
    editor.SetText(Lines({"other words"}));
    UpdateQuirl(q);
    FlushDataFile();
    QuirlRecord changed = ReadQuirlRecord(q);
    EXPECT_NE(changed.BodyPos, after.BodyPos);
    EXPECT_NE(changed.IndexPos, after.IndexPos);
    WordList list;
    LoadWordList(changed.IndexPos, list);
    EXPECT_EQ(list.WordCount, 2);
    EXPECT_EQ(ReadBlockHeader(after.BodyPos).BlockType, BlockTypeFree);
    EXPECT_EQ(ReadBlockHeader(after.IndexPos).BlockType, BlockTypeFree);

    // Unindexed: the word list is freed and IndexPos is 0, even with the text unchanged.
    CurrentQuirlSettings.Unindexed = 1;
    UpdateQuirl(q);
    FlushDataFile();
    QuirlRecord unindexed = ReadQuirlRecord(q);
    EXPECT_EQ(unindexed.IndexPos, 0);
    EXPECT_EQ(ReadBlockHeader(changed.IndexPos).BlockType, BlockTypeFree);
}

TEST_F(QuirlStorage, HasReminderFollowsActivate) {
    for (PackedDateTime activate : {PackedDateTime{0}, Stamp(2027, 1, 1, 0, 0)}) {
        CurrentQuirlSettings.Init();
        CurrentQuirlSettings.Activate = activate;
        editor.SetText(Lines({"r"}));
        std::int32_t q = SaveNewQuirl();
        EXPECT_EQ(ReadQuirlRecord(q).HasReminder, activate != 0 ? 1 : 0);
        CurrentQuirlSettings.Activate = 0;
        UpdateQuirl(q);
        EXPECT_EQ(ReadQuirlRecord(q).HasReminder, 0);
    }
}

TEST_F(QuirlStorage, DamagedListsAreFatalNotHangs) {
    std::int32_t a = SaveNew(Lines({"A"}));
    std::int32_t b = SaveNew(Lines({"B"}));
    // Not in the list at all.
    std::int32_t stray = ReadQuirlRecord(a).BodyPos;
    EXPECT_THROW(
        {
            try { FindPredecessor(stray); } catch (const FatalError& e) { EXPECT_STREQ(e.what(), "PRECPH"); throw; }
        },
        FatalError);
    // A list that loops back on itself.
    QuirlRecord ra = ReadQuirlRecord(a);
    ra.NextQuirl = b;
    auto bytes = ra.Encode();
    WriteBlockAt(bytes.data(), a, QuirlRecord::Size, BlockTypeQuirl);
    try {
        FindPredecessor(stray);
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "File corrupted: QLOOP");
    }
}

}  // namespace
}  // namespace quirls::testing

#include "tests/notes/layoutcheck.h"

namespace quirls::testing {
namespace {

std::string Problems(const LayoutReport& r) {
    std::string out;
    for (const std::string& p : r.problems) out += p + "\n";
    return out;
}

TEST_F(QuirlStorage, FilesWrittenHereHoldASoundLayout) {
    SaveNew(Lines({"Alpha beta", "gamma"}));
    CurrentQuirlSettings.Flags = EncryptedFlag;
    std::int32_t secret = SaveNew({Text("secret words"), Text::FromBytes("caf\x82 ok")});
    std::int32_t edited = SaveNew(Lines({"to be edited"}));
    std::int32_t serial = 0;
    LoadQuirl(edited, serial);
    editor.SetText(Lines({"edited now"}));
    CurrentQuirlSettings.Activate = Stamp(2026, 9, 1, 8, 0);
    UpdateQuirl(edited);
    DeleteQuirl(secret);
    CloseDataFile();
    std::vector<std::uint8_t> bytes = ReadAll(file);
    LayoutReport report = CheckLayout(bytes);
    EXPECT_EQ(Problems(report), "");
    EXPECT_EQ(report.quirls, 2);
    EXPECT_GT(report.freeBlocks, 0);   // what was freed, neighbours joined

    // The check itself sees a word list that no longer fits its text.
    ASSERT_EQ(OpenDataFile(file), 0);
    QuirlRecord first = ReadQuirlRecord(Data.Header.FirstQuirl);
    AbandonDataFile();
    bytes[static_cast<std::size_t>(first.IndexPos) + 17 + 2] ^= 1;
    EXPECT_NE(Problems(CheckLayout(bytes)).find("word list differs"), std::string::npos);
}

// A map laid over another file (or one the list no longer matches) is never taken on its
// word: the record it names is looked at first, and the list walked when it is not the one.
TEST_F(QuirlStorage, AMapOfAnotherFileIsNotTakenOnItsWord) {
    for (int i = 0; i < 12; ++i) SaveNew({Text(std::string(static_cast<std::size_t>(5 + i * 7), 'a').c_str())});
    AllFinder all;
    RunFind(all);
    ResetGroup();
    const std::string other = Path("OTHER.DAT");
    AbandonDataFile();
    CreateDataFile(other);
    ASSERT_EQ(OpenDataFile(other), 0);
    ResetGroup();
    // Quirls of other sizes: the same positions now lie inside blocks, or are other quirls.
    for (int i = 0; i < 12; ++i) SaveNew({Text(std::string(static_cast<std::size_t>(80 - i * 5), 'b').c_str())});
    std::vector<std::int32_t> model = ListOrder();
    for (std::size_t k : {5u, 1u, 9u, 0u}) {
        const std::int32_t victim = model[k];
        EXPECT_EQ(FindPredecessor(victim), k == 0 ? 0 : model[k - 1]);
        DeleteQuirl(victim);
        model.erase(model.begin() + static_cast<long>(k));
        ASSERT_EQ(ListOrder(), model);
    }
    CloseDataFile();
    EXPECT_EQ(Problems(CheckLayout(ReadAll(other))), "");
    ASSERT_EQ(OpenDataFile(file), 0);
}

TEST_F(QuirlStorage, SavesAfterDeletingTwoThousandQuirlsGiveNoChainWarning) {
    // The free chain after "Delete all" is long but sound: saving a 2 KB quirl and updating
    // others search it without "File problem: ESLOOP".
    for (int i = 0; i < 2000; ++i) {
        editor.SetText({Text("quirl number ") + NumberToText(i), Text(std::string(static_cast<std::size_t>(i % 90), 'w').c_str())});
        SaveNewQuirl();
    }
    while (Data.Header.FirstQuirl != 0) DeleteQuirl(Data.Header.FirstQuirl);
    Warnings().clear();
    std::vector<Text> big;
    for (int i = 0; i < 40; ++i) big.push_back(Text(std::string(50, 'b').c_str()));
    editor.SetText(big);
    std::int32_t saved = SaveNewQuirl();
    for (int i = 0; i < 20; ++i) {
        std::int32_t serial = 0;
        LoadQuirl(saved, serial);
        editor.SetText({Text("edited ") + NumberToText(i)});
        UpdateQuirl(saved);
    }
    EXPECT_TRUE(Warnings().empty());
    CloseDataFile();
    EXPECT_EQ(Problems(CheckLayout(ReadAll(file))), "");
}

TEST(SamplesFile, HoldsASoundLayout) {
    const char* build = std::getenv("QUIRLS_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    std::vector<std::uint8_t> bytes = ReadAll(std::string(build) + "/shell/SAMPLES.DAT");
    ASSERT_FALSE(bytes.empty()) << "SAMPLES.DAT is built with the program";
    LayoutReport report = CheckLayout(bytes);
    EXPECT_EQ(Problems(report), "");
    EXPECT_GE(report.quirls, 3);
}

}  // namespace
}  // namespace quirls::testing
