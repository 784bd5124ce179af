// Dialogs, the date picker, the file picker and the message boxes on a real terminal: the
// dialog host in tmux, driven by keys and clicks, its drawing read back and its result
// checked after it closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

std::string Host(const std::string& args) {
    return screentest::ShellQuote(screentest::BuildPath("tests/tui/dialoghost")) + " " + args;
}

SessionOptions Today() {
    SessionOptions o;
    o.env.push_back({"QUIRLS_TEST_NOW", "199206151420"});
    return o;
}

std::string CellsAt(TmuxSession& s, int col, int row, int n) {
    std::vector<std::vector<std::string>> cells = s.Cells();
    std::string out;
    for (int c = col; c < col + n; ++c) out += cells[row - 1][c - 1].empty() ? " " : cells[row - 1][c - 1];
    return out;
}

// Waits for the host's RESULT line and returns it.
std::string Result(TmuxSession& s) {
    if (!s.WaitForText("RESULT: ")) return "no result:\n" + s.Text();
    for (const std::string& line : s.Lines())
        if (line.rfind("RESULT: ", 0) == 0) return line.substr(8);
    return "no result line:\n" + s.Text();
}

// The form: 60 x 14 centred, frame at column 10, row 6. Fields in order: check box (13, 9),
// choice (13, 11), name (20, 13), date (20, 15), then the OK/Cancel bar.
class FormScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Test form")) << s.Text();
    }
    void Key(const std::string& name, const std::string& expectAfter = "") {
        s.SendKeys(name);
        if (!expectAfter.empty()) {
            ASSERT_TRUE(s.WaitForText(expectAfter)) << s.Text();
        }
    }
    TmuxSession s{Host("form"), Today()};
};

TEST_F(FormScreen, TabsTypingAndTwoEntersCloseWithOk) {
    s.SendKeys("Space");
    ASSERT_TRUE(s.WaitForText("[X]  Protected"));
    s.SendKeys("Tab");
    s.SendKeys("Space");
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 27, 11, 3) == "(•)"; })) << s.Text();
    s.SendKeys("Tab");
    s.SendKeys("End");
    s.SendText("de");
    ASSERT_TRUE(s.WaitForText("Name:  abcde"));
    s.SendKeys("Enter");   // to OK
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == std::make_pair(35, 19); })) << s.Cursor().first;
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "key=Enter choice=0 flag=1 item=1 name=abcde when=none");
}

TEST_F(FormScreen, EscapeRestoresEverything) {
    s.SendKeys("Space");
    ASSERT_TRUE(s.WaitForText("[X]  Protected"));
    s.SendKeys("Tab");
    s.SendKeys("Tab");
    s.SendText("zz");
    ASSERT_TRUE(s.WaitForText("zzabc"));
    s.SendKeys("Escape");
    EXPECT_EQ(Result(s), "key=Esc choice=1 flag=0 item=0 name=abc when=none");
}

TEST_F(FormScreen, ShiftTabReachesCancelAndHotLetterChoosesIt) {
    s.SendKeys("BTab");
    // Cancel double-framed: its box starts at column 10 + 30 - 10 + 12 = 42, row 18.
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 42, 18, 1) == "╔"; })) << s.Text();
    EXPECT_EQ(CellsAt(s, 30, 18, 1), "┌");
    s.SendKeys("Left");
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 30, 18, 1) == "╔"; })) << s.Text();
    s.SendText("c");
    EXPECT_EQ(Result(s), "key=Enter choice=1 flag=0 item=0 name=abc when=none");
}

TEST_F(FormScreen, ClickOnAFieldFocusesItAndClickOutsideTheBarIsIgnored) {
    s.Click(21, 13);   // into the name field, second character
    // The click that moves the focus is taken by the dialog: the cursor starts at 1.
    s.SendText("Q");
    ASSERT_TRUE(s.WaitForText("Name:  Qabc")) << s.Text();
    s.SendKeys("BTab");
    s.SendKeys("BTab");
    s.SendKeys("BTab");   // from the first field round to the bar, Cancel
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 42, 18, 1) == "╔"; })) << s.Text();
    s.Click(14, 9);   // the check box: a multi-button bar refuses clicks outside itself
    s.SendKeys("Left");
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 30, 18, 1) == "╔"; })) << s.Text();
    EXPECT_TRUE(s.WaitForText("[ ]  Protected"));
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "key=Enter choice=0 flag=0 item=0 name=Qabc when=none");
}

