// The screen forms of the notes questions, driven by queued keys in headless mode.
#include "tests/notes/notes_fixture.h"

#include "editor/maineditor.h"
#include "notes/maineditorlink.h"
#include "notes/notesscreen.h"
#include "platform/headless.h"
#include "tui/dialog.h"
#include "tui/window.h"

namespace quirls::testing {
namespace {

TEST(ListBar, StartsTenAboveAndScrollsAtTheEdges) {
    struct Case {
        std::uint16_t count;
        int rows;
        std::uint16_t current;
        int moveTo;
        std::uint16_t bar, top;
    };
    const Case cases[] = {
        {30, 20, 15, 15, 15, 5},    // the first line is current - 10
        {30, 20, 3, 3, 3, 1},       // but not before member 1
        {30, 20, 15, 25, 25, 6},    // moving past the bottom scrolls by what is needed
        {30, 20, 15, 2, 2, 2},      // and past the top
        {30, 20, 15, 99, 30, 11},   // clamped to the last
        {30, 20, 15, -5, 1, 1},     // and the first
        {30, 5, 15, 15, 15, 11},    // a short window keeps the bar in view
    };
    for (const Case& c : cases) {
        ListBar bar;
        bar.count = c.count;
        bar.rows = c.rows;
        bar.Start(c.current);
        bar.MoveTo(c.moveTo);
        EXPECT_EQ(bar.bar, c.bar) << c.current << "->" << c.moveTo;
        EXPECT_EQ(bar.top, c.top) << c.current << "->" << c.moveTo;
    }
}

class NotesScreenForms : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        StartHeadless();
        SetNotesUi(&screen);
    }
    void TearDown() override {
        ClearInputQueue();
        NotesTest::TearDown();
    }
    ScreenNotesUi screen;
};

TEST_F(NotesScreenForms, FindWordsDialogWithTheHistoryOnUpArrow) {
    FindHistory history;
    history.Add("older words");
    history.Add("newest");
    QueueKey(KeyUp);
    QueueKey(KeyUp);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    EXPECT_EQ(screen.AskFindWords("", history), std::optional<Text>("older words"));

    QueueKey(KeyUp);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    EXPECT_EQ(screen.AskFindWords("typed", history), std::optional<Text>("newest"));

    QueueKey(KeyEsc);
    EXPECT_EQ(screen.AskFindWords("cat", history), std::nullopt);

    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    EXPECT_EQ(screen.AskFindWords("cursor word", history), std::optional<Text>("cursor word"));
}

TEST_F(NotesScreenForms, ConfirmDeleteIgnoresKeysTypedBefore) {
    // An Enter typed before the box appeared must not answer it: the box throws it away and
    // then waits for input that never comes.
    QueueKey(KeyEnter);
    EXPECT_ANY_THROW(screen.ConfirmDelete());
}

TEST_F(NotesScreenForms, ListWindowEnterAndEscape) {
    SaveNew(Lines({"first quirl"}));
    SaveNew(Lines({"second quirl"}));
    SaveNew(Lines({"third quirl"}));
    QueueKey(KeyDown);
    QueueKey(KeyDown);
    QueueKey(KeyEnter);
    ListGroupCommand();
    EXPECT_EQ(TheGroup().CurrentIndex(), 3);
    EXPECT_EQ(editor.lines, Lines({"third quirl"}));

    QueueKey(KeyHome);
    QueueKey(KeyEsc);
    ListGroupCommand();
    EXPECT_EQ(TheGroup().CurrentIndex(), 3);

    QueueKey(KeyHome);
    QueueKey(KeyEnter);
    ListGroupCommand();
    EXPECT_EQ(TheGroup().CurrentIndex(), 1);
    EXPECT_EQ(editor.lines, Lines({"first quirl"}));
    // The window gave the screen back.
    EXPECT_EQ(ScreenRowUtf8(1), "");
}

// An editor that paints its text over the whole work area when redrawn, as the main editor
// does, so what a box puts back when it closes can be seen.
class PaintingEditor : public MemoryEditor {
public:
    void Redraw() override {
        for (int row = 3; row <= 24; ++row) {
            const std::size_t i = static_cast<std::size_t>(row - 3);
            PutCellText(1, row, Text::FromBytes(std::string(79, ' ')), 0x07);
            if (i < lines.size()) PutCellText(1, row, lines[i], 0x07);
        }
    }
};

TEST_F(NotesScreenForms, SavingNewQuirlLeavesNoTextUnderTheStatusBox) {
    // The New record is emptied and redrawn while "Saving..." is up; closing the box must not
    // put the old text back over the empty editor.
    PaintingEditor painting;
    SetEditorLink(&painting);
    painting.SetText(std::vector<Text>(22, Text::FromBytes(std::string(79, 'x'))));
    painting.Redraw();
    SaveQuirlCommand();
    EXPECT_EQ(TheGroup().MemberCount(), 1);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(ScreenRowUtf8(row), "") << "row " << row;
    SetEditorLink(&editor);
}

TEST_F(NotesScreenForms, ModifiedMarkFollowsSaveAndStepWithoutAKey) {
    std::unique_ptr<ScreenArea> keyLine = OpenArea(25, 1, 80, 1);
    CreateMainEditor(keyLine.get());
    ASSERT_TRUE(TheMainView->Open());
    InstallMainEditorLink();
    auto mark = [] { return ScreenRowText(25).bytes()[75]; };

    ASSERT_TRUE(TheQuirlText->AppendLine("typed text"));
    TheQuirlText->modified = true;
    TheMainEditor->AfterKey();
    ASSERT_EQ(mark(), '*');
    SaveQuirlCommand();   // the New record is saved and emptied
    EXPECT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(mark(), ' ');

    TheQuirlText->modified = true;
    TheMainEditor->AfterKey();
    TheGroup().StepGroup(+1);   // the member is loaded, unchanged
    EXPECT_EQ(TheGroup().CurrentIndex(), 1);
    EXPECT_EQ(mark(), ' ');

    ResetGroup();
    SetEditorLink(&editor);
    DisposeMainEditor();
}

}  // namespace
}  // namespace quirls::testing
