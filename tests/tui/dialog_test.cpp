// Dialog boxes and their fields, driven by queued keys and clicks on the headless screen.
#include "tui/dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "tests/tui/datestamp.h"
#include "tui/datetime.h"
#include "tui/fields.h"

namespace quirls {
namespace {

std::vector<Text> helpShown;
void RecordHelp(const Text& key) { helpShown.push_back(key); }

std::vector<Cell> WholeScreen() {
    std::vector<Cell> cells;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int col = 1; col <= ScreenCols; ++col) cells.push_back(GetCell(col, row));
    return cells;
}

bool Beeped() {
    for (const Tone& t : RequestedTones())
        if (t == Tone{220, 200}) return true;
    return false;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        saved_ = Country;
        Country = CountryInfo{};
        helpShown.clear();
        SetDialogHelp(&RecordHelp);
        DateTime now;
        now.year = 1992;
        now.month = 6;
        now.day = 15;
        now.hour = 14;
        now.minute = 20;
        SetClockOverride(now);
    }
    void TearDown() override {
        SetClockOverride(std::nullopt);
        SetDialogHelp(nullptr);
        Country = saved_;
    }

    CountryInfo saved_;
};

// A dialog of a check box, a three-way choice and a text field, as the setup dialogs build them.
struct Form {
    std::uint8_t flag = 0, choice = 0, okCancel = 9;
    Text name = "abc";
    KeyText key;

    void Run() {
        Dialog dlg(50, 12);
        dlg.WriteAt(2, 1, "Form");
        dlg.Add(std::make_unique<CheckBox>(3, 3, flag, "Protected", "T1"));
        dlg.Add(std::make_unique<ChoiceField>(3, 5, 3, choice, 3, "No        Yes       Only in DV", 10, "T2"));
        dlg.Add(std::make_unique<TextField>(3, 7, name, 8, "T3"));
        dlg.AddOkCancel(okCancel);
        dlg.Run(key);
        if (key == KeyEsc || okCancel == 1) dlg.RestoreAll();
    }
};

TEST_F(DialogTest, EnterMovesToOkAndSecondEnterClosesWithOk) {
    Form f;
    QueueKey(KeyTab);
    QueueKey(KeyTab);
    QueueKeys("d");
    QueueKey(KeyEnter);   // text field: to the OK button
    QueueKey(KeyEnter);   // OK
    f.Run();
    EXPECT_EQ(f.key, KeyEnter);
    EXPECT_EQ(f.okCancel, 0);
    EXPECT_EQ(f.name, Text("dabc"));   // insert mode at the cursor, position 1
}

TEST_F(DialogTest, EscapeCancelsAndRestoresEveryField) {
    Form f;
    QueueKeys(" ");          // check box on
    QueueKey(KeyTab);
    QueueKeys("  ");         // choice 2
    QueueKey(KeyTab);
    QueueKey(KeyEnd);
    QueueKeys("XYZ");
    QueueKey(KeyEsc);
    f.Run();
    EXPECT_EQ(f.key, KeyEsc);
    EXPECT_EQ(f.okCancel, 1);
    EXPECT_EQ(f.flag, 0);
    EXPECT_EQ(f.choice, 0);
    EXPECT_EQ(f.name, Text("abc"));
}

