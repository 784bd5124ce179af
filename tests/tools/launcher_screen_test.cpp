// The launcher and the shell in the running program (tmux), as a user meets them: a program
// added, the launcher closed and opened again, the program run by its keys and the screen
// back afterwards; the shell's screen captured into the clipboard; children that leave the
// terminal in a mess; a second quirls refused while the first waits; a resize reaching the
// child.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;
using screentest::TmuxSession;

std::string Quirls() { return screentest::BuildPath("shell/quirls"); }

screentest::SessionOptions WithShell() {
    screentest::SessionOptions options;
    options.env = {{"SHELL", "/bin/bash"}, {"COMSPEC", ""}};
    return options;
}

class LauncherScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    }
    // The screen but the clock, whose colon blinks.
    std::vector<std::string> MainScreen() {
        std::vector<std::string> lines = s.Lines();
        if (!lines.empty()) lines[0] = lines[0].substr(0, 60);
        return lines;
    }
    bool BackOnTheMainScreen(const std::vector<std::string>& before) {
        return s.WaitUntil([&] { return MainScreen() == before; });
    }
    void OpenLauncher() {
        s.SendKeys("M-t");
        ASSERT_TRUE(s.WaitForText("Launch Application")) << s.Text();
        s.SendKeys("l");
        ASSERT_TRUE(s.WaitForText("Select program to run")) << s.Text();
    }
    void OpenShell() {
        s.SendKeys("M-t");
        ASSERT_TRUE(s.WaitForText("DOS Shell")) << s.Text();
        s.SendKeys("d");
        ASSERT_TRUE(s.WaitForText("Shelling to DOS - type EXIT to return")) << s.Text();
        // The shell's prompt on the line below.
        ASSERT_TRUE(s.WaitUntil([&] { return !s.Line(2).empty(); })) << s.Text();
    }
    // The terminal is the program's again: alternate screen, keypad, mouse reports, cursor.
    std::string Modes() { return s.Display("#{alternate_on} #{keypad_flag} #{mouse_sgr_flag} #{cursor_flag}"); }

    TmuxSession s{Quirls(), WithShell()};
};

TEST_F(LauncherScreen, ANewUserAddsAProgramAndRunsItByItsKeys) {
    fs::create_directories(s.Home() + "/listing");
    std::ofstream(s.Home() + "/listing/MARKER-FILE-1") << "x";

    OpenLauncher();
    EXPECT_TRUE(s.WaitForText("►Add program")) << s.Text();
    s.SendText("AP");
    ASSERT_TRUE(s.WaitForText("Change program -")) << s.Text();
    s.SendText("lf");
    s.SendKeys("Tab");
    s.SendText("List files");
    s.SendKeys("Tab");
    s.SendText("ls -la; read x");
    s.SendKeys("Tab");
    s.SendText("~/listing/");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Change program -") == std::string::npos; })) << s.Text();
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();

    // Closed and opened again, the launcher shows it; Esc leaves.
    OpenLauncher();
    ASSERT_TRUE(s.WaitForText("List files                      LF")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Select program to run") == std::string::npos; })) << s.Text();

    const std::vector<std::string> before = MainScreen();
    OpenLauncher();
    ASSERT_TRUE(s.WaitForText("List files")) << s.Text();
    s.SendText("LF");
    ASSERT_TRUE(s.WaitForText("MARKER-FILE-1")) << s.Text();
    EXPECT_EQ(s.Text().find("Alt+letter=Menu"), std::string::npos) << s.Text();
    EXPECT_EQ(s.Display("#{alternate_on}"), "0");   // the listing is on the normal screen
    s.SendKeys("Enter");
    EXPECT_TRUE(BackOnTheMainScreen(before)) << s.Text();
    EXPECT_EQ(Modes(), "1 1 1 1");
}

TEST_F(LauncherScreen, TheShellsScreenIsCapturedIntoTheClipboard) {
    OpenShell();
    s.SendText("echo CAPTURED-$((6*7))");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("CAPTURED-42")) << s.Text();
    s.SendKeys("C-]");
    s.SendText("EXIT");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();

    s.SendKeys("M-e");
    ASSERT_TRUE(s.WaitForText("View clipboard")) << s.Text();
    s.SendKeys("v");
    ASSERT_TRUE(s.WaitForText("║CAPTURED-42")) << s.Text();
    EXPECT_TRUE(s.WaitForText("║Shelling to DOS - type EXIT to return")) << s.Text();
    EXPECT_TRUE(s.WaitForText("echo CAPTURED-$((6*7))")) << s.Text();
}

