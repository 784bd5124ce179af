// The calendar date picker and the file picker on the headless screen.
#include "tui/datepicker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "tests/tui/datestamp.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/filepicker.h"

namespace quirls {
namespace {

class DatePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        DateTime now;
        now.year = 1992;
        now.month = 6;
        now.day = 15;
        now.hour = 11;
        SetClockOverride(now);
    }
    void TearDown() override { SetClockOverride(std::nullopt); }

    // Screen position of the picker's inner (x, y): the window is at row 5, column 36.
    static int ScreenCol(int x) { return 36 + x; }
    static int ScreenRow(int y) { return 5 + y; }
    static Text Inner(int x, int y, int n) {
        return ScreenRowText(ScreenRow(y)).substr(static_cast<std::size_t>(ScreenCol(x) - 1), static_cast<std::size_t>(n));
    }
};

TEST_F(DatePickerTest, MovesOfTheHighlightedDay) {
    struct Case {
        DateStamp start;
        KeyText key;
        DateStamp expected;
    } cases[] = {
        {Stamp(1992, 12, 31), KeyRight, Stamp(1993, 1, 1)},
        {Stamp(1992, 3, 1), KeyLeft, Stamp(1992, 2, 29)},
        {Stamp(1992, 2, 28), KeyDown, Stamp(1992, 3, 6)},       // Friday to the first Friday of March
        {Stamp(1992, 3, 3), KeyUp, Stamp(1992, 2, 25)},         // Tuesday to the last Tuesday of February
        {Stamp(1992, 2, 29), KeyCtrlPgDn, Stamp(1993, 2, 28)},
        {Stamp(1992, 2, 29), KeyCtrlPgUp, Stamp(1991, 2, 28)},
        {Stamp(1992, 3, 31), KeyPgUp, Stamp(1992, 2, 29)},
        {Stamp(1993, 1, 31), KeyPgDn, Stamp(1993, 2, 28)},
        {Stamp(1992, 12, 15), KeyPgDn, Stamp(1993, 1, 15)},
        {Stamp(1995, 9, 9), KeyHome, Stamp(1992, 6, 15)},
        {Stamp(1980, 1, 1), KeyLeft, Stamp(1980, 12, 31)},      // the year stays at the first one
        {Stamp(1980, 1, 10), KeyPgUp, Stamp(1980, 12, 10)},
        {Stamp(2079, 12, 31), KeyRight, Stamp(2079, 1, 1)},     // and at the last one
        {Stamp(2079, 5, 5), KeyCtrlPgDn, Stamp(2079, 5, 5)},
        {Stamp(1992, 6, 15), KeyText("x"), Stamp(1992, 6, 15)},
    };
    for (const Case& c : cases) {
        StartHeadless();
        DatePicker picker(5, 36, c.start, 0x70);
        KeyText key = c.key;
        picker.HandleKey(key);
        EXPECT_EQ(PackDateTime(picker.Current()), c.expected) << ToUtf8(FormatDateTime(c.start));
        EXPECT_EQ(picker.Shown().month, picker.Current().month);
        EXPECT_EQ(picker.Shown().year, picker.Current().year);
    }
}

TEST_F(DatePickerTest, DrawsTheMonthWithTodayTurnedAndTheCursorMarked) {
    DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
    EXPECT_EQ(Inner(1, 1, 9), Text("June     "));
    EXPECT_EQ(Inner(30, 1, 4), Text("1992"));
    EXPECT_EQ(Inner(1, 3, 33), Text("Sun  Mon  Tue  Wen  Thu  Fri  Sat"));
    // 1 June 1992 is a Monday: cell 1 of the first week row.
    EXPECT_EQ(Inner(7, 5, 2), Text(" 1"));
    // Today, the 15th (Monday, third week), in the attribute turned round: 70h gives 07h.
    int col = picker.CellColumn(15), row = picker.CellRow(15);
    EXPECT_EQ(Inner(col + 1, row, 2), Text("15"));
    EXPECT_EQ(GetCell(ScreenCol(col + 1), ScreenRow(row)).attr, 0x07);
    EXPECT_EQ(GetCell(ScreenCol(picker.CellColumn(16) + 1), ScreenRow(picker.CellRow(16))).attr, 0x70);
    // The help line on the bottom row.
    EXPECT_EQ(ScreenRowUtf8(25), " Move cursor to select day ║ PgUp/Dn = months ║ Home=today ║ <Esc> to end");
    QueueKey(KeyEsc);
    DateStamp result = picker.Run();
    EXPECT_EQ(result, NoDate);
}

