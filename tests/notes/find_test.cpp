// Search texts, phrase matching and the scans over a data file.
#include "tests/notes/notes_fixture.h"

#include "notes/quirllist.h"
#include "notes/wordindex.h"

namespace quirls::testing {
namespace {

std::vector<std::string> Tokens(const char* text) {
    std::vector<std::string> out;
    for (const Text& t : SplitSearchTokens(UpperCase(text))) out.push_back(ToUtf8(t));
    return out;
}

// Phrases written as "WORD WORD op WORD": op is & or |, the last phrase has none.
std::string Describe(const std::vector<Phrase>& phrases) {
    std::string out;
    for (const Phrase& p : phrases) {
        out += ToUtf8(p.Display).substr(1);
        if (p.Operator == PhraseOperator::And) out += " & ";
        if (p.Operator == PhraseOperator::Or) out += " | ";
    }
    return out;
}

TEST(SearchText, TokensAndPhrases) {
    struct Case {
        const char* text;
        const char* phrases;
    };
    const Case cases[] = {
        {"cat dog", "CAT DOG"},
        {"cat, dog", "CAT & DOG"},
        {"cat + dog", "CAT & DOG"},
        {"cat & dog", "CAT & DOG"},
        {"cat and dog", "CAT & DOG"},
        {"cat | dog", "CAT | DOG"},
        {"cat OR dog", "CAT | DOG"},
        {"cat + + dog", "CAT DOG"},           // the separator run "+ +" is dropped
        {"cat - dog", "CAT DOG"},
        {"and cat", "AND CAT"},               // an operator only counts after a word
        {"cat and or dog", "CAT & OR DOG"},
        {"Don't", "DON T"},
        {"cat or dog and bird", "CAT | DOG & BIRD"},
        {"cat +", "CAT"},                     // a trailing operator is ignored
        {"cat and", "CAT"},
        {"  cat  ", "CAT"},
        {"a b c d e f g h i j k l", "A B C D E F G H I J"},   // at most 10 words a phrase
        {"+", "+"},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseSearchText(c.text)), c.phrases) << c.text;
    EXPECT_TRUE(ParseSearchText("--- !!").empty());
    EXPECT_EQ(Tokens("x,y"), (std::vector<std::string>{"X", ",", "Y"}));
    EXPECT_EQ(SplitSearchTokens("A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A A").size(),
              MaxSearchTokens);
}

TEST(SearchText, PhraseMatchingOverWordLists) {
    struct Case {
        const char* search;
        std::vector<Text> text;
        bool found;
    };
    const Case cases[] = {
        {"cat dog", {"the cat dog"}, true},
        {"cat dog", {"a cat", "dog here"}, true},          // across a line end
        {"cat dog", {"dog cat"}, false},
        {"cat dog", {"cat and the dog"}, false},
        {"cat, dog", {"dog then cat"}, true},
        {"cat and dog", {"only cat"}, false},
        {"cat | dog", {"only dog"}, true},
        {"cat OR dog", {"neither"}, false},
        {"and cat", {"cat"}, false},
        {"and cat", {"this and cat"}, true},
        {"CAT", {"Cat"}, true},
        {"Don't", {"DON'T"}, true},
        {"Don't", {"dont"}, false},
        {"cat or dog and bird", {"dog bird"}, true},      // (cat OR dog) AND bird
        {"cat or dog and bird", {"cat"}, false},
        {"bird and cat or dog", {"dog"}, true},           // (bird AND cat) OR dog
    };
    for (const Case& c : cases) {
        WordList list;
        BuildWordList(c.text, list);
        EXPECT_EQ(PhrasesMatch(ParseSearchText(c.search), list.Hashes()), c.found) << c.search;
    }
}

TEST(SearchText, WordAtCursor) {
    struct Case {
        const char* line;
        std::size_t column;
        const char* word;
    };
    const Case cases[] = {
        {"hello world", 1, "hello"},
        {"hello world", 3, "hello"},
        {"hello world", 6, "hello"},       // just behind the word
        {"hello world", 7, "world"},
        {"hello world", 12, "world"},      // after the end of the line
        {"it's mine", 3, "it's"},
        {"  (x)  ", 4, "x"},
        {"", 1, ""},
        {"caf\x82 ok", 2, "caf\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordAtCursor(Text::FromBytes(c.line), c.column), Text::FromBytes(c.word)) << c.line << "@" << c.column;
    EXPECT_EQ(WordAtCursor(Text(70, 'a'), 1).size(), MaxSearchText);
}

TEST(SearchText, HistoryGoesBackFromTheNewestAndWraps) {
    FindHistory h;
    h.Add("one");
    h.Add("two");
    h.Add("three");
    h.StartBrowsing();
    EXPECT_EQ(h.Older(), Text("three"));
    EXPECT_EQ(h.Older(), Text("two"));
    EXPECT_EQ(h.Older(), Text("one"));
    EXPECT_EQ(h.Older(), Text("three"));
}

using Scan = NotesTest;

TEST_F(Scan, WordSearchReplacesTheGroupAndShowsTheFirst) {
    std::int32_t a = SaveNew(Lines({"the cat sat", "on a mat"}));
    SaveNew(Lines({"a dog barked"}));
    std::int32_t c = SaveNew(Lines({"another cat here"}));
    ASSERT_EQ(TheGroup().MemberCount(), 3);   // saved quirls join the group

    ui.findTexts = {Text("  CAT  ")};
    FindWordsCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 2);
    EXPECT_EQ(TheGroup().Member(1).Position, c);   // newest first
    EXPECT_EQ(TheGroup().Member(2).Position, a);
    EXPECT_EQ(TheGroup().CurrentIndex(), 1);
    EXPECT_EQ(editor.lines, Lines({"another cat here"}));
    EXPECT_EQ(ui.informs, std::vector<std::string>{"Found 2 matching quirls."});
    EXPECT_EQ(TheFindHistory().Entries().back(), Text("CAT"));

    ui.informs.clear();
    ui.findTexts = {Text("sat mat")};   // not consecutive
    FindWordsCommand();
    EXPECT_EQ(ui.informs, std::vector<std::string>{"Found no matching quirls."});
    EXPECT_EQ(TheGroup().MemberCount(), 2);   // the group is left as it was

    ui.informs.clear();
    ui.findTexts = {Text("sat on")};
    FindWordsCommand();
    EXPECT_EQ(ui.informs, std::vector<std::string>{"Found 1 matching quirl."});
    EXPECT_EQ(TheGroup().MemberCount(), 1);

    // Cancelled and empty texts start no scan; expert mode says nothing.
    ui.informs.clear();
    ui.findTexts = {std::nullopt, Text("   ")};
    FindWordsCommand();
    FindWordsCommand();
    Settings.ExpertMode = 1;
    ui.findTexts = {Text("zebra")};
    FindWordsCommand();
    EXPECT_TRUE(ui.informs.empty());

    // With ListFound the list window opens and the message is shown over it.
    Settings.ExpertMode = 0;
    Settings.ListFound = 1;
    ui.findTexts = {Text("cat")};
    FindWordsCommand();
    EXPECT_EQ(ui.listRuns, 1);
    EXPECT_EQ(ui.listMessage, "Found 2 matching quirls.");
    EXPECT_TRUE(ui.informs.empty());
    Settings.ListFound = 0;
}

TEST_F(Scan, WordAtCursorStartsTheDialogWithTheWord) {
    SaveNew(Lines({"find me"}));
    editor.SetText(Lines({"look for find"}));
    editor.cursorColumn = 11;
    ui.findTexts = {Text("find")};
    FindWordAtCursorCommand();
    EXPECT_EQ(ui.dialogStartText, "find");
    EXPECT_EQ(TheGroup().MemberCount(), 1);
}

TEST_F(Scan, UnindexedQuirlsAndInactiveProjectsAreNeverFound) {
    CurrentQuirlSettings.Unindexed = 1;
    editor.SetText(Lines({"secret word"}));
    std::int32_t unindexed = SaveNewQuirl();
    EXPECT_EQ(ReadQuirlRecord(unindexed).IndexPos, 0);
    CurrentQuirlSettings.Init();
    CurrentQuirlSettings.Project = 3;
    editor.SetText(Lines({"word in project three"}));
    SaveNewQuirl();
    CurrentQuirlSettings.Init();
    editor.SetText(Lines({"plain word"}));
    std::int32_t plain = SaveNewQuirl();

    Projects.ProjectActive[3] = 0;
    ui.findTexts = {Text("word")};
    FindWordsCommand();
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(TheGroup().Member(1).Position, plain);

    Settings.QuirlCount = 7;   // a count gone wrong is set right by Load all
    LoadAllCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 2);   // the unindexed one, not project 3
    EXPECT_FALSE(TheGroup().Contains(ReadQuirlRecord(plain).NextQuirl));
    // The count is the file's quirls, the inactive project's included, not the group's size.
    EXPECT_EQ(Settings.QuirlCount, 3);

    Projects.ProjectActive[0] = 0;   // project 0 has its own switch too
    LoadAllCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 2);   // nothing found: the group stays
    EXPECT_EQ(ui.informs.back(), "Found no matching quirls.");
    EXPECT_EQ(Settings.QuirlCount, 3);
}

