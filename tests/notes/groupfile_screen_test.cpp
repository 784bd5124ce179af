// Group import and export as a user does them in quirls, in tmux.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

// Runs the real program in a tmux session, sends it keys and judges it by the screen and by the
// file it writes. Since the program is a separate process, the test waits for an expected text
// before it goes on to the next dialog. Two quirls are imported, exported with settings, and then
// exported again under the same name. ReadFile gives an empty string for a file that cannot be
// opened, so it can be polled before the export exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(GroupFileScreenTest, ImportShowsTheQuirlsAndExportWritesThemOnce) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu"));
    const std::string in = s.Home() + "/in.txt";
    const std::string out = s.Home() + "/out.txt";
    // The tag stands after the first quirl's text here; the export is expected to put it before
    // the text.
    std::ofstream(in, std::ios::binary) << "caf\xC3\xA9, na\xC3\xAFve, \xC2\xBD\n<<PROTECT>>\n~\nsecond quirl\n~\n";

    s.SendKeys("M-g");
    ASSERT_TRUE(s.WaitForText("Import group from text file"));
    s.SendKeys("i");
    ASSERT_TRUE(s.WaitForText("Import Group from text file:"));
    ASSERT_TRUE(s.WaitForText("(Wild cards accepted)"));
    s.SendKeys("C-y");
    s.SendText("in.txt");   // the name field holds 36 characters; the program runs in HOME
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("New/2"));
    s.SendKeys("KP+");
    ASSERT_TRUE(s.WaitForTextAt(1, 3, "café, naïve, ½"));
    ASSERT_TRUE(s.WaitForText("1/2"));

    s.SendKeys("M-g");
    ASSERT_TRUE(s.WaitForText("Export group to text file"));
    s.SendKeys("e");
    ASSERT_TRUE(s.WaitForText("Export Group to text file:"));
    s.SendKeys("C-y");
    s.SendText("out.txt");
    s.SendKeys("Tab");
    s.SendKeys("Tab");
    s.SendKeys("Space");   // "Include settings"
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    // Waits for the last quirl's separator, because the file may be seen while only partly
    // written.
    ASSERT_TRUE(s.WaitUntil([&] { return ReadFile(out).find("second quirl\n~\n") != std::string::npos; })) << s.Text() << ReadFile(out);
    std::string written = ReadFile(out);
    EXPECT_NE(written.find("<<PROTECT>>\ncaf\xC3\xA9, na\xC3\xAFve, \xC2\xBD\n~\n"), std::string::npos) << written;
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(written.rfind("<<CREATED:", 0), 0u) << written;

    // The same name again is refused and the file stays as it was.
    s.SendKeys("M-g");
    ASSERT_TRUE(s.WaitForText("Export group to text file"));
    s.SendKeys("e");
    ASSERT_TRUE(s.WaitForText("Export Group to text file:"));
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("File already exists.  Aborting."));
    EXPECT_EQ(ReadFile(out), written);
}

}  // namespace
}  // namespace quirls