TEST_F(DatePickerTest, CursorMarkersFollowTheMoves) {
    DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
    KeyText key = KeyRight;
    picker.HandleKey(key);
    int col = picker.CellColumn(4), row = picker.CellRow(4);
    EXPECT_EQ(Inner(col, row, 4), Text("> 4<"));
    EXPECT_EQ(Inner(picker.CellColumn(3), picker.CellRow(3), 4), Text("  3 "));
    EXPECT_EQ(WhereX(), ScreenCol(col + 1));
    EXPECT_EQ(WhereY(), ScreenRow(row));
}

TEST_F(DatePickerTest, NoDateStartsOnToday) {
    DatePicker picker(5, 36, NoDate, 0x70);
    QueueKey(KeyEnter);
    EXPECT_EQ(picker.Run(), Stamp(1992, 6, 15));
}

TEST_F(DatePickerTest, EnterGivesTheDayAtMidnightAndEscapeGivesNothing) {
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3, 17, 45), 0x70);
        QueueKey(KeyRight);
        QueueKey(KeyEnter);   // typed ahead: dropped, but it still ends the picker
        EXPECT_EQ(picker.Run(), Stamp(1992, 6, 4));
    }
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueKey(KeyRight);
        QueueKey(KeyEsc);
        EXPECT_EQ(picker.Run(), NoDate);
    }
}

TEST_F(DatePickerTest, KeysTypedAheadAreDropped) {
    DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyEnter);
    EXPECT_EQ(picker.Run(), Stamp(1992, 6, 4));
}

TEST_F(DatePickerTest, AnEnterOrEscDroppedAmongTypedAheadKeysStillEndsIt) {
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueKey(KeyRight);
        QueueKey(KeyEnter);
        QueueKey(KeyRight);   // typed after the Enter: dropped with it
        EXPECT_EQ(picker.Run(), Stamp(1992, 6, 4));
    }
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueKey(KeyRight);
        QueueKey(KeyEsc);
        QueueKey(KeyLeft);
        EXPECT_EQ(picker.Run(), NoDate);
    }
}

TEST_F(DatePickerTest, ClicksOnTheGrid) {
    // June 1992: the 1st is cell 1, the 30th cell 30.
    struct Case {
        int cell;
        DateStamp expected;
    } cases[] = {
        {0, Stamp(1992, 6, 1)},     // empty cell before the 1st
        {33, Stamp(1992, 6, 30)},   // empty cell after the last day
        {10, Stamp(1992, 6, 10)},
        {3, Stamp(1992, 6, 3)},     // the highlighted day: chosen at once
    };
    for (const Case& c : cases) {
        StartHeadless();
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        int x = (c.cell % 7) * 5 + 2, y = (c.cell / 7) * 2 + 5;
        QueueMouseClick(ScreenCol(x), ScreenRow(y));
        if (c.expected != Stamp(1992, 6, 3)) QueueKey(KeyEnter);
        EXPECT_EQ(picker.Run(), c.expected) << "cell " << c.cell;
    }
}

TEST_F(DatePickerTest, ClickOnNextAndPrevBoxesChangesTheMonth) {
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueMouseClick(ScreenCol(21), ScreenRow(16));   // Next
        QueueKey(KeyEnter);
        EXPECT_EQ(picker.Run(), Stamp(1992, 7, 3));
        EXPECT_EQ(Inner(1, 1, 9), Text("July     "));
    }
    {
        StartHeadless();
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueMouseClick(ScreenCol(30), ScreenRow(15));   // Prev
        QueueKey(KeyEnter);
        EXPECT_EQ(picker.Run(), Stamp(1992, 5, 3));
    }
}

TEST_F(DatePickerTest, RightClickIsEscape) {
    DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
    QueueMouseClick(10, 10, true);
    EXPECT_EQ(picker.Run(), NoDate);
}

TEST_F(DatePickerTest, ClosingRestoresTheScreenAndTheBottomRow) {
    for (int row = 1; row <= 25; ++row) {
        GotoXY(1, row);
        ConsoleWrite(Text(79, static_cast<char>('a' + row % 26)));
    }
    std::vector<Cell> before;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) before.push_back(GetCell(col, row));
    {
        DatePicker picker(5, 36, Stamp(1992, 6, 3), 0x70);
        QueueKey(KeyEsc);
        picker.Run();
    }
    std::vector<Cell> after;
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) after.push_back(GetCell(col, row));
    EXPECT_EQ(after, before);
}