TEST_F(Scan, MoreMatchesThanTheGroupHoldsAreSaidToBeLeftOut) {
    // 65,540 quirls (records sharing one body and one settings block, which is all a Load
    // all reads): the group takes the first 65,535, and the message says so, also in
    // expert mode.
    editor.SetText(Lines({"shared text"}));
    std::int32_t first = SaveNewQuirl();
    QuirlRecord shared = ReadQuirlRecord(first);
    const int total = 65540;
    for (int i = 1; i < total; ++i) {
        QuirlRecord r = shared;
        r.Serial = i + 1;
        r.NextQuirl = Data.Header.FirstQuirl;
        auto bytes = r.Encode();
        AllocWriteBlock(bytes.data(), Data.Header.FirstQuirl, QuirlRecord::Size, BlockTypeQuirl);
    }
    WriteHeaderBlock();
    for (std::uint8_t expert : {0, 1}) {
        Settings.ExpertMode = expert;
        ui.informs.clear();
        LoadAllCommand();
        EXPECT_EQ(TheGroup().MemberCount(), 65535);
        ASSERT_EQ(ui.informs.size(), 1u);
        EXPECT_EQ(ui.informs[0], "Found 65540 matching quirls, the first 65535 are in the group.");
    }
    EXPECT_EQ(ui.statusCount, 65535);
}