// The one ending of a dialog that can be cancelled: Esc and Cancel put every field back.
TEST_F(DialogTest, RunToAnswerKeepsTheFieldsOnlyForOk) {
    const struct {
        const char* name;
        std::vector<KeyText> ending;
        bool answer;
    } cases[] = {
        {"Esc", {KeyEsc}, false},
        {"Cancel", {KeyTab, KeyRight, KeyEnter}, false},
        {"OK", {KeyEnter, KeyEnter}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t flag = 0, okCancel = 0;
        Text name = "abc";
        Dialog dlg(50, 12);
        dlg.Add(std::make_unique<CheckBox>(3, 3, flag, "Protected", "T1"));
        dlg.Add(std::make_unique<TextField>(3, 7, name, 8, "T3"));
        dlg.AddOkCancel(okCancel);
        QueueKeys(" ");
        QueueKey(KeyTab);
        QueueKeys("x");
        for (const KeyText& key : c.ending) QueueKey(key);
        EXPECT_EQ(dlg.RunToAnswer(), c.answer);
        EXPECT_EQ(flag, c.answer ? 1 : 0);
        EXPECT_EQ(name, c.answer ? Text("xabc") : Text("abc"));
    }
}

// The program ending from inside a dialog (the terminal gone) keeps nothing unconfirmed.
Text* runningName = nullptr;
Text seenAfterRestore;
void EndWhileRunning() {
    RestoreRunningDialogs();
    seenAfterRestore = *runningName;
    QueueKey(KeyEsc);
}

TEST_F(DialogTest, RestoreRunningDialogsPutsBackTheDialogsStillRunning) {
    Text name = "abc";
    runningName = &name;
    std::uint8_t okCancel = 0;
    Dialog dlg(50, 12);
    dlg.Add(std::make_unique<TextField>(3, 7, name, 8, "T3"));
    dlg.AddOkCancel(okCancel);
    QueueKeys("typed ");
    SetDialogIdle(&EndWhileRunning);
    dlg.RunToAnswer();
    SetDialogIdle(nullptr);
    EXPECT_EQ(seenAfterRestore, Text("abc"));
    // Once Run has returned the dialog is no longer running: nothing is put back again.
    name = "kept";
    RestoreRunningDialogs();
    EXPECT_EQ(name, Text("kept"));
}

TEST_F(DialogTest, HotLetterOnTheBarChoosesCancelAndCloses) {
    Form f;
    QueueKey(KeyShiftTab);   // from the first field to the bar, Cancel chosen
    QueueKey(KeyLeft);       // OK
    QueueKeys("c");
    f.Run();
    EXPECT_EQ(f.key, KeyEnter);
    EXPECT_EQ(f.okCancel, 1);
}

TEST_F(DialogTest, ShiftTabFromFirstFieldReachesBarWithCancel) {
    Form f;
    f.flag = 1;
    QueueKeys(" ");          // flag off
    QueueKey(KeyShiftTab);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.okCancel, 1);
    EXPECT_EQ(f.flag, 1);    // restored by the caller
}

TEST_F(DialogTest, TabPastTheLastButtonWrapsToFirstFieldAndResetsBar) {
    Form f;
    QueueKey(KeyShiftTab);   // bar, Cancel
    QueueKey(KeyTab);        // leaves the bar: first field, bar back on OK
    QueueKeys("x");          // check box toggles on "x"
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.okCancel, 0);
    EXPECT_EQ(f.flag, 1);
}

TEST_F(DialogTest, ChoiceBlankOnLastItemWrapsToFirst) {
    Form f;
    f.choice = 2;
    QueueKey(KeyTab);
    QueueKeys(" ");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.choice, 0);
}

TEST_F(DialogTest, ChoiceDrawsBulletOnChosenItem) {
    std::uint8_t choice = 1, ok;
    Dialog dlg(50, 10);
    auto& field = dlg.Add(std::make_unique<ChoiceField>(3, 3, 2, choice, 3, "No   Yes  Maybe", 5, "T"));
    dlg.AddOkCancel(ok);
    int row = field.y, col = field.x;
    EXPECT_EQ(GetCell(col + 1, row).ch, ' ');
    EXPECT_EQ(GetCell(col + 9 + 1, row).ch, 7);
    EXPECT_EQ(GetCell(col + 1, row + 1).ch, ' ');   // the third item on the second row
    EXPECT_EQ(GetCell(col + 4, row + 1).ch, 'M');
}