// --- File picker ------------------------------------------------------------------------------

class FilePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        root_ = std::filesystem::temp_directory_path() /
                ("quirls-picker-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "alpha");
        std::filesystem::create_directories(root_ / "Beta");
        for (const char* name : {"b.txt", "a.txt", "C.TXT", ".hidden", "notes.doc", "alpha/inner.txt"})
            std::ofstream(root_ / name) << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string Dir() const { return root_.string() + "/"; }
    std::filesystem::path root_;
};

std::vector<std::string> Names(const std::vector<PickerEntry>& entries) {
    std::vector<std::string> names;
    for (const PickerEntry& e : entries) names.push_back(ToUtf8(e.name) + (e.directory ? "/" : ""));
    return names;
}

TEST_F(FilePickerTest, DirectoriesFirstThenMatchingFilesInByteOrder) {
    EXPECT_EQ(Names(ReadPickerEntries(Dir() + "*")),
              (std::vector<std::string>{"../", "Beta/", "alpha/", "C.TXT", "a.txt", "b.txt", "notes.doc"}));
    EXPECT_EQ(Names(ReadPickerEntries(Dir() + "*.txt")),
              (std::vector<std::string>{"../", "Beta/", "alpha/", "a.txt", "b.txt"}));
    EXPECT_EQ(Names(ReadPickerEntries(Dir() + "nothing/*")), std::vector<std::string>{});
}

TEST_F(FilePickerTest, EnterOnAFileGivesItsFullPath) {
    // Entries: .., Beta, alpha, C.TXT, a.txt ...; three Rights reach C.TXT, Down four on.
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyEnter);
    std::string chosen;
    ASSERT_TRUE(PickFile(Dir() + "*", chosen));
    EXPECT_EQ(chosen, Dir() + "a.txt");
}

TEST_F(FilePickerTest, DotDotGoesUpAndHighlightsTheDirectoryLeft) {
    QueueKey(KeyEnter);   // ".." in alpha
    QueueKey(KeyRight);   // from alpha/ to C.TXT
    QueueKey(KeyEnter);
    std::string chosen;
    ASSERT_TRUE(PickFile(Dir() + "alpha/*", chosen));
    EXPECT_EQ(chosen, Dir() + "C.TXT");
}

TEST_F(FilePickerTest, EnterOnADirectoryOpensItWithTheSameMask) {
    QueueKey(KeyRight);
    QueueKey(KeyRight);   // alpha/
    QueueKey(KeyEnter);
    QueueKey(KeyRight);   // from .. to inner.txt
    QueueKey(KeyEnter);
    std::string chosen;
    ASSERT_TRUE(PickFile(Dir() + "*.txt", chosen));
    EXPECT_EQ(chosen, Dir() + "alpha/inner.txt");
}

TEST_F(FilePickerTest, EscapeChoosesNothing) {
    QueueKey(KeyDown);
    QueueKey(KeyEsc);
    std::string chosen = "unchanged";
    EXPECT_FALSE(PickFile(Dir() + "*", chosen));
    EXPECT_EQ(chosen, "unchanged");
}

TEST_F(FilePickerTest, ManyEntriesScrollOneRowAtATime) {
    for (int i = 0; i < 60; ++i) std::ofstream(root_ / ("f" + std::to_string(100 + i))) << "x";
    // 3 directories + 64 files; 32 shown. Eight Downs move to entry 32: the view scrolls one row.
    for (int i = 0; i < 8; ++i) QueueKey(KeyDown);
    QueueKey(KeyEnter);
    std::string chosen;
    ASSERT_TRUE(PickFile(Dir() + "*", chosen));
    auto entries = ReadPickerEntries(Dir() + "*");
    EXPECT_EQ(chosen, Dir() + ToUtf8(entries[32].name));
}

TEST_F(FilePickerTest, ClickMovesTheHighlightAndDoubleClickChooses) {
    // Entries: .., Beta, alpha, C.TXT on the first row, a.txt, b.txt, notes.doc on the
    // second; cells of 13 columns from column 14, row 9.
    {
        QueueMouseClick(14 + 13 * 3 + 2, 9);   // C.TXT: highlighted, not chosen
        QueueKey(KeyEnter);
        std::string chosen;
        ASSERT_TRUE(PickFile(Dir() + "*", chosen));
        EXPECT_EQ(chosen, Dir() + "C.TXT");
    }
    {
        QueueMouseClick(14 + 13 + 2, 10);      // b.txt, twice: chosen at once
        QueueMouseClick(14 + 13 + 2, 10);
        std::string chosen;
        ASSERT_TRUE(PickFile(Dir() + "*", chosen));
        EXPECT_EQ(chosen, Dir() + "b.txt");
    }
}