TEST_F(Scan, DueRemindersAreThoseBeforeNow) {
    std::vector<PackedDateTime> offered;
    AlarmHooks().Add = [&](PackedDateTime t) { offered.push_back(t); };
    int handedOff = 0;
    AlarmHooks().HandOff = [&] { ++handedOff; };
    auto saveWithReminder = [&](PackedDateTime when, const char* text) {
        CurrentQuirlSettings.Init();
        CurrentQuirlSettings.Activate = when;
        editor.SetText(Lines({text}));
        return SaveNewQuirl();
    };
    std::int32_t earlier = saveWithReminder(Stamp(2026, 3, 15, 10, 29), "a minute ago");
    saveWithReminder(Stamp(2026, 3, 15, 10, 30), "exactly now");
    saveWithReminder(Stamp(2026, 3, 16, 9, 0), "tomorrow");
    saveWithReminder(0, "none");

    FindRemindersCommand(false);
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(TheGroup().Member(1).Position, earlier);
    EXPECT_EQ(offered.size(), 3u);   // every quirl with a reminder, none without
    EXPECT_EQ(handedOff, 1);
    AlarmHooks() = ReminderAlarmHooks();

    // A quiet run with nothing due says nothing.
    ui.informs.clear();
    SetClock(2026, 3, 1, 0, 0);
    FindRemindersCommand(true);
    EXPECT_TRUE(ui.informs.empty());
}

