// quirls in tmux as a new user meets the ToDo list: open it from the Tools menu, add three
// entries (a due date picked with F10, one attached to the next new quirl), sort, find,
// delete, close and reopen; then save the attached quirl and view it from the list. And
// both printouts, to a printer that is a file, against a golden file.
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <set>
#include <string>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "tests/notes/layoutcheck.h"
#include "tests/screenlib/screentest.h"
#include "tests/tools/todo_fixture.h"
#include "tools/todorecord.h"
#include "tui/datetime.h"

namespace quirls::testing {
namespace {

using screentest::TmuxSession;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::string s = ReadText(path);
    return {s.begin(), s.end()};
}

bool Gone(TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&] { return s.Text().find(text) == std::string::npos; }, 15000);
}

// The row (1-based) that shows `text`, 0 when none does.
int RowOf(TmuxSession& s, const std::string& text) {
    std::vector<std::string> lines = s.Lines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i) + 1;
    return 0;
}

void OpenToDo(TmuxSession& s) {
    s.SendKeys("M-t");
    ASSERT_TRUE(s.WaitForText("ToDo List")) << s.Text();
    s.SendKeys("t");
    ASSERT_TRUE(s.WaitForText("--end---", 15000)) << s.Text();
}

TEST(ToDoScreen, ANewUserKeepsAListAcrossOpeningsAndViewsTheAttachedQuirl) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    OpenToDo(s);
    ASSERT_TRUE(s.WaitForText("V View attached quirl")) << s.Text();

    // 1: a due date picked in the calendar (the day after today), priority 2, who "me".
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Edit ToDo Item")) << s.Text();
    s.SendText("Water the plants");
    s.SendKeys("Tab");
    s.SendKeys("F10");
    ASSERT_TRUE(s.WaitForText("Move cursor to select day")) << s.Text();
    const std::string calendar = s.Text();
    s.SendKeys("Right");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text() != calendar; })) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Move cursor to select day")) << s.Text();
    for (const char* key : {"Tab", "Tab"}) s.SendKeys(key);   // the date's time, then Priority
    s.SendText("2");
    s.SendKeys("Tab");
    s.SendText("me");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Edit ToDo Item")) << s.Text();
    ASSERT_TRUE(s.WaitForText("Water the plants")) << s.Text();

    // 2: attached to the next new quirl, priority 1.
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Edit ToDo Item")) << s.Text();
    s.SendText("Call the bank");
    s.SendKeys("Tab");
    s.SendKeys("Tab");
    s.SendText("1");
    for (const char* key : {"Tab", "Tab", "Tab", "Tab"}) s.SendKeys(key);   // who, created, its time, the box
    s.SendText(" ");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Attach a quirl")) << s.Text();
    ASSERT_TRUE(s.WaitForText("Next New Quirl")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Attach a quirl")) << s.Text();
    ASSERT_TRUE(s.WaitForText("■Call the bank")) << s.Text();

    // 3: priority 3.
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Edit ToDo Item")) << s.Text();
    s.SendText("Buy stamps");
    s.SendKeys("Tab");
    s.SendKeys("Tab");
    s.SendText("3");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Edit ToDo Item")) << s.Text();
    ASSERT_TRUE(s.WaitForText("Buy stamps")) << s.Text();
    EXPECT_LT(RowOf(s, "Water the plants"), RowOf(s, "Call the bank"));
    EXPECT_LT(RowOf(s, "Call the bank"), RowOf(s, "Buy stamps"));

    // Sort by priority.
    s.SendKeys("s");
    ASSERT_TRUE(s.WaitForText("Sort Order")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Description ( ) Priority")) << s.Text();
    s.SendText(" ");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Sort Order")) << s.Text();
    ASSERT_TRUE(s.WaitUntil([&] { return RowOf(s, "Call the bank") == 4; })) << s.Text();
    EXPECT_EQ(RowOf(s, "Water the plants"), 5);
    EXPECT_EQ(RowOf(s, "Buy stamps"), 6);

    // Find "stamps" from the top: the highlight moves onto it.
    s.SendKeys("Home");
    s.SendKeys("f");
    ASSERT_TRUE(s.WaitForText("To Do find")) << s.Text();
    s.SendText("stamps");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "To Do find")) << s.Text();
    const unsigned char plain = s.AttrAt(10, 4);
    ASSERT_TRUE(s.WaitUntil([&] { return s.AttrAt(10, 6) != plain && s.AttrAt(10, 4) == s.AttrAt(10, 5); }))
        << "the highlight is on Buy stamps";

    // Delete it.
    s.SendKeys("d");
    ASSERT_TRUE(s.WaitForText("Delete this entry:")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Buy stamps")) << s.Text();

    // Close and open again: the list is as it was left.
    s.SendKeys("Escape");
    ASSERT_TRUE(Gone(s, "--end---")) << s.Text();
    OpenToDo(s);
    EXPECT_EQ(RowOf(s, "Call the bank"), 4) << s.Text();
    EXPECT_EQ(RowOf(s, "Water the plants"), 5) << s.Text();
    EXPECT_EQ(RowOf(s, "Buy stamps"), 0) << s.Text();
    const std::string waterLine = s.Line(5);
    EXPECT_NE(waterLine.find("me "), std::string::npos) << waterLine;
    EXPECT_EQ(waterLine.find('!'), std::string::npos) << "due tomorrow is not overdue: " << waterLine;
    s.SendKeys("Escape");
    ASSERT_TRUE(Gone(s, "--end---")) << s.Text();
    const std::string log = ReadText(s.DataHome() + "/quirls/todo.txt");
    EXPECT_EQ(log.rfind("ToDo list - Deleted entries\n", 0), 0u) << log;
    EXPECT_NE(log.find("Buy stamps"), std::string::npos) << log;
    EXPECT_NE(log.find("Completed: "), std::string::npos) << log;

    // The quirl the entry waits for is saved; "V" on the entry shows it.
    s.SendText("Bank account 12345");
    ASSERT_TRUE(s.WaitForText("Bank account 12345")) << s.Text();
    s.SendKeys("F2");
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Set reminder date for quirl")) << s.Text();
    ASSERT_TRUE(Gone(s, "Bank account 12345")) << "the New record is emptied after saving\n" << s.Text();
    OpenToDo(s);
    s.SendKeys("v");
    ASSERT_TRUE(s.WaitForText("Found 1 matching quirl.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "--end---")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Bank account 12345")) << s.Text();
    EXPECT_TRUE(s.WaitUntil([&] { return s.Line(2).find("1/1") != std::string::npos; })) << s.Text();

    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit(15000)) << s.Text();

    const std::vector<std::uint8_t> file = ReadBytes(s.DataHome() + "/quirls/QUIRLS.DAT");
    ASSERT_FALSE(file.empty());
    LayoutReport report = CheckLayout(file);
    std::string problems;
    for (const std::string& p : report.problems) problems += p + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_EQ(report.toDoEntries, 2);
    // The list was saved at each of three closes: every earlier record is a free block on
    // the chain, and only the one at ToDoPos is still a list.
    const std::set<std::int32_t> chain(report.freeChain.begin(), report.freeChain.end());
    int lists = 0;
    for (std::size_t pos = 4; pos + 17 <= file.size();) {
        auto u32 = [&](std::size_t at) {
            return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8) | (file[at + 2] << 16)) |
                   (static_cast<std::uint32_t>(file[at + 3]) << 24);
        };
        const int type = file[pos + 8];
        if (type == 10) ++lists;
        if (type == 5) {
            EXPECT_TRUE(chain.count(static_cast<std::int32_t>(pos))) << "free block " << pos << " is off the chain";
        }
        pos += 17 + u32(pos + 9);
    }
    EXPECT_EQ(lists, 1);
    EXPECT_GE(report.freeBlocks, 1);
}

