// quirls in tmux as a new user meets the notes: type a quirl, save it, answer the reminder
// question, save a second, find the first by a word, step the group, list it, delete.
// The data file left behind must pass the independent layout check.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/notes/layoutcheck.h"
#include "tests/screenlib/screentest.h"

namespace quirls::testing {
namespace {

using screentest::TmuxSession;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Closes a dialog with Enter: on a field Enter moves to the button bar and on the bar it
// closes the dialog, so a dialog with `fields` fields before its buttons takes one Enter
// more. The keys are sent at once (they queue in order), then the text must go.
bool CloseWithEnter(TmuxSession& s, const std::string& text, int fields) {
    for (int i = 0; i <= fields; ++i) s.SendKeys("Enter");
    return s.WaitUntil([&] { return s.Text().find(text) == std::string::npos; }, 15000);
}

// The status line's group position (row 2): "New" or "n/size".
bool StatusShows(TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&] { return s.Line(2).find(text) != std::string::npos; }, 10000);
}

TEST(NotesScreen, SaveFindStepListAndDelete) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();

    // The first quirl: three lines, F2, the reminder question answered with Enter (none).
    s.SendText("Buy milk and bread");
    s.SendKeys("Enter");
    s.SendText("call the plumber");
    s.SendKeys("Enter");
    s.SendText("zebra crossing notes");
    ASSERT_TRUE(s.WaitForText("zebra crossing notes")) << s.Text();
    s.SendKeys("F2");
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    ASSERT_TRUE(CloseWithEnter(s, "Set reminder date for quirl", 1)) << s.Text();
    ASSERT_TRUE(StatusShows(s, "/1")) << s.Text();
    EXPECT_TRUE(s.WaitUntil([&] { return s.Text().find("zebra crossing") == std::string::npos; }, 10000))
        << "the New record is emptied after saving\n" << s.Text();

    // The second quirl.
    s.SendText("second quirl about cats");
    ASSERT_TRUE(s.WaitForText("second quirl about cats"));
    s.SendKeys("F2");
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    ASSERT_TRUE(CloseWithEnter(s, "Set reminder date for quirl", 1)) << s.Text();
    ASSERT_TRUE(StatusShows(s, "/2")) << s.Text();

    // F3 with a word of the first quirl.
    s.SendKeys("F3");
    ASSERT_TRUE(s.WaitForText("Find words:")) << s.Text();
    s.SendText("zebra");
    ASSERT_TRUE(CloseWithEnter(s, "Find words:", 1)) << s.Text();
    ASSERT_TRUE(s.WaitForText("Found 1 matching quirl.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Found 1 matching") == std::string::npos; }, 10000));
    EXPECT_TRUE(s.WaitForText("Buy milk and bread")) << s.Text();
    EXPECT_TRUE(s.WaitForText("zebra crossing notes")) << s.Text();
    EXPECT_TRUE(StatusShows(s, "1/1")) << s.Text();

    // Grey + and - step the group: the New record and back.
    s.SendKeys("KP+");
    EXPECT_TRUE(StatusShows(s, "New")) << s.Text();
    EXPECT_TRUE(s.WaitUntil([&] { return s.Text().find("Buy milk") == std::string::npos; }, 10000)) << s.Text();
    s.SendKeys("KP-");
    EXPECT_TRUE(StatusShows(s, "1/1")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Buy milk and bread")) << s.Text();

    // Load all, then F6 lists both; Escape goes back to the member shown.
    s.SendKeys("C-F3");
    ASSERT_TRUE(s.WaitForText("Found 2 matching quirls.")) << s.Text();
    s.SendKeys("Enter");
    EXPECT_TRUE(StatusShows(s, "1/2")) << s.Text();
    s.SendKeys("F6");
    ASSERT_TRUE(s.WaitForText("<Esc> to abort")) << s.Text();
    EXPECT_TRUE(s.WaitForText("second quirl about cats")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Buy milk and bread")) << s.Text();
    s.SendKeys("Down");
    s.SendKeys("Enter");
    EXPECT_TRUE(StatusShows(s, "2/2")) << s.Text();
    EXPECT_TRUE(s.WaitForText("zebra crossing notes")) << s.Text();

    // F4 deletes the quirl shown after the confirmation.
    s.SendKeys("F4");
    ASSERT_TRUE(s.WaitForText("Delete this quirl:")) << s.Text();
    ASSERT_TRUE(CloseWithEnter(s, "Delete this quirl:", 0)) << s.Text();
    EXPECT_TRUE(s.WaitUntil([&] { return s.Text().find("zebra crossing") == std::string::npos; }, 10000)) << s.Text();
    EXPECT_TRUE(StatusShows(s, "/1")) << s.Text();

    // Leave: the New record is blank, so Alt-X asks only whether to exit.
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit()) << s.Text();

    const std::vector<std::uint8_t> file = ReadFile(s.DataHome() + "/quirls/QUIRLS.DAT");
    ASSERT_FALSE(file.empty());
    LayoutReport report = CheckLayout(file);
    std::string problems;
    for (const std::string& p : report.problems) problems += p + "\n";
    EXPECT_EQ(problems, "");
    EXPECT_EQ(report.quirls, 1);
}

}  // namespace
}  // namespace quirls::testing