TEST_F(DialogTest, TextFieldEditingKeys) {
    struct Case {
        const char* start;
        bool insert;
        std::vector<KeyText> keys;
        const char* result;
    } cases[] = {
        {"12345678", true, {KeyText("x")}, "12345678"},                      // full: insert refused
        {"12345678", false, {KeyText("x")}, "x2345678"},                     // overwrite replaces
        {"abc", false, {KeyEnd, KeyText("d")}, "abcd"},                     // overwrite appends at end
        {"abc", true, {KeyRight, KeyRight, KeyRight, KeyText("x")}, "abxc"},  // Right stops on last
        {"abc", true, {KeyEnd, KeyText("x")}, "abcx"},
        {"abc", true, {KeyEnd, KeyBackspace}, "ab"},
        {"abc", true, {KeyBackspace}, "abc"},                                // nothing before position 1
        {"abc", true, {KeyDel}, "bc"},
        {"abc", true, {KeyRight, KeyText("\x19")}, "a"},                     // Ctrl-Y to the end
        {"abc", true, {KeyEnd, KeyLeft, KeyText("\x07")}, "ab"},             // Ctrl-S left, Ctrl-G deletes
        {"abc", true, {KeyText("\x04"), KeyText("\x13"), KeyText("x")}, "xabc"},
        {"abc", true, {KeyEnd, KeyHome, KeyText("x")}, "xabc"},
        {"abc", true, {KeyIns, KeyText("x")}, "xbc"},                        // Ins switches to overwrite
        {"", false, {KeyText("1"), KeyText("2")}, "12"},
        {"abc", true, {KeyText("\x1f"), KeyText(std::string(1, '\xFE').c_str())}, "abc"},  // not typable
    };
    for (const Case& c : cases) {
        StartHeadless();
        InsertMode = c.insert;
        Text value = c.start;
        std::uint8_t ok;
        {
            Dialog dlg(40, 8);
            dlg.Add(std::make_unique<TextField>(2, 2, value, 8, "T"));
            dlg.AddOkCancel(ok);
            for (const KeyText& k : c.keys) QueueKey(k);
            QueueKey(KeyEnter);
            QueueKey(KeyEnter);
            KeyText key;
            dlg.Run(key);
        }
        EXPECT_EQ(value, Text(c.result)) << "start '" << c.start << "'";
    }
}

TEST_F(DialogTest, TextFieldTypesTextFromTheTerminalAndAPasteLeavesNoField) {
    // As the terminal sends them: "•" and "←" as UTF-8 are glyphs (07h and 1Bh), not Ctrl-G
    // and Esc; a pasted tab is a blank and a pasted line end does not leave the field; then
    // Enter typed twice leaves the field and presses OK.
    struct Case {
        std::string input;
        const char* result;
    } cases[] = {
        {"\xE2\x80\xA2\xE2\x86\x90x", "\x07\x1bx"},
        {"\x1b[200~a\tb\r\nc\x1b[201~", "a bc"},
        {"ab\x07", "ab"},   // a typed Ctrl-G still deletes (nothing under the cursor here)
    };
    for (const Case& c : cases) {
        StartHeadless();
        Text value;
        std::uint8_t ok = 1;
        KeyText key;
        {
            Dialog dlg(40, 8);
            dlg.Add(std::make_unique<TextField>(2, 2, value, 20, "T"));
            dlg.AddOkCancel(ok);
            QueueInput(c.input + "\r\r");
            dlg.Run(key);
        }
        EXPECT_EQ(value, Text::FromBytes(c.result)) << c.input;
        EXPECT_EQ(ok, 0) << c.input;
    }
}

TEST_F(DialogTest, TextFieldShowsTextPaddedInGreyAndCursorAtPosition) {
    Text value = "hi";
    std::uint8_t ok;
    Dialog dlg(40, 8);
    auto& field = dlg.Add(std::make_unique<TextField>(2, 2, value, 6, "T"));
    dlg.AddOkCancel(ok);
    EXPECT_EQ(GetCell(field.x, field.y), (Cell{'h', 0x07}));
    EXPECT_EQ(GetCell(field.x + 5, field.y), (Cell{' ', 0x07}));
    EXPECT_EQ(GetCell(field.x + 6, field.y).attr, 0x70);
    field.Draw();
    EXPECT_EQ(WhereX(), field.x);
    EXPECT_EQ(WhereY(), field.y);
}

TEST_F(DialogTest, ClickMovesFocusAndMissedClickBeeps) {
    Form f;
    // The frame of a 50 x 12 dialog on 80 x 25: left 15, top 7.
    QueueMouseClick(15 + 3 + 1, 7 + 3);    // on the focused check box: toggles it
    QueueKey(KeyTab);
    QueueMouseClick(2, 2);                 // nothing there
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(f.flag, 1);
    EXPECT_EQ(f.okCancel, 0);
}

TEST_F(DialogTest, ClickOnAnotherFieldFocusesIt) {
    Form f;
    QueueMouseClick(15 + 3 + 2, 7 + 7);   // into the text field
    QueueKeys("Z");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.name, Text("Zabc"));
    EXPECT_FALSE(Beeped());
}