// A dialog of one file-name field, as the import and export dialogs use it: 78 x 9, frame at
// column 1, row 9; the field at column 3, row 12.
struct FileForm {
    std::string path;
    std::uint8_t ok = 0;
    KeyText key;
    void Run() {
        Dialog dlg(78, 9);
        dlg.Add(std::make_unique<FileNameField>(2, 3, path, 73, "T"));
        dlg.AddOkCancel(ok);
        dlg.Run(key);
    }
};

TEST_F(FilePickerTest, FileNameFieldOpensThePickerOnEnterAndTakesTheChoice) {
    FileForm f;
    f.path = Dir();          // a directory: "*" is appended
    QueueKey(KeyEnter);                    // the mask opens the picker
    for (int i = 0; i < 4; ++i) QueueKey(KeyRight);
    QueueKey(KeyEnter);                    // a.txt: the field is left, the focus on OK
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.path, Dir() + "a.txt");
    EXPECT_EQ(f.ok, 0);
}

TEST_F(FilePickerTest, FileNameFieldExpandsRelativeNamesAndKeepsTheMaskAfterEscape) {
    FileForm f;
    f.path = Dir() + "alpha/../";
    {
        Dialog dlg(78, 9);
        dlg.Add(std::make_unique<FileNameField>(2, 3, f.path, 73, "T"));
        EXPECT_EQ(f.path, Dir() + "*");
    }
    QueueKey(KeyEnter);                    // picker
    QueueKey(KeyEsc);                      // nothing chosen: back to editing the mask
    QueueKey(KeyTab);                      // left with the mask
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.path, Dir() + "*");
    EXPECT_EQ(f.ok, 0);
}

// Names with letters CP437 lacks: shown with "?" for them, picked, edited and left as the
// file system has them, and never taken for a mask.
TEST_F(FilePickerTest, NamesOutsideCp437AreShownPickedAndEditedWhole) {
    const std::string lodz = "\xC5\x81\xC3\xB3\x64\xC5\xBA";   // Łódź
    std::filesystem::create_directories(root_ / "names" / (lodz + "-dir"));
    std::ofstream(root_ / "names" / (lodz + ".txt")) << "x";
    const std::string names = Dir() + "names/";
    auto entries = ReadPickerEntries(names + "*");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, Text::FromBytes("?\xA2" "d?-dir"));
    EXPECT_EQ(entries[1].path, lodz + "-dir");
    EXPECT_EQ(entries[2].name, Text::FromBytes("?\xA2" "d?.txt"));

    // Into the directory and out again (".." finds it by its real name), then the file.
    QueueKey(KeyRight);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);   // ".."
    QueueKey(KeyRight);
    QueueKey(KeyEnter);
    std::string chosen;
    ASSERT_TRUE(PickFile(names + "*", chosen));
    EXPECT_EQ(chosen, names + lodz + ".txt");

    // In a file-name field: Enter leaves it (the shown "?" is no wild card); the name is
    // edited around the letters it cannot show.
    FileForm f;
    f.path = chosen;
    QueueKey(KeyEnd);
    for (int i = 0; i < 3; ++i) QueueKey(KeyBackspace);
    QueueKeys("doc");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.path, names + lodz + ".doc");
    EXPECT_EQ(f.ok, 0);
    EXPECT_EQ(f.key, KeyEnter);

    // Typed from the terminal, such a name is shown with "?" and is no wild card either.
    FileForm typed;
    typed.path = names + "a";
    QueueKey(KeyEnd);
    QueueKey(KeyBackspace);
    QueueInput(lodz + ".txt");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    typed.Run();
    EXPECT_EQ(typed.path, names + lodz + ".txt");
    EXPECT_EQ(typed.ok, 0);
}

TEST_F(FilePickerTest, DoubleClickOnAFileNameOpensThePickerOnItsDirectory) {
    FileForm f;
    f.path = Dir() + "a.txt";
    QueueMouseClick(5, 12);
    QueueMouseClick(5, 12);                // double click: the picker on the directory
    for (int i = 0; i < 5; ++i) QueueKey(KeyRight);
    QueueKey(KeyEnter);                    // b.txt
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.path, Dir() + "b.txt");
}

