// Reading the quirl list ahead of the first search, a slice at a time: what it keeps finds
// what a walk of the file finds, and whatever is amiss or changes under it ends it quietly,
// leaving the search to read and report as it would have.
#include "tests/notes/notes_fixture.h"

#include <functional>

#include "notes/listahead.h"
#include "notes/quirllist.h"
#include "platform/clock.h"

namespace quirls::testing {
namespace {

class ListAhead : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        Build();
    }
    // Three quirls of different words and years in the data file (a new one for every call
    // after the first), then the file opened anew, as at start-up.
    void Build() {
        if (built_++ > 0) {
            ResetGroup();
            CloseDataFile();
            file = Path("QUIRLS" + std::to_string(built_) + ".DAT");
            CreateDataFile(file);
            ASSERT_EQ(OpenDataFile(file), 0);
        }
        SetClock(2024, 5, 1, 9, 0);
        CurrentQuirlSettings.Init();
        cat = SaveNew(Lines({"the cat sat"}));
        SetClock(2025, 5, 1, 9, 0);
        CurrentQuirlSettings.Init();
        dog = SaveNew(Lines({"a dog", "barked"}));
        SetClock(2026, 3, 15, 10, 30);
        CurrentQuirlSettings.Init();
        both = SaveNew(Lines({"cat and dog"}));
        Reopen();
    }
    void Reopen() {
        ResetGroup();
        CloseDataFile();
        ASSERT_EQ(OpenDataFile(file), 0);
    }
    // Reads ahead `slice` quirls at a time to the end; how many calls it took.
    int ReadAhead(std::size_t slice) {
        int calls = 1;
        while (ReadListAhead(slice) && calls < 1000) ++calls;
        return calls;
    }
    std::vector<std::int32_t> Members() {
        std::vector<std::int32_t> members;
        for (std::uint16_t i = 1; i <= TheGroup().MemberCount(); ++i) members.push_back(TheGroup().Member(i).Position);
        ClearGroupCommand();
        return members;
    }
    std::vector<std::int32_t> Found(const char* words) {
        ui.findTexts = {Text(words)};
        FindWordsCommand();
        return Members();
    }
    std::vector<std::int32_t> CreatedIn(int year) {
        DateRanges r = DefaultDateRanges();
        r.CreatedFrom = Stamp(year, 1, 1, 0, 0);
        r.CreatedTo = Stamp(year, 12, 31, 23, 59);
        ui.dateAnswer = r;
        FindByDateCommand();
        return Members();
    }
    // Every entry holds what a word search and a date search read.
    static bool AllKept() {
        QuirlListMap& map = TheQuirlList();
        if (!map.ShowsTheList()) return false;
        for (const QuirlListEntry& e : map.Entries())
            if (e.Words < 0 || !e.DatesKnown) return false;
        return true;
    }
    void ExpectFindsAsAWalk() {
        using P = std::vector<std::int32_t>;
        EXPECT_EQ(Found("cat"), (P{both, cat}));
        EXPECT_EQ(Found("dog barked"), P{dog});   // across a line end
        EXPECT_EQ(Found("zebra or dog"), (P{both, dog}));
        EXPECT_EQ(CreatedIn(2025), P{dog});
        EXPECT_EQ(CreatedIn(2026), P{both});
    }

    std::int32_t cat = 0, dog = 0, both = 0;

private:
    int built_ = 0;
};

TEST_F(ListAhead, KeepsWhatTheFirstSearchesReadAndTheyFindAsAWalkDoes) {
    ASSERT_FALSE(TheQuirlList().ShowsTheList());
    EXPECT_TRUE(ListAheadPending());
    EXPECT_EQ(ReadAhead(2), 2);   // two slices for three quirls
    EXPECT_FALSE(ListAheadPending());
    EXPECT_TRUE(AllKept());
    EXPECT_EQ(TheQuirlList().Size(), 3u);
    ExpectFindsAsAWalk();
    EXPECT_FALSE(ReadListAhead(2));   // once for each opening

    Reopen();
    EXPECT_TRUE(ListAheadPending());
    ReadAhead(100);
    EXPECT_TRUE(AllKept());
}