TEST_F(Scan, DateRangesWithTheirDefaults) {
    std::int32_t today = SaveNew(Lines({"made today"}));
    SetClock(2026, 5, 1, 12, 0);
    CurrentQuirlSettings.Init();   // a New record's creation time is when it was started
    std::int32_t later = SaveNew(Lines({"made in May"}));

    DateRanges defaults = DefaultDateRanges();
    EXPECT_EQ(defaults.CreatedFrom, Stamp(1980, 1, 1, 0, 0));
    EXPECT_EQ(defaults.ModifiedFrom, 0u);
    EXPECT_EQ(defaults.CreatedTo, Stamp(2079, 12, 31, 23, 59));

    ui.dateAnswer = defaults;
    ClearGroupCommand();   // so that finding nothing could not pass for finding both
    FindByDateCommand();
    EXPECT_EQ(ui.dialogRanges.ReminderTo, Stamp(2079, 12, 31, 23, 59));
    EXPECT_EQ(TheGroup().MemberCount(), 2);   // never modified, no reminder: lower bound 0

    DateRanges april = defaults;
    april.CreatedTo = Stamp(2026, 4, 30, 23, 59);
    ui.dateAnswer = april;
    FindByDateCommand();
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(TheGroup().Member(1).Position, today);

    DateRanges modified = defaults;
    modified.ModifiedFrom = Stamp(2026, 1, 1, 0, 0);
    ui.dateAnswer = modified;
    ui.informs.clear();
    FindByDateCommand();
    EXPECT_EQ(ui.informs.back(), "Found no matching quirls.");
    (void)later;

    // Years from 2044 on (negative as signed 32-bit stamps) still order correctly.
    SetClock(2070, 1, 1, 0, 0);
    JumpToNewCommand();
    CurrentQuirlSettings.Init();
    std::int32_t far = SaveNew(Lines({"far ahead"}));
    DateRanges from2060 = defaults;
    from2060.CreatedFrom = Stamp(2060, 1, 1, 0, 0);
    ui.dateAnswer = from2060;
    FindByDateCommand();
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(TheGroup().Member(1).Position, far);

    ui.dateAnswer.reset();   // cancelled
    ui.informs.clear();
    FindByDateCommand();
    EXPECT_TRUE(ui.informs.empty());
}

// A search keeps what it read (word lists, dates) and the next search takes it from there:
// every save, update and delete in between must show in what the next one finds.
TEST_F(Scan, WhatASearchKeptFollowsEveryChange) {
    std::int32_t a = SaveNew(Lines({"alpha one"}));
    std::int32_t b = SaveNew(Lines({"beta two"}));
    auto found = [&](const char* words) {
        ui.findTexts = {Text(words)};
        ClearGroupCommand();
        FindWordsCommand();
        std::vector<std::int32_t> members;
        for (std::uint16_t i = 1; i <= TheGroup().MemberCount(); ++i) members.push_back(TheGroup().Member(i).Position);
        ClearGroupCommand();
        return members;
    };
    auto createdIn = [&](int year) {
        DateRanges r = DefaultDateRanges();
        r.CreatedFrom = Stamp(year, 1, 1, 0, 0);
        r.CreatedTo = Stamp(year, 12, 31, 23, 59);
        ui.dateAnswer = r;
        ClearGroupCommand();
        FindByDateCommand();
        std::vector<std::int32_t> members;
        for (std::uint16_t i = 1; i <= TheGroup().MemberCount(); ++i) members.push_back(TheGroup().Member(i).Position);
        ClearGroupCommand();
        return members;
    };
    using P = std::vector<std::int32_t>;
    for (int round = 0; round < 2; ++round) {   // the first searches walk, the second keep
        EXPECT_EQ(found("alpha"), P{a});
        EXPECT_EQ(createdIn(2026), (P{b, a}));
    }

    // A changed text and a changed date.
    TheGroup().AddMember(a);
    TheGroup().GoToMember(1);
    editor.SetText(Lines({"gamma three"}));
    CurrentQuirlSettings.Created = Stamp(1999, 6, 1, 8, 0);
    TheGroup().GoToMember(0);   // saves it
    ClearGroupCommand();
    EXPECT_EQ(found("alpha"), P{});
    EXPECT_EQ(found("gamma"), P{a});
    EXPECT_EQ(createdIn(1999), P{a});
    EXPECT_EQ(createdIn(2026), P{b});

    // A deleted quirl and a new one.
    DeleteQuirl(b);
    std::int32_t c = SaveNew(Lines({"alpha again"}));
    ClearGroupCommand();
    EXPECT_EQ(found("beta"), P{});
    EXPECT_EQ(found("alpha"), P{c});
    EXPECT_EQ(createdIn(2026), P{c});
}