void AddEntry(TmuxSession& s, const std::string& description) {
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Edit ToDo Item")) << s.Text();
    s.SendText(description);
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Edit ToDo Item")) << s.Text();
    ASSERT_TRUE(s.WaitForText(description)) << s.Text();
}

// The terminal goes (its window closed, a hang-up, a stop) while the list is open, with an
// entry added since it was opened and another half typed in the edit dialog: the next start
// finds the list as it stood, without the entry that was never confirmed, in a sound file.
TEST(ToDoScreen, TheOpenListIsSavedWhenTheTerminalGoes) {
    struct EndCase {
        const char* name;
        int signal;   // 0: the pane is killed, as when the terminal's window is closed
    };
    for (const EndCase& end : {EndCase{"terminal closed", 0}, EndCase{"SIGHUP", SIGHUP}, EndCase{"SIGTERM", SIGTERM}}) {
        SCOPED_TRACE(end.name);
        TmuxSession first(screentest::BuildPath("shell/quirls"));
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(first.WaitForText("New")) << first.Text();
        OpenToDo(first);
        AddEntry(first, "Saved at the first close");
        first.SendKeys("Escape");
        ASSERT_TRUE(Gone(first, "--end---")) << first.Text();
        OpenToDo(first);
        AddEntry(first, "Added after reopening");
        first.SendKeys("a");
        ASSERT_TRUE(first.WaitForText("Edit ToDo Item")) << first.Text();
        first.SendText("Never confirmed");
        ASSERT_TRUE(first.WaitForText("Never confirmed")) << first.Text();

        ASSERT_TRUE(first.EndWithoutUser(end.signal));

        const std::vector<std::uint8_t> file = ReadBytes(first.DataHome() + "/quirls/QUIRLS.DAT");
        LayoutReport report = CheckLayout(file);
        std::string problems;
        for (const std::string& p : report.problems) problems += p + "\n";
        EXPECT_EQ(problems, "");
        EXPECT_EQ(report.toDoEntries, 2);

        screentest::SessionOptions options;
        options.env.push_back({"XDG_DATA_HOME", first.DataHome()});
        TmuxSession next(screentest::BuildPath("shell/quirls"), options);
        ASSERT_TRUE(next.WaitForText("New")) << next.Text();
        OpenToDo(next);
        EXPECT_GT(RowOf(next, "Added after reopening"), 0) << next.Text();
        EXPECT_GT(RowOf(next, "Saved at the first close"), 0) << next.Text();
        EXPECT_EQ(RowOf(next, "Never confirmed"), 0) << next.Text();
    }
}