// A slice stops at its time, after a few quirls, on a disk slow to give the file's pages.
TEST_F(ListAhead, ASliceEndsAtItsTime) {
    for (int i = 0; i < 200; ++i) SaveNew(Lines({"one of many"}));
    Reopen();
    EXPECT_TRUE(ReadListAhead(1000, MonotonicMs()));   // the time has come: one go of a few
    EXPECT_FALSE(ReadListAhead(1000));
    EXPECT_TRUE(AllKept());
    EXPECT_EQ(TheQuirlList().Size(), 203u);
}

// A search at start-up (the due reminders) walks the list reading no word list: reading
// ahead then fills in the word hashes and dates of every quirl.
TEST_F(ListAhead, FillsInWhatAnEarlierWalkDidNotRead) {
    FindRemindersCommand(true);
    ASSERT_TRUE(TheQuirlList().ShowsTheList());
    ASSERT_FALSE(AllKept());
    EXPECT_EQ(ReadAhead(1), 3);
    EXPECT_TRUE(AllKept());
    ExpectFindsAsAWalk();
}

TEST_F(ListAhead, DamageEndsItQuietlyAndTheSearchReportsIt) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool byDate;            // the damage is met by a date search (a word search reads no settings)
        const char* fatal;
    };
    auto rewrite = [](std::int32_t position, const std::function<void(QuirlRecord&)>& change) {
        QuirlRecord r = ReadQuirlRecord(position);
        change(r);
        auto bytes = r.Encode();
        WriteBlockAt(bytes.data(), position, QuirlRecord::Size, BlockTypeQuirl);
    };
    const Case cases[] = {
        {"word list not a block", [&] { rewrite(dog, [](QuirlRecord& r) { r.IndexPos = r.BodyPos + 1; }); },
         false, "File corrupted: BADSIG"},
        {"settings not a block",
         [&] { rewrite(cat, [](QuirlRecord& r) { r.QuirlSettingsPos = r.BodyPos + 1; }); }, true,
         "File corrupted: BADSIG"},
        {"next record not a block", [&] { rewrite(dog, [](QuirlRecord& r) { r.NextQuirl = r.BodyPos + 1; }); },
         false, "File corrupted: BADSIG"},
        {"next record negative", [&] { rewrite(dog, [](QuirlRecord& r) { r.NextQuirl = -40; }); }, false,
         "File corrupted: FIDNEG"},
        {"a loop", [&] { rewrite(cat, [&](QuirlRecord& r) { r.NextQuirl = both; }); }, false,
         "File corrupted: QLOOP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        c.damage();
        Reopen();
        int slices = 0;
        EXPECT_NO_THROW(slices = ReadAhead(1));
        // A loop of three quirls ends it within twice its length, not at the file's room.
        EXPECT_LE(slices, 8);
        EXPECT_FALSE(ListAheadPending());
        EXPECT_FALSE(TheQuirlList().ShowsTheList());   // nothing half read is kept
        // Nor the memory it took.
        EXPECT_EQ(TheQuirlList().HeldBytes(), 0u);
        try {
            if (c.byDate) CreatedIn(2024);
            else Found("zebra");
            ADD_FAILURE() << "no fatal error";
        } catch (const FatalError& e) {
            EXPECT_STREQ(e.what(), c.fatal);
        }
    }
}

// The program holds the file, but between two slices the user may change it or search:
// what was read so far is then let go, and the searches after it find the list as it is.
TEST_F(ListAhead, AChangeBetweenSlicesEndsIt) {
    using P = std::vector<std::int32_t>;
    struct Case {
        const char* name;
        std::function<P()> change;   // the quirls with "cat" after it, newest first
    };
    const Case cases[] = {
        {"a save", [&] { return P{SaveNew(Lines({"one more cat"})), both, cat}; }},
        {"a delete", [&] { DeleteQuirl(both); return P{cat}; }},
        {"a search", [&] { Found("dog"); return P{both, cat}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        ASSERT_TRUE(ReadListAhead(1));
        const P cats = c.change();
        EXPECT_FALSE(ReadListAhead(1));
        EXPECT_FALSE(ListAheadPending());
        EXPECT_EQ(Found("cat"), cats);
    }
}

}  // namespace
}  // namespace quirls::testing