TEST_F(DialogTest, ClickInAChoiceChoosesTheItemUnderIt) {
    Form f;
    // Choice at (18, 12): items in cells of 14 columns; a click past the last item chooses
    // the first.
    QueueMouseClick(18 + 1, 12);            // focuses the choice
    QueueKey(KeyF1);
    QueueMouseClick(18 + 28 + 3, 12);       // "Only in DV"
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.choice, 2);
}

TEST_F(DialogTest, PressAndDragInATextFieldPlaceTheCursor) {
    Form f;
    f.name = "abcdef";
    QueueKey(KeyTab);
    QueueKey(KeyTab);                       // the text field at (18, 14)
    QueueMousePress(18 + 1, 14);
    QueueMouseDrag(18 + 4, 14);             // cursor on "e"
    QueueMouseRelease(18 + 4, 14);
    QueueKeys("X");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.name, Text("abcdXef"));
}

TEST_F(DialogTest, ClickOutsideMultiButtonBarBeepsAndIsIgnored) {
    Form f;
    QueueKey(KeyShiftTab);                 // the bar, Cancel chosen
    QueueMouseClick(15 + 3 + 1, 7 + 3);    // on the check box: the bar ignores it
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(f.okCancel, 1);              // still Cancel: the click changed nothing
}

TEST_F(DialogTest, ClickOnAButtonPressesIt) {
    Form f;
    QueueKey(KeyShiftTab);
    // Bar at x = 50/2 - 10 = 15, y = 10: OK box from column 15+15, Cancel from 15+15+12.
    QueueMouseClick(15 + 15 + 12 + 3, 7 + 10 + 1);
    f.Run();
    EXPECT_EQ(f.key, KeyEnter);
    EXPECT_EQ(f.okCancel, 1);
    EXPECT_FALSE(Beeped());
}

TEST_F(DialogTest, RightClickIsEscape) {
    Form f;
    QueueKeys(" ");
    QueueMouseClick(5, 5, true);
    f.Run();
    EXPECT_EQ(f.key, KeyEsc);
    EXPECT_EQ(f.flag, 0);
    EXPECT_EQ(f.okCancel, 1);
}

TEST_F(DialogTest, F1ShowsTheFocusedFieldsHelp) {
    Form f;
    QueueKey(KeyF1);
    QueueKey(KeyTab);
    QueueKey(KeyTab);
    QueueKey(KeyF1);
    QueueKey(KeyEnter);
    QueueKey(KeyF1);
    QueueKey(KeyEnter);
    f.Run();
    ASSERT_EQ(helpShown.size(), 3u);
    EXPECT_EQ(helpShown[0], Text("T1"));
    EXPECT_EQ(helpShown[1], Text("T3"));
    EXPECT_EQ(helpShown[2], Text("DiagOkCl"));
}

TEST_F(DialogTest, ClosingGivesBackTheScreenExactly) {
    for (int row = 1; row <= 25; ++row) {
        GotoXY(1, row);
        TextAttr = static_cast<unsigned char>(0x10 + row);
        ConsoleWrite(Text(79, static_cast<char>('A' + row)));
    }
    GotoXY(7, 3);
    TextAttr = 0x1E;
    const std::vector<Cell> before = WholeScreen();
    {
        Form f;
        QueueKey(KeyEsc);
        f.Run();
    }
    EXPECT_EQ(WholeScreen(), before);
    EXPECT_EQ(WhereX(), 7);
    EXPECT_EQ(WhereY(), 3);
    EXPECT_EQ(TextAttr, 0x1E);
}

TEST_F(DialogTest, DialogIsCentredWithFrameAndShadow) {
    std::uint8_t ok;
    Dialog dlg(50, 12);
    dlg.AddOkCancel(ok);
    // top = 25/2 - 12/2 + 1 = 7, left = 80/2 - 50/2 = 15
    EXPECT_EQ(dlg.FrameTop(), 7);
    EXPECT_EQ(dlg.FrameLeft(), 15);
    EXPECT_EQ(GetCell(15, 7), (Cell{0xDA, 0x70}));
    EXPECT_EQ(GetCell(64, 18), (Cell{0xD9, 0x70}));
    EXPECT_EQ(GetCell(65, 8), (Cell{' ', 0x07}));    // shadow, right
    EXPECT_EQ(GetCell(16, 19), (Cell{' ', 0x07}));   // shadow, below
    // OK/Cancel bar at (50/2 - 10, 12 - 2): OK chosen, double frame; hot letters bright.
    EXPECT_EQ(GetCell(15 + 15, 7 + 10).ch, 0xC9);
    EXPECT_EQ(GetCell(15 + 15 + 12, 7 + 10).ch, 0xDA);
    EXPECT_EQ(GetCell(15 + 15 + 4, 7 + 11), (Cell{'O', 0x0F}));
    EXPECT_EQ(GetCell(15 + 15 + 12 + 2, 7 + 11), (Cell{'C', 0x0F}));
}