// A data file with printer strings and a list planted, in a directory of the test's own.
class PrintToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quirls-print-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::create_directories(dir + "/quirls");
        const std::string data = dir + "/quirls/QUIRLS.DAT";
        CreateDataFile(data);
        ASSERT_EQ(OpenDataFile(data), 0);
        Settings.PrinterSetup = Text::FromBytes("\x1B" "E\x1B(s12H");
        Settings.PrinterReset = Text::FromBytes("\x1B@\x0C");
        auto entry = [](const char* description, const char* who, std::uint32_t due, char priority) {
            ToDoEntry e;
            e.Description = description;
            e.Who = who;
            e.Due = due;
            e.Priority = static_cast<std::uint8_t>(priority);
            e.Created = PackDateTime(DateTime{2020, 1, 1, 0, 12, 0, 0, 0});
            return e;
        };
        SaveToDoList({entry("Renew the passport", "AB", PackDateTime(DateTime{2020, 6, 30, 0, 9, 30, 0, 0}), '1'),
                      entry("Plan the garden, 2\xAB m\xFD", "", 0, 'B'),   // CP437 one half, squared
                      entry("Golden wedding", "all", PackDateTime(DateTime{2070, 8, 1, 0, 0, 0, 0, 0}), 0)});
        CloseDataFile();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

TEST_F(PrintToFileTest, PrintQuirlAndTheToDoPrintoutWriteTheGoldenBytes) {
    const std::string out = dir + "/printer.out";
    screentest::SessionOptions options;
    options.env = {{"XDG_DATA_HOME", dir}, {"QUIRLS_LPT1", out}};
    const std::uint32_t startedAt = Now();
    TmuxSession s(screentest::BuildPath("shell/quirls"), options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    // The printer is a file: the text arrives as UTF-8, the printer's strings as their bytes.
    s.SendText("First line of the quirl");
    s.SendKeys("Enter");
    s.SendText("Line two ü");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    s.SendText("  fourth, indented");
    ASSERT_TRUE(s.WaitForText("fourth, indented")) << s.Text();
    s.SendKeys("M-r");
    ASSERT_TRUE(s.WaitForText("Print quirl")) << s.Text();
    s.SendKeys("p");
    ASSERT_TRUE(s.WaitForText("Prepare printer.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Prepare printer.")) << s.Text();
    // A key pressed while the printer pauses after the form feed would cut the line short.
    const std::string jobEnd = "\x1B@\x0C\r\n";
    ASSERT_TRUE(s.WaitUntil([&] {
        const std::string got = ReadText(out);
        return got.size() >= jobEnd.size() && got.compare(got.size() - jobEnd.size(), jobEnd.size(), jobEnd) == 0;
    }, 20000)) << ReadText(out);

    OpenToDo(s);
    s.SendKeys("p");
    ASSERT_TRUE(s.WaitForText("today or earlier")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Prepare printer.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Prepare printer.")) << s.Text();

    const std::string expected = ReadText(screentest::SourcePath("tests/tools/golden/printout.txt"));
    const std::string marker = "@TODAY@";
    const std::size_t at = expected.find(marker);
    ASSERT_NE(at, std::string::npos);
    // Today as the program writes it; around midnight the day may turn meanwhile.
    auto withDate = [&](const Text& date) {
        std::string text = expected;
        text.replace(at, marker.size(), ToUtf8(date));
        return text;
    };
    const std::string dayOfStart = withDate(LongDate(startedAt));
    EXPECT_TRUE(s.WaitUntil([&] {
        const std::string got = ReadText(out);
        return got == dayOfStart || got == withDate(LongDate(Now()));
    }, 20000)) << ReadText(out);
}

}  // namespace
}  // namespace quirls::testing