TEST_F(FormScreen, DateFieldCompletesAndRejectsMonth13) {
    for (int i = 0; i < 3; ++i) s.SendKeys("Tab");
    s.SendText("13/4");
    ASSERT_TRUE(s.WaitForText("When:  13/4"));
    s.SendKeys("Enter");
    // Month 13: today's date and time replace the text and the field keeps the focus.
    ASSERT_TRUE(s.WaitForText("When:  06/15/92 14:20")) << s.Text();
    EXPECT_EQ(s.Cursor(), std::make_pair(20, 15));
    s.SendKeys("C-y");
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 20, 15, 14) == std::string(14, ' '); })) << s.Text();
    s.SendText("7/4");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("When:  07/04/92 00:00")) << s.Text();
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "key=Enter choice=0 flag=0 item=0 name=abc when=07/04/92 00:00");
}

TEST_F(FormScreen, F10OpensThePickerAtRow5Column36) {
    for (int i = 0; i < 3; ++i) s.SendKeys("Tab");
    s.SendKeys("F10");
    ASSERT_TRUE(s.WaitForText("Move cursor to select day")) << s.Text();
    EXPECT_EQ(CellsAt(s, 36, 5, 1), "╔");
    EXPECT_EQ(CellsAt(s, 37, 6, 9), "June     ");
    s.SendKeys("Right");
    ASSERT_TRUE(s.WaitForText(">16<")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("When:  06/16/92 00:00")) << s.Text();
    EXPECT_FALSE(s.WaitForText("Move cursor", 200));
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "key=Enter choice=0 flag=0 item=0 name=abc when=06/16/92 00:00");
}

// --- The date picker alone ----------------------------------------------------------------------

class PickerScreen : public ::testing::Test {
protected:
    void Open(const std::string& start) {
        s = std::make_unique<TmuxSession>(Host("date " + start), Today());
        ASSERT_TRUE(s->Started());
        ASSERT_TRUE(s->WaitForText("Home=today")) << s->Text();
    }
    // Inner (x, y) of the picker on the screen: the window is at row 5, column 36.
    std::string Inner(int x, int y, int n) { return CellsAt(*s, 36 + x, 5 + y, n); }
    void Press(const std::string& key, const std::string& titleAfter) {
        s->SendKeys(key);
        ASSERT_TRUE(s->WaitUntil([&] { return Inner(1, 1, 9) + Inner(30, 1, 4) == titleAfter; }))
            << key << "\n" << s->Text();
    }
    std::unique_ptr<TmuxSession> s;
};

TEST_F(PickerScreen, DrawingOfJune1992) {
    Open("");
    EXPECT_EQ(Inner(1, 1, 34), "June                         1992 ");
    std::string doubleLine;
    for (int i = 0; i < 34; ++i) doubleLine += "═";
    EXPECT_EQ(Inner(1, 2, 34), doubleLine);
    EXPECT_EQ(Inner(1, 3, 33), "Sun  Mon  Tue  Wen  Thu  Fri  Sat");
    EXPECT_EQ(Inner(1, 5, 34), "    │  1 │  2 │  3 │  4 │  5 │  6 ");
    EXPECT_EQ(Inner(1, 9, 34), " 14 │>15<│ 16 │ 17 │ 18 │ 19 │ 20 ");
    EXPECT_EQ(Inner(1, 13, 34), " 28 │ 29 │ 30 │    │    │    │    ");
    EXPECT_EQ(Inner(1, 16, 34), "────┴────┘ Month ║ Next ║ ║ Prev ║");
    // Today in the turned attribute: 70h becomes 07h.
    EXPECT_EQ(s->AttrAt(36 + 7, 5 + 9), 0x07);
    EXPECT_EQ(s->AttrAt(36 + 12, 5 + 9), 0x70);
    EXPECT_EQ(s->Line(25), " Move cursor to select day ║ PgUp/Dn = months ║ Home=today ║ <Esc> to end");
    s->SendKeys("Escape");
    EXPECT_EQ(Result(*s), "date=none");
}