// At the end the user's terminal shows the shell's screen with the goodbye line below what
// was typed there, not written over its first line.
TEST_F(LauncherScreen, AfterTheShellTheGoodbyeComesBelowItsOutput) {
    OpenShell();
    s.SendText("echo FIRST; echo SECOND");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("SECOND")) << s.Text();
    s.SendText("EXIT");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Thank you for using Quirls.")) << s.Text();
    ASSERT_TRUE(s.WaitForExit());
    const std::vector<std::string> lines = s.Lines();
    auto rowOf = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].rfind(text, 0) == 0) return static_cast<int>(i) + 1;
        return 0;
    };
    EXPECT_EQ(rowOf("Shelling to DOS - type EXIT to return"), 1) << s.Text();
    EXPECT_GT(rowOf("SECOND"), 1) << s.Text();
    EXPECT_GT(rowOf("Thank you for using Quirls."), rowOf("SECOND")) << s.Text();
}

TEST_F(LauncherScreen, AChildThatLeavesTheTerminalInAMessReturnsToAnIntactScreen) {
    const char* children[] = {
        // Its own alternate screen, mouse and paste reports on, the cursor hidden, a scroll
        // region with origin mode, insert mode and the line-drawing character set, none of it
        // taken back.
        "printf '\\033[?1049h\\033[?1000h\\033[?2004l\\033[?25l\\033[3;5r\\033[?6h\\033[4h\\033(0qqq'; exit",
        // Raw modes on its terminal, then killed.
        "stty raw -echo; kill -9 $$",
        // A full-screen program killed in the middle of it.
        "printf '\\033[?1049h\\033[2J\\033[10;10Hfull screen'; sleep 0.2; kill -9 $$",
    };
    for (const char* child : children) {
        const std::vector<std::string> before = MainScreen();
        OpenShell();
        s.SendText(child);
        s.SendKeys("Enter");
        EXPECT_TRUE(BackOnTheMainScreen(before)) << child << "\n" << s.Text();
        EXPECT_EQ(Modes(), "1 1 1 1") << child;
        // Keys work as before: typed text appears in the editor and goes again.
        s.SendText("typed");
        EXPECT_TRUE(s.WaitForTextAt(1, 3, "typed")) << child << "\n" << s.Text();
        for (int i = 0; i < 5; ++i) s.SendKeys("BSpace");
        EXPECT_TRUE(s.WaitUntil([&] { return s.Line(3).empty(); })) << child << "\n" << s.Text();
    }
}

TEST_F(LauncherScreen, ASecondQuirlsInTheShellIsRefusedTheDataFile) {
    OpenShell();
    s.SendText(Quirls());
    s.SendKeys("Enter");
    // Its warning names the data file (after a second try to open it).
    ASSERT_TRUE(s.WaitForText("Access to " + s.DataHome() + "/quirls/QUIRLS.DAT", 20000)) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Warning:") == std::string::npos; })) << s.Text();
    s.SendText("exit");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
}

TEST_F(LauncherScreen, AResizeReachesTheChild) {
    OpenShell();
    s.Tmux("resize-window -t main -x 100 -y 30");
    s.SendText("stty size");
    s.SendKeys("Enter");
    EXPECT_TRUE(s.WaitForText("30 100")) << s.Text();
    s.SendText("exit");
    s.SendKeys("Enter");
    EXPECT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
}

}  // namespace
}  // namespace quirls
