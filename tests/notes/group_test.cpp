// The group: stepping, saving, rejecting, listing and deleting.
#include "tests/notes/notes_fixture.h"

#include "platform/memory.h"

namespace quirls::testing {
namespace {

class GroupTest : public NotesTest {
protected:
    // Three saved quirls "one", "two", "three" as members 1 to 3.
    void SaveThree() {
        p1 = SaveNew(Lines({"one"}));
        p2 = SaveNew(Lines({"two"}));
        p3 = SaveNew(Lines({"three"}));
    }
    std::string Shown() const { return editor.lines.empty() ? "" : ToUtf8(editor.lines[0]); }
    // A new, empty data file, group and New record.
    void Restart() {
        AbandonDataFile();
        std::remove(file.c_str());
        CreateDataFile(file);
        ASSERT_EQ(OpenDataFile(file), 0);
        ResetGroup();
        editor = MemoryEditor();
        CurrentQuirlSettings.Init();
    }
    Group& group = TheGroup();
    std::int32_t p1 = 0, p2 = 0, p3 = 0;
};

// The set of member positions: every position erased is gone and every other still found,
// whatever runs of neighbouring slots the erases break up.
TEST(GroupPositions, ErasesKeepEveryOtherPositionFindable) {
    const struct {
        int count, step;   // positions step, 2 * step, ...; erased every `eraseEvery`th
        int eraseEvery;
    } cases[] = {{1000, 43, 2}, {1000, 1024, 3}, {5000, 17, 1}, {300, 64, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        PositionSet set;
        for (int i = 1; i <= c.count; ++i) EXPECT_TRUE(set.Insert(i * c.step));
        EXPECT_FALSE(set.Insert(c.step));   // already there
        for (int i = 1; i <= c.count; i += c.eraseEvery) set.Erase(i * c.step);
        set.Erase(c.count * c.step + 1);    // not there: nothing happens
        for (int i = 1; i <= c.count; ++i) EXPECT_EQ(set.Contains(i * c.step), (i - 1) % c.eraseEvery != 0) << i;
        set.Clear();
        EXPECT_FALSE(set.Contains(c.step * 2));
        EXPECT_EQ(set.Size(), 0u);
    }
}

TEST_F(GroupTest, SavingTheNewRecordAddsAMemberAndEmptiesIt) {
    SaveThree();
    EXPECT_EQ(group.MemberCount(), 3);
    EXPECT_EQ(group.CurrentIndex(), 0);
    EXPECT_EQ(group.Member(3).Position, p3);
    EXPECT_TRUE(editor.lines.empty());
    EXPECT_FALSE(editor.IsChanged());
    EXPECT_EQ(ui.statusCount, 3);

    // A blank New record is not saved.
    editor.SetText(Lines({"   ", ""}));
    SaveQuirlCommand();
    EXPECT_EQ(group.MemberCount(), 3);
    EXPECT_EQ(Settings.QuirlCount, 3);
}

// The end of the program without its user: what was typed is saved, nothing is asked.
TEST_F(GroupTest, SaveUnsavedKeepsEveryTypedTextWithoutAQuestion) {
    const struct {
        const char* name;
        const char* member;      // the member shown, changed to this (null: the New record shown)
        const char* newRecord;   // the New record's text (put aside while a member is shown)
        std::vector<std::string> stored;   // the texts in the file afterwards, newest first
    } cases[] = {
        {"New record shown", nullptr, "typed", {"typed", "two", "one"}},
        {"member changed", "two, changed", "", {"two, changed", "one"}},
        {"both", "one, changed", "put aside", {"put aside", "two", "one, changed"}},
        {"member emptied: kept", "", "", {"two", "one"}},
        {"nothing typed", nullptr, "", {"two", "one"}},
    };
    Settings.NoReminderPrompt = 0;   // the question F2 would ask
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        p1 = SaveNew(Lines({"one"}));
        p2 = SaveNew(Lines({"two"}));
        editor.SetText(*c.newRecord ? Lines({c.newRecord}) : std::vector<Text>{});
        editor.changed = *c.newRecord != 0;
        if (c.member) {
            group.GoToMember(c.member[0] == 'o' ? 1 : 2);
            editor.SetText(*c.member ? Lines({c.member}) : std::vector<Text>{});
        }
        const int asked = ui.reminderAsked + ui.deleteAsked;
        group.SaveUnsaved();
        EXPECT_EQ(ui.reminderAsked + ui.deleteAsked, asked);
        std::vector<std::string> stored;
        MemoryEditor reader;
        for (std::int32_t p = Data.Header.FirstQuirl; p != 0; p = ReadQuirlRecord(p).NextQuirl) {
            LoadBody(ReadQuirlRecord(p).BodyPos, reader);
            stored.push_back(reader.lines.empty() ? "" : ToUtf8(reader.lines[0]));
        }
        EXPECT_EQ(stored, c.stored);
    }
}

TEST_F(GroupTest, TheReminderQuestionUnlessSwitchedOffOrImporting) {
    Settings.NoReminderPrompt = 0;
    ui.reminder = Stamp(2026, 6, 1, 8, 0);
    std::int32_t q = SaveNew(Lines({"remind me"}));
    EXPECT_EQ(ui.reminderAsked, 1);
    EXPECT_EQ(ReadQuirlRecord(q).HasReminder, 1);
    editor.SetText(Lines({"imported"}));
    group.SaveCurrent(true);
    EXPECT_EQ(ui.reminderAsked, 1);
    EXPECT_EQ(group.MemberCount(), 2);
}

TEST_F(GroupTest, SteppingRunsThroughNewAndBack) {
    SaveThree();
    editor.SetText(Lines({"unsaved new text"}));
    std::vector<std::string> forward;
    for (int i = 0; i < 5; ++i) {
        NextQuirlCommand();
        forward.push_back(std::to_string(group.CurrentIndex()) + ":" + Shown());
    }
    EXPECT_EQ(forward, (std::vector<std::string>{"1:one", "2:two", "3:three", "0:unsaved new text", "1:one"}));
    EXPECT_EQ(Settings.QuirlCount, 3);   // the New record's text was put aside, not saved
}

TEST_F(GroupTest, PreviousFromNewShowsTheLast) {
    SaveThree();
    PreviousQuirlCommand();
    EXPECT_EQ(group.CurrentIndex(), 3);
    EXPECT_EQ(Shown(), "three");
    PreviousQuirlCommand();
    PreviousQuirlCommand();
    PreviousQuirlCommand();
    EXPECT_EQ(group.CurrentIndex(), 0);
    JumpToNewCommand();
    EXPECT_EQ(group.CurrentIndex(), 0);
}

TEST_F(GroupTest, AChangedMemberIsSavedBeforeMovingOn) {
    SaveThree();
    NextQuirlCommand();
    editor.SetText(Lines({"one, edited"}));
    NextQuirlCommand();
    EXPECT_EQ(Shown(), "two");
    PreviousQuirlCommand();
    EXPECT_EQ(Shown(), "one, edited");
    EXPECT_EQ(Settings.QuirlCount, 3);
}

TEST_F(GroupTest, AddingAPositionTwiceKeepsOneMember) {
    SaveThree();
    group.AddMember(p2);
    EXPECT_EQ(group.MemberCount(), 3);
}

TEST_F(GroupTest, RejectingTheLastAndTheOnlyMember) {
    SaveThree();
    PreviousQuirlCommand();   // member 3, the last
    RejectQuirlCommand();
    EXPECT_EQ(group.CurrentIndex(), 0);
    EXPECT_EQ(group.MemberCount(), 2);
    NextQuirlCommand();
    RejectQuirlCommand();   // rejecting member 1 shows the next, which becomes 1
    EXPECT_EQ(group.CurrentIndex(), 1);
    EXPECT_EQ(Shown(), "two");
    RejectQuirlCommand();
    EXPECT_EQ(group.MemberCount(), 0);
    EXPECT_EQ(group.CurrentIndex(), 0);
    EXPECT_FALSE(group.InGroupMode());
    EXPECT_EQ(ListOrder().size(), 3u);   // the quirls stay in the file
}

TEST_F(GroupTest, ClearAndSelectOnly) {
    SaveThree();
    NextQuirlCommand();
    NextQuirlCommand();
    SelectThisOnlyCommand();
    EXPECT_EQ(group.MemberCount(), 1);
    EXPECT_EQ(group.Member(1).Position, p2);
    EXPECT_EQ(group.CurrentIndex(), 1);
    EXPECT_EQ(Shown(), "two");
    ClearGroupCommand();
    EXPECT_EQ(group.MemberCount(), 0);
    EXPECT_EQ(group.CurrentIndex(), 0);
}

TEST_F(GroupTest, ABlankMemberOffersDeletion) {
    SaveThree();
    NextQuirlCommand();
    NextQuirlCommand();
    editor.SetText(Lines({"  "}));
    ui.confirmDelete = false;
    SaveQuirlCommand();
    EXPECT_EQ(ui.deleteAsked, 1);
    EXPECT_EQ(ListOrder().size(), 3u);   // Cancel keeps it

    ui.confirmDelete = true;
    SaveQuirlCommand();
    EXPECT_EQ(ui.deleteAsked, 2);
    EXPECT_EQ(ListOrder(), (std::vector<std::int32_t>{p3, p1}));
    EXPECT_EQ(group.MemberCount(), 2);
    EXPECT_EQ(group.CurrentIndex(), 2);
    EXPECT_EQ(Shown(), "three");

    // In expert mode without asking, also when stepping away from the blank member.
    Settings.ExpertMode = 1;
    editor.SetText(Lines({""}));
    PreviousQuirlCommand();
    EXPECT_EQ(ui.deleteAsked, 2);
    EXPECT_EQ(ListOrder(), (std::vector<std::int32_t>{p1}));
    EXPECT_EQ(group.CurrentIndex(), 1);
    EXPECT_EQ(Shown(), "one");
}

TEST_F(GroupTest, EveryStatusBoxIsClosed) {
    SaveThree();
    NextQuirlCommand();
    editor.SetText(Lines({"one, changed"}));
    SaveQuirlCommand();                        // a member
    NextQuirlCommand();
    editor.SetText(Lines({"two, changed"}));
    NextQuirlCommand();                        // saved on the way
    editor.SetText(Lines({""}));
    SaveQuirlCommand();                        // blank: deleted
    JumpToNewCommand();
    editor.SetText(Lines({"new"}));
    SaveQuirlCommand();                        // the New record
    SaveQuirlCommand();                        // a blank New record
    EXPECT_EQ(ui.statusOpen, 0);
}

// Stepping on from a member whose text was emptied deletes it (once confirmed) and shows
// the member after it; rejecting it does the same. No member is skipped.
TEST_F(GroupTest, StepOrRejectFromAnEmptiedMemberShowsTheNextOne) {
    struct Case { const char* name; bool expert; void (*command)(); };
    const Case cases[] = {
        {"grey + after the delete is confirmed", false, NextQuirlCommand},
        {"grey + in expert mode", true, NextQuirlCommand},
        {"reject after the delete is confirmed", false, RejectQuirlCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearGroupCommand();
        std::int32_t a = SaveNew(Lines({"a"}));
        SaveNew(Lines({"b"}));
        std::int32_t cc = SaveNew(Lines({"c"}));
        std::int32_t d = SaveNew(Lines({"d"}));
        Settings.ExpertMode = c.expert ? 1 : 0;
        NextQuirlCommand();
        NextQuirlCommand();                    // member 2, "b"
        editor.SetText(Lines({""}));
        c.command();
        EXPECT_EQ(Shown(), "c");
        EXPECT_EQ(group.CurrentIndex(), 2);
        EXPECT_EQ(group.MemberCount(), 3);
        EXPECT_EQ(group.Member(1).Position, a);
        EXPECT_EQ(group.Member(2).Position, cc);
        EXPECT_EQ(group.Member(3).Position, d);
        NextQuirlCommand();
        EXPECT_EQ(Shown(), "d");
        EXPECT_EQ(ui.statusOpen, 0);
    }
}

TEST_F(GroupTest, DeleteAsksAndRefusesProtectedQuirls) {
    SaveThree();
    DeleteQuirlCommand();   // the New record: nothing
    EXPECT_EQ(ui.deleteAsked, 0);
    NextQuirlCommand();
    ui.confirmDelete = false;
    DeleteQuirlCommand();
    EXPECT_EQ(ListOrder().size(), 3u);
    ui.confirmDelete = true;
    DeleteQuirlCommand();
    EXPECT_EQ(ListOrder().size(), 2u);
    EXPECT_EQ(Shown(), "two");
    EXPECT_EQ(Settings.QuirlCount, 2);

    CurrentQuirlSettings.Flags = ProtectedFlag;
    DeleteQuirlCommand();
    EXPECT_EQ(Warnings().back(), "Protected quirl, cannot delete!");
    EXPECT_EQ(ListOrder().size(), 2u);
}

TEST_F(GroupTest, ListWindowEnterKeepsTheChoiceEscapeGoesBack) {
    SaveThree();
    ui.listChoice = 3;
    ListGroupCommand();   // from the New record: opens on member 1
    EXPECT_EQ(ui.listOpenedAt, 1);
    EXPECT_EQ(group.CurrentIndex(), 3);
    EXPECT_EQ(Shown(), "three");
    EXPECT_FALSE(group.Listing());
    EXPECT_EQ(ToUtf8(group.Member(2).Title), "two");
    EXPECT_EQ(group.Member(2).Serial, 2);

    ui.listChoice.reset();
    PreviousQuirlCommand();
    ListGroupCommand();
    EXPECT_EQ(group.CurrentIndex(), 2);
    EXPECT_EQ(Shown(), "two");

    ClearGroupCommand();
    ListGroupCommand();
    EXPECT_EQ(Warnings().back(), "Group Empty!");
    EXPECT_EQ(ui.listRuns, 2);
}

TEST_F(GroupTest, TitlesAreTheFirstLineCutAndUnscrambled) {
    CurrentQuirlSettings.Flags = EncryptedFlag;
    editor.SetText({Text(100, 'T'), "second"});
    std::int32_t q = SaveNewQuirl();
    group.AddMember(q);
    const std::size_t charged = HeapCharged();
    ASSERT_TRUE(group.EnsureTitle(1));
    EXPECT_EQ(group.Member(1).Title, Text(MaxTitleLength, 'T'));
    // The title is counted against the heap budget while the group holds it.
    EXPECT_EQ(HeapCharged(), charged + MaxTitleLength + 1);
    group.ClearGroup();
    EXPECT_EQ(HeapCharged(), charged);
}

TEST_F(GroupTest, DeleteAllWithNeverDeleteKeepsTheProtected) {
    p1 = SaveNew(Lines({"one"}));
    CurrentQuirlSettings.Flags = ProtectedFlag;
    editor.SetText(Lines({"guarded"}));
    group.SaveCurrent();
    p3 = SaveNew(Lines({"three"}));
    ASSERT_EQ(group.MemberCount(), 3);

    ui.deleteAllProtected = OnProtected::NeverDelete;
    DeleteAllCommand();
    EXPECT_EQ(ui.deleteAllSize, 3);
    EXPECT_TRUE(ui.confirmEachDefault);
    ASSERT_EQ(group.MemberCount(), 1);
    EXPECT_EQ(ListOrder().size(), 1u);
    EXPECT_EQ(group.Member(1).Position, ListOrder()[0]);
    EXPECT_EQ(Settings.QuirlCount, 1);
}

TEST_F(GroupTest, DeleteAllAnswersEachAndStopsOnEscape) {
    SaveThree();
    ui.deleteAllConfirmEach = true;
    ui.eachAnswers = {EachDeleteAnswer::Keep, EachDeleteAnswer::Delete, EachDeleteAnswer::Abort};
    DeleteAllCommand();
    EXPECT_EQ(ListOrder(), (std::vector<std::int32_t>{p3, p1}));
    EXPECT_EQ(group.MemberCount(), 2);

    ui.deleteAllConfirmEach = false;
    ui.escapeAfter = 1;   // one quirl goes, then Escape
    DeleteAllCommand();
    EXPECT_EQ(ListOrder().size(), 1u);
    EXPECT_EQ(Warnings().back(), "Keyboard ESC abort!");

    ui.deleteAllOk = false;   // Cancel in the dialog
    DeleteAllCommand();
    EXPECT_EQ(ListOrder().size(), 1u);
}

TEST_F(GroupTest, DeleteAllAsksForProtectedQuirls) {
    CurrentQuirlSettings.Flags = ProtectedFlag;
    editor.SetText(Lines({"guarded"}));
    group.SaveCurrent();
    ui.deleteAllProtected = OnProtected::Ask;
    ui.protectedAnswer = true;
    DeleteAllCommand();
    EXPECT_EQ(ui.protectedAsked, 1);
    EXPECT_TRUE(ListOrder().empty());
    EXPECT_EQ(group.MemberCount(), 0);
}

}  // namespace
}  // namespace quirls::testing