// A find over the kept list passes a quirl by on its kept hashes alone (a bit per word, then
// the hashes); every phrase and operator finds there what the walk of the file finds. Saves
// into an empty file make the list kept, with their hashes: the first pass finds over that.
TEST_F(Scan, FindsOverTheKeptListFindWhatTheWalkFinds) {
    const std::vector<std::vector<Text>> texts = {
        Lines({"the cat sat"}), Lines({"a dog barked"}), Lines({"cat dog"}),
        Lines({"dog then cat"}), Lines({"bird", "only"}), Lines({"cat and bird"}),
    };
    std::vector<std::int32_t> at;
    for (const auto& t : texts) at.push_back(SaveNew(t));
    struct Case {
        const char* search;
        std::vector<int> found;   // indexes into `texts`, newest first
    };
    const Case cases[] = {
        {"cat", {5, 3, 2, 0}},
        {"cat dog", {2}},              // both words in 3 too, not in a row
        {"dog cat", {}},
        {"cat, dog", {3, 2}},
        {"bird only", {4}},            // across a line end
        {"zebra or bird", {5, 4}},
        {"cat and zebra", {}},
        {"cat or dog and bird", {5}},
        {"bird and cat or dog", {5, 3, 2, 1}},
        {"and bird", {5}},
    };
    ASSERT_TRUE(TheQuirlList().ShowsTheList());
    for (bool walk : {false, true}) {
        for (const Case& c : cases) {
            std::vector<std::int32_t> expected;
            for (int i : c.found) expected.push_back(at[static_cast<std::size_t>(i)]);
            if (walk) TheQuirlList().Clear();
            ui.findTexts = {Text(c.search)};
            ClearGroupCommand();
            FindWordsCommand();
            std::vector<std::int32_t> members;
            for (std::uint16_t i = 1; i <= TheGroup().MemberCount(); ++i) members.push_back(TheGroup().Member(i).Position);
            EXPECT_EQ(members, expected) << c.search << (walk ? " (walk)" : " (kept)");
        }
    }
}

TEST_F(Scan, OneQuirlBySerial) {
    SaveNew(Lines({"one"}));
    std::int32_t two = SaveNew(Lines({"two"}));
    EXPECT_EQ(FindQuirlBySerial(2), 1u);
    EXPECT_EQ(TheGroup().Member(1).Position, two);
    EXPECT_EQ(FindQuirlBySerial(99), 0u);
}

TEST_F(Scan, ALoopingListIsFatal) {
    std::int32_t a = SaveNew(Lines({"A"}));
    std::int32_t b = SaveNew(Lines({"B"}));
    QuirlRecord ra = ReadQuirlRecord(a);
    ra.NextQuirl = b;
    auto bytes = ra.Encode();
    WriteBlockAt(bytes.data(), a, QuirlRecord::Size, BlockTypeQuirl);
    ResetGroup();   // the damage is met in the file as it is opened
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file), 0);
    ui.findTexts = {Text("nothing")};
    try {
        FindWordsCommand();
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "File corrupted: QLOOP");
    }
}

TEST_F(Scan, DamagedBlocksFailAsTheBlockLayerDoes) {
    std::int32_t a = SaveNew(Lines({"A"}));
    QuirlRecord ra = ReadQuirlRecord(a);
    ra.IndexPos = ra.BodyPos + 1;   // not a block header
    auto bytes = ra.Encode();
    WriteBlockAt(bytes.data(), a, QuirlRecord::Size, BlockTypeQuirl);
    ResetGroup();   // the damage is met in the file as it is opened
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file), 0);
    ui.findTexts = {Text("a")};
    try {
        FindWordsCommand();
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_STREQ(e.what(), "File corrupted: BADSIG");
    }
}

}  // namespace
}  // namespace quirls::testing