// --- Date fields ----------------------------------------------------------------------------

struct DateForm {
    DateStamp when;
    std::uint8_t ok = 0;
    KeyText key;
    explicit DateForm(DateStamp start) : when(start) {}
    void Run(bool restoreOnCancel = true) {
        Dialog dlg(50, 10);
        dlg.Add(std::make_unique<DateField>(3, 3, when, 0x70, "D"));
        dlg.AddOkCancel(ok);
        dlg.Run(key);
        if (restoreOnCancel && (key == KeyEsc || ok == 1)) dlg.RestoreAll();
    }
};

TEST_F(DialogTest, DateFieldCompletesShortForm) {
    DateForm f(NoDate);
    QueueKeys("7/4");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.when, Stamp(1992, 7, 4));
}

TEST_F(DialogTest, DateFieldOverwritesAndRestoresInsertMode) {
    InsertMode = true;
    DateForm f(Stamp(1992, 6, 15, 9, 5));
    QueueKeys("07/04");       // over "06/15"
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.when, Stamp(1992, 7, 4, 9, 5));
    EXPECT_TRUE(InsertMode);
}

TEST_F(DialogTest, DateFieldWithMonth13ShowsTodayAndKeepsFocus) {
    DateForm f(Stamp(1992, 1, 2, 3, 4));
    QueueKeys("13");
    QueueKey(KeyEnter);       // invalid: today's date and time, focus stays
    QueueKey(KeyEnter);       // the replacement is valid: on to OK
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.when, Stamp(1992, 6, 15, 14, 20));
}

TEST_F(DialogTest, DateFieldLeftInvalidWithEscapeRestoresAndBeeps) {
    DateForm f(Stamp(1992, 1, 2, 3, 4));
    QueueKeys("13");
    QueueKey(KeyEsc);
    f.Run(false);
    EXPECT_EQ(f.when, Stamp(1992, 1, 2, 3, 4));
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(f.ok, 1);
}

TEST_F(DialogTest, DateFieldEmptyMeansNoDate) {
    DateForm f(Stamp(1992, 1, 2, 3, 4));
    QueueKey(KeyText("\x19"));   // Ctrl-Y clears
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.when, NoDate);
}

TEST_F(DialogTest, DateFieldTabJumpsToTimeThenLeaves) {
    DateForm f(Stamp(1992, 6, 15, 9, 5));
    QueueKey(KeyTab);          // to the time part
    QueueKeys("10:30");
    QueueKey(KeyTab);          // leaves: the bar
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.when, Stamp(1992, 6, 15, 10, 30));
}

TEST_F(DialogTest, TabLeavesAnEmptyDateField) {
    DateForm f(NoDate);
    QueueKey(KeyTab);          // no time part to jump to: on to the bar
    QueueKeys("c");            // Cancel
    f.Run();
    EXPECT_EQ(f.ok, 1);
    EXPECT_EQ(f.when, NoDate);
}

// --- Message box ------------------------------------------------------------------------------

TEST_F(DialogTest, MessageBoxTimesOutAsEnter) {
    MessageBox box(30, 7);
    box.timeout = 2;
    box.DrawAll();
    KeyText key;
    box.RunTimed(key);
    EXPECT_EQ(key, KeyEnter);
}

TEST_F(DialogTest, MessageBoxClosesOnKey) {
    MessageBox box(30, 7);
    box.DrawAll();
    QueueKey(KeyEnter);
    KeyText key;
    box.RunTimed(key);
    EXPECT_EQ(key, KeyEnter);
    // The OK button sits at (30/2 - 3, 7 - 4) of the frame.
    EXPECT_EQ(GetCell(box.FrameLeft() + 12 + 2, box.FrameTop() + 3 + 1), (Cell{'O', 0x0F}));
}

}  // namespace
}  // namespace quirls