TEST_F(PickerScreen, MonthAndYearMovesThenEnter) {
    Open("02/29/92");
    Press("NPage", "March    1992");
    Press("PPage", "February 1992");
    Press("C-NPage", "February 1993");
    EXPECT_TRUE(s->WaitForText(">28<"));
    Press("C-PPage", "February 1992");
    s->SendKeys("Right");
    ASSERT_TRUE(s->WaitForText(">29<"));
    Press("Right", "March    1992");
    ASSERT_TRUE(s->WaitForText("> 1<"));
    Press("Left", "February 1992");
    s->SendKeys("Enter");
    EXPECT_EQ(Result(*s), "date=02/29/92 00:00");
}

TEST_F(PickerScreen, ClicksOnNextBoxAndOnADay) {
    Open("06/03/92");
    s->Click(36 + 21, 5 + 16);   // Next
    ASSERT_TRUE(s->WaitUntil([&] { return Inner(1, 1, 9) == "July     "; })) << s->Text();
    ASSERT_TRUE(s->WaitForText("> 3<"));
    // July 1992 starts on Wednesday (cell 3): the 10th is cell 12, week 1, column 5.
    s->Click(36 + 5 * 5 + 2, 5 + 7);
    ASSERT_TRUE(s->WaitForText(">10<")) << s->Text();
    s->Click(36 + 5 * 5 + 2, 5 + 7);   // the highlighted day: chosen
    EXPECT_EQ(Result(*s), "date=07/10/92 00:00");
}

TEST_F(PickerScreen, EscapeGivesNothingEvenAfterMoving) {
    Open("06/03/92");
    Press("NPage", "July     1992");
    s->SendKeys("Escape");
    EXPECT_EQ(Result(*s), "date=none");
}

// --- The file picker through a file-name field ---------------------------------------------------

TEST(FileScreen, DotDotGoesUpAndHighlightsTheDirectoryLeft) {
    SessionOptions o;
    TmuxSession probe("true", o);
    std::filesystem::path root = probe.Home() + "/files";
    std::filesystem::create_directories(root / "alpha");
    std::filesystem::create_directories(root / "beta");
    std::ofstream(root / "alpha" / "inside.txt") << "x";
    std::ofstream(root / "zeta.txt") << "x";
    o.workdir = root.string() + "/alpha";
    TmuxSession s(Host("file ''"), o);
    ASSERT_TRUE(s.WaitForText("File name:")) << s.Text();
    // An empty name is the current directory; Enter on its mask opens the picker.
    s.SendKeys("End");
    s.SendText("/");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("inside.txt")) << s.Text();
    // The picker: 54 x 10 centred, interior from column 14, row 9; ".." first, highlighted.
    EXPECT_EQ(CellsAt(s, 14, 9, 3), "../");
    EXPECT_EQ(s.AttrAt(14, 9), 0x70);
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("zeta.txt")) << s.Text();
    // Up one level: .., alpha, beta, zeta.txt; alpha, the directory left, is highlighted.
    EXPECT_EQ(CellsAt(s, 27, 9, 6), "alpha/");
    EXPECT_EQ(s.AttrAt(27, 9), 0x70);
    EXPECT_EQ(s.AttrAt(14, 9), 0x07);
    s.SendKeys("Right");
    s.SendKeys("Right");
    ASSERT_TRUE(s.WaitUntil([&] { return s.AttrAt(53, 9) == 0x70; })) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText(root.string() + "/zeta.txt")) << s.Text();
    // The field is left with the chosen name: the focus is on OK.
    // (The 78 x 9 dialog's frame is at column 1, row 9: the OK box's middle at 35, 17.)
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == std::make_pair(35, 17); })) << s.Text();
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "key=Enter file=" + root.string() + "/zeta.txt");
}