TEST_F(FilePickerTest, PathLongerThanItsFieldCanBeTypedAndShowsThePartAroundTheCursor) {
    InsertMode = true;
    std::string path = Dir() + "a.txt";          // far longer than the 12 columns shown
    const std::size_t len = path.size();
    std::uint8_t ok;
    Dialog dlg(40, 8);
    auto& field = dlg.Add(std::make_unique<FileNameField>(2, 2, path, 12, "T"));
    dlg.AddOkCancel(ok);
    auto shown = [&] { return ScreenRowText(field.y).substr(static_cast<std::size_t>(field.x - 1), 12); };
    EXPECT_EQ(shown(), Text::FromBytes(path.substr(0, 12)));   // the cursor on the first character

    QueueKey(KeyEnd);
    QueueKeys("x");                              // typed past the field's width
    QueueKey(KeyTab);
    KeyText key;
    field.Edit(key);
    EXPECT_EQ(path, Dir() + "a.txtx");
    EXPECT_EQ(shown(), Text::FromBytes(path.substr(len + 1 - 11, 11)) + " ");   // the end, and room for the cursor
    EXPECT_EQ(WhereX(), field.x + 11);

    QueueKey(KeyHome);
    QueueKey(KeyTab);
    field.Edit(key);
    EXPECT_EQ(shown(), Text::FromBytes(path.substr(0, 12)));
    EXPECT_EQ(WhereX(), field.x);
}

// A user's double click reaches the program as two clicks read one after the other: the
// field takes the first alone and sees the second while it waits again.
int idleTurns = 0;
void SecondClickThenPickB() {
    if (++idleTurns == 1) {
        QueueMouseClick(5, 12);
        return;
    }
    for (int i = 0; i < 5; ++i) QueueKey(KeyRight);
    QueueKey(KeyEnter);                    // b.txt in the picker
    QueueKey(KeyEnter);                    // OK
}

TEST_F(FilePickerTest, DoubleClickReadAsTwoClicksOpensThePicker) {
    FileForm f;
    f.path = Dir() + "a.txt";
    QueueMouseClick(5, 12);
    idleTurns = 0;
    SetDialogIdle(&SecondClickThenPickB);
    f.Run();
    SetDialogIdle(nullptr);
    EXPECT_EQ(f.path, Dir() + "b.txt");
}

TEST_F(FilePickerTest, EscapeInThePickerAfterADoubleClickBringsTheNameBack) {
    FileForm f;
    f.path = Dir() + "a.txt";
    QueueMouseClick(5, 12);
    QueueMouseClick(5, 12);
    QueueKey(KeyEsc);                      // picker: no choice, the name comes back
    QueueKey(KeyEnter);                    // no wildcard: the field is left
    QueueKey(KeyEnter);
    f.Run();
    EXPECT_EQ(f.path, Dir() + "a.txt");
    EXPECT_EQ(f.ok, 0);
}

std::vector<Text> pickerScreen;
std::vector<std::vector<unsigned char>> pickerAttrs;
void LookThenEscape() {
    pickerScreen.clear();
    pickerAttrs.clear();
    for (int row = 1; row <= 25; ++row) {
        pickerScreen.push_back(ScreenRowText(row));
        pickerAttrs.push_back(ScreenRowAttrs(row));
    }
    QueueKey(KeyEsc);
}

TEST_F(FilePickerTest, LongNamesAreCutInTheirCellAndShownWholeWhenHighlighted) {
    std::ofstream(root_ / "a-very-long-file-name.txt") << "x";
    SetDialogIdle(&LookThenEscape);
    for (int i = 0; i < 3; ++i) QueueKey(KeyRight);   // .., Beta, alpha, then the long name
    std::string chosen;
    EXPECT_FALSE(PickFile(Dir() + "*.txt", chosen));
    SetDialogIdle(nullptr);
    ASSERT_FALSE(pickerScreen.empty());
    // The window: 54 x 10 centred at column 13, row 8; cells of 13 from column 14, row 9.
    EXPECT_EQ(pickerScreen[8].substr(13, 39), Text("../          Beta/        alpha/       "));
    EXPECT_EQ(pickerScreen[8].substr(52, 12), Text("a-very-long~"));
    EXPECT_EQ(pickerAttrs[8][52], 0x70);
    EXPECT_EQ(pickerAttrs[8][13], 0x07);
    EXPECT_EQ(pickerScreen[16].substr(13, 27), Text(" a-very-long-file-name.txt "));
    EXPECT_EQ(pickerScreen[16][12], 0xC0);
}

}  // namespace
}  // namespace quirls