namespace quirls::testing {
namespace {

TEST_F(Scan, AScanLeavesNoHoldOnTheClosedDataFile) {
    SaveNew(Lines({"held"}));
    ui.findTexts = {Text("held")};
    FindWordsCommand();
    ResetGroup();
    CloseDataFile();
    // The deny-all lock goes with the data file; the scan's view of the file must not keep it.
    EXPECT_EQ(OpenDataFile(file), 0);
    ui.findTexts = {Text("held")};
    FindWordsCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 1);
}

}  // namespace
}  // namespace quirls::testing

namespace quirls::testing {
namespace {

TEST_F(Scan, ABlankMemberIsDeletedBeforeTheWalkNotUnderIt) {
    std::int32_t a = SaveNew(Lines({"alpha word"}));
    std::int32_t b = SaveNew(Lines({"beta word"}));
    SaveNew(Lines({"gamma word"}));
    NextQuirlCommand();
    NextQuirlCommand();   // "beta word" shown
    ASSERT_EQ(TheGroup().Member(TheGroup().CurrentIndex()).Position, b);
    editor.SetText(Lines({""}));
    Settings.ExpertMode = 1;   // deleted without asking
    ui.findTexts = {Text("word")};
    FindWordsCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 2);
    EXPECT_FALSE(TheGroup().Contains(b));
    EXPECT_TRUE(TheGroup().Contains(a));
    EXPECT_EQ(ListOrder().size(), 2u);
}

// A find over the kept list adds its matches without looking each up; the group still knows
// them all afterwards: none is added twice, and one rejected can come back.
TEST_F(Scan, MembersAFindAddedAreKnownToTheGroup) {
    std::vector<std::int32_t> saved;
    for (const char* text : {"one word", "two word", "three word", "four other"})
        saved.push_back(SaveNew(Lines({text})));
    Settings.ExpertMode = 1;
    for (int find = 0; find < 2; ++find) {   // the first walks the list, the second uses the map
        ui.findTexts = {Text("word")};
        FindWordsCommand();
    }
    Group& group = TheGroup();
    ASSERT_EQ(group.MemberCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(group.Contains(saved[static_cast<std::size_t>(i)])) << i;
    EXPECT_FALSE(group.Contains(saved[3]));
    group.AddMember(saved[0]);
    EXPECT_EQ(group.MemberCount(), 3);
    const std::int32_t shown = group.Member(group.CurrentIndex()).Position;
    group.RejectCurrent();
    EXPECT_FALSE(group.Contains(shown));
    group.AddMember(shown);
    group.AddMember(saved[3]);
    EXPECT_EQ(group.MemberCount(), 4);
    EXPECT_TRUE(group.Contains(shown));
}

}  // namespace
}  // namespace quirls::testing

#include "platform/filemap.h"

namespace quirls::testing {
namespace {

// A scan after a save reads the grown file: the view of the last scan is widened, keeping
// the bytes seen before, and shows what was appended and what was rewritten in place.
TEST_F(Scan, TheViewGrowsWithTheFile) {
    SaveNew(Lines({"apple pie"}));
    ui.findTexts = {Text("apple")};
    FindWordsCommand();
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    ResetGroup();
    CurrentQuirlSettings.Init();
    SaveNew(Lines({"apple tart"}));   // appended past the end the last view covered
    ui.findTexts = {Text("apple")};
    FindWordsCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 2);

    const std::string path = Path("grow.bin");
    FileHandle f;
    ASSERT_EQ(CreateFile(path, f), 0);
    ASSERT_EQ(WriteFile(f, "abcd", 4), 4);
    FileMap view;
    ASSERT_TRUE(view.Map(path, f, 4));
    ASSERT_EQ(WriteFileAt(f, 4, "efgh", 4), 4);
    EXPECT_FALSE(view.Shows(f, 8));
    EXPECT_FALSE(view.Grow(f, 9));   // more than the file holds
    ASSERT_TRUE(view.Grow(f, 8));
    EXPECT_TRUE(view.Shows(f, 8));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.Data()), 8), "abcdefgh");
    ASSERT_EQ(WriteFileAt(f, 0, "A", 1), 1);
    EXPECT_EQ(view.Data()[0], 'A');
    EXPECT_FALSE(view.Grow(f, 8));   // not larger: nothing to widen
    view.Unmap();
    CloseFile(f);
}

}  // namespace
}  // namespace quirls::testing