// --- Boxes ---------------------------------------------------------------------------------------

TEST(BoxScreen, WarningIsNotClosedByAKeyTypedBeforeIt) {
    TmuxSession s(Host("warning-typeahead 'Disk full'"));
    ASSERT_TRUE(s.WaitForText("press a key"));
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Warning:")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Disk full"));
    EXPECT_FALSE(s.WaitForText("RESULT", 500));
    // Width 13, height 9: frame at column 34, row 9, yellow on red.
    EXPECT_EQ(CellsAt(s, 34, 9, 1), "┌");
    EXPECT_EQ(s.AttrAt(36, 12), 0x4E);
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "warning closed");
}

TEST(BoxScreen, MessageBoxWithShortTimeoutClosesItselfAsEnter) {
    TmuxSession s(Host("message 36"));
    ASSERT_TRUE(s.WaitForText("Timed box"));
    std::string r = Result(s);
    ASSERT_EQ(r.rfind("key=Enter ticks=", 0), 0u) << r;
    EXPECT_GE(std::stoi(r.substr(16)), 36);
}

TEST(BoxScreen, MessageBoxWithDefaultTimeoutWaitsForAKey) {
    TmuxSession s(Host("message 1588204"));
    ASSERT_TRUE(s.WaitForText("Timed box"));
    EXPECT_FALSE(s.WaitForText("RESULT", 1500));
    s.SendKeys("Escape");
    EXPECT_EQ(Result(s).substr(0, 7), "key=Esc");
}

TEST(BoxScreen, ProgressOverTenItemsCoversColumns1To79) {
    TmuxSession s(Host("progress 10 1 5 3 10 11"));
    ASSERT_TRUE(s.WaitForText("Scanning..."));
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 79, 25, 1) == "▒"; })) << s.Text();
    std::string bar;
    for (int i = 0; i < 79; ++i) bar += "▒";
    EXPECT_EQ(CellsAt(s, 1, 25, 80), bar + " ");
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "filled=80");
}

TEST(BoxScreen, ProgressOverZeroItemsShowsOneShade) {
    TmuxSession s(Host("progress 0 1 10 100"));
    ASSERT_TRUE(s.WaitForText("Scanning..."));
    ASSERT_TRUE(s.WaitUntil([&] { return CellsAt(s, 1, 25, 2) == "▒ "; })) << s.Text();
    s.SendKeys("Enter");
    EXPECT_EQ(Result(s), "filled=1");
}

// The exit status of a program that tmux has not reaped: tmux 3.3 sometimes marks a pane
// dead at the end of its output and never collects the status of the program, which stays a
// zombie of the server. Its status is field 52 of /proc/PID/stat; -1 when it is gone.
int ZombieExitCode(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = all.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(all.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 52 && fields >> field; ++n)
        if (n == 52) return (std::atoi(field.c_str()) >> 8) & 0xFF;
    return -1;
}

TEST(BoxScreen, FatalErrorLeavesTwoLinesAtTheBottomAndExits255) {
    TmuxSession s(Host("fatal 'File corrupted: BADSIG'"));
    ASSERT_TRUE(s.WaitForText("Press Enter to return to DOS")) << s.Text();
    const std::string pid = s.Display("#{pane_pid}");
    EXPECT_EQ(s.Line(24), "Fatal error: File corrupted: BADSIG");
    EXPECT_EQ(s.Line(25), "Press Enter to return to DOS");
    EXPECT_EQ(s.Line(10), "screen content");   // the screen scrolled up two lines
    s.SendText("x");
    EXPECT_FALSE(s.WaitForExit(300));
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit());
    // tmux may see the pane close a moment before it has the exit status.
    EXPECT_TRUE(s.WaitUntil([&] { return s.ExitStatus() == 255 || ZombieExitCode(pid) == 255; }, 3000))
        << s.ExitStatus() << " " << ZombieExitCode(pid);
}

}  // namespace
}  // namespace quirls
