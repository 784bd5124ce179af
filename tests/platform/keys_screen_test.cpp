// Keys and mouse through a real terminal: tmux sends each key to the keytest program, which
// shows the KeyText, LastScan and LastShift it read.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::BuildPath;
using screentest::TmuxSession;

struct KeyRow {
    const char* tmuxName;   // sent with send-keys; a "=" prefix sends the rest as literal text
    const char* shown;      // what keytest shows after "KEY "
};

// LastShift bit 7 (Insert) is on from the start; Num Lock is off.
const KeyRow Keys[] = {
    {"F1", "00,3B SCAN 00 SHIFT 80"},
    {"F2", "00,3C SCAN 00 SHIFT 80"},
    {"F3", "00,3D SCAN 00 SHIFT 80"},
    {"F4", "00,3E SCAN 00 SHIFT 80"},
    {"F5", "00,3F SCAN 00 SHIFT 80"},
    {"F6", "00,40 SCAN 00 SHIFT 80"},
    {"F7", "00,41 SCAN 00 SHIFT 80"},
    {"F8", "00,42 SCAN 00 SHIFT 80"},
    {"F9", "00,43 SCAN 00 SHIFT 80"},
    {"F10", "00,44 SCAN 00 SHIFT 80"},
    {"S-F1", "00,54 SCAN 00 SHIFT 82"},
    {"S-F2", "00,55 SCAN 00 SHIFT 82"},
    {"S-F3", "00,56 SCAN 00 SHIFT 82"},
    {"S-F10", "00,5D SCAN 00 SHIFT 82"},
    {"C-F1", "00,5E SCAN 00 SHIFT 84"},
    {"C-F3", "00,60 SCAN 00 SHIFT 84"},
    {"C-F10", "00,67 SCAN 00 SHIFT 84"},
    {"M-F1", "00,68 SCAN 00 SHIFT 88"},
    {"M-F10", "00,71 SCAN 00 SHIFT 88"},
    {"M-Space", "20 SCAN 39 SHIFT 88"},
    {"KP+", "2B SCAN 4E SHIFT 80"},
    {"KP-", "2D SCAN 4A SHIFT 80"},
    {"=+", "2B SCAN 0D SHIFT 82"},
    {"=-", "2D SCAN 0C SHIFT 80"},
    {"M-+", "2B SCAN 4E SHIFT 8A"},
    {"M--", "2D SCAN 4A SHIFT 88"},
    {"KP7", "00,47 SCAN 00 SHIFT 80"},
    {"KPEnter", "0D SCAN 1C SHIFT 80"},
    {"Up", "00,48 SCAN E0 SHIFT 80"},
    {"Down", "00,50 SCAN E0 SHIFT 80"},
    {"Left", "00,4B SCAN E0 SHIFT 80"},
    {"Right", "00,4D SCAN E0 SHIFT 80"},
    {"Home", "00,47 SCAN E0 SHIFT 80"},
    {"End", "00,4F SCAN E0 SHIFT 80"},
    {"PPage", "00,49 SCAN E0 SHIFT 80"},
    {"NPage", "00,51 SCAN E0 SHIFT 80"},
    {"IC", "00,52 SCAN E0 SHIFT 80"},
    {"DC", "00,53 SCAN E0 SHIFT 80"},
    {"C-Left", "00,73 SCAN E0 SHIFT 84"},
    {"C-Right", "00,74 SCAN E0 SHIFT 84"},
    {"C-Home", "00,77 SCAN E0 SHIFT 84"},
    {"C-End", "00,75 SCAN E0 SHIFT 84"},
    {"C-PPage", "00,84 SCAN E0 SHIFT 84"},
    {"C-NPage", "00,76 SCAN E0 SHIFT 84"},
    {"BTab", "00,0F SCAN 00 SHIFT 82"},
    {"Tab", "09 SCAN 0F SHIFT 80"},
    {"Enter", "0D SCAN 1C SHIFT 80"},
    {"Escape", "1B SCAN 01 SHIFT 80"},
    {"BSpace", "08 SCAN 0E SHIFT 80"},
    {"C-h", "7F SCAN 0E SHIFT 84"},   // 08h, the other erase byte: Ctrl-Backspace
    {"a", "61 SCAN 1E SHIFT 80"},
    {"Z", "5A SCAN 2C SHIFT 82"},
    {"5", "35 SCAN 06 SHIFT 80"},
    {"=é", "82 SCAN 00 SHIFT 80"},
    {"=░", "B0 SCAN 00 SHIFT 80"},
    {"C-a", "01 SCAN 1E SHIFT 84"},
    {"C-c", "03 SCAN 2E SHIFT 84"},
    {"C-s", "13 SCAN 1F SHIFT 84"},
    {"C-q", "11 SCAN 10 SHIFT 84"},
    {"C-z", "1A SCAN 2C SHIFT 84"},
    {"M-x", "00,2D SCAN 00 SHIFT 88"},
    {"M-a", "00,1E SCAN 00 SHIFT 88"},
    {"M-q", "00,10 SCAN 00 SHIFT 88"},
    {"M-m", "00,32 SCAN 00 SHIFT 88"},
};

class KeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(session.Started());
        ASSERT_TRUE(session.WaitForText("Quirls key test"));
    }
    // Sends one key and waits until keytest has shown key number `n`.
    std::string Send(const std::string& name, int n) {
        if (name.size() > 1 && name[0] == '=') session.SendText(name.substr(1));
        else session.SendKeys(name);
        std::string prefix = "#" + std::to_string(n) + " KEY ";
        if (!session.WaitForTextAt(1, 2, prefix)) return "(nothing arrived)";
        std::string line = session.Line(2);
        return line.substr(prefix.size());
    }
    TmuxSession session{BuildPath("tests/platform/keytest")};
};

TEST_F(KeyTest, EveryKeyArrivesAsTheBiosGivesIt) {
    int n = 0;
    for (const auto& k : Keys) EXPECT_EQ(Send(k.tmuxName, ++n), k.shown) << k.tmuxName;
}

TEST_F(KeyTest, TheTerminalIsInTheModesTheDecoderNeeds) {
    EXPECT_EQ(session.Display("#{alternate_on},#{keypad_flag},#{keypad_cursor_flag},#{mouse_sgr_flag},#{mouse_button_flag}"),
              "1,1,1,1,1");
}

TEST_F(KeyTest, ColoursAndCursorReachTheTerminal) {
    ASSERT_EQ(Send("a", 1), "61 SCAN 1E SHIFT 80");
    auto attrs = session.Attributes();
    ASSERT_GE(attrs.size(), 5u);
    ASSERT_EQ(attrs[0].size(), 80u);
    EXPECT_EQ(attrs[0][0], 0x1F);    // the title: bright white on blue
    EXPECT_EQ(attrs[0][79], 0x1F);   // to the last column
    EXPECT_EQ(attrs[1][0], 0x0F);    // the last key: bright white on black
    EXPECT_EQ(attrs[2][0], 0x07);
    EXPECT_EQ(session.Cursor(), std::make_pair(1, 4));   // the mouse line filled row 3 last
    EXPECT_TRUE(session.CursorVisible());
}

TEST_F(KeyTest, TmuxIsFoundAsTheMultitasker) {
    std::string version = session.Display("#{version}");   // "3.3a"
    char want[16];
    std::snprintf(want, sizeof want, "DV %02X%02X", std::atoi(version.c_str()),
                  std::atoi(version.c_str() + version.find('.') + 1));
    EXPECT_TRUE(session.WaitForTextAt(1, 4, want)) << version;
}

TEST_F(KeyTest, AClickIsCountedWithItsReleasePosition) {
    session.Click(10, 5);
    EXPECT_TRUE(session.WaitForText("EV 2 DOWN 0 AT 10,5 REL 10,5 LEFT 1 RIGHT 0"));
}

TEST_F(KeyTest, ADoubleClickLeavesTheCountAtTwo) {
    session.Click(20, 7);
    session.Click(20, 7);
    ASSERT_TRUE(session.WaitForText("EV 4 DOWN 0 AT 20,7 REL 20,7 LEFT 2 RIGHT 0"));
    session.Click(30, 9, 2);
    ASSERT_TRUE(session.WaitForText("EV 6 DOWN 0 AT 30,9 REL 20,7 LEFT 2 RIGHT 1"));
    session.MousePress(40, 10);
    ASSERT_TRUE(session.WaitForText("EV 7 DOWN 1 AT 40,10"));
    session.SendRaw("\x1b[<32;42;11M");   // motion with the left button held
    EXPECT_TRUE(session.WaitForText("EV 8 DOWN 1 AT 42,11"));
}

TEST_F(KeyTest, CtrlCTwiceEndsAndGivesTheShellScreenBack) {
    session.SendKeys("C-c");
    ASSERT_TRUE(session.WaitForTextAt(1, 2, "#1 KEY 03"));
    session.SendKeys("C-c");
    ASSERT_TRUE(session.WaitForExit());
    EXPECT_EQ(session.ExitStatus(), 0);
    EXPECT_TRUE(session.WaitForText("keytest ended."));
    EXPECT_EQ(session.Display("#{alternate_on},#{keypad_flag},#{keypad_cursor_flag},#{mouse_sgr_flag},#{mouse_any_flag},"
                              "#{scroll_region_upper},#{scroll_region_lower}"),
              "0,0,0,0,0,0,24");
}

TEST_F(KeyTest, AResizeRepaintsTheWholeScreen) {
    std::string file = session.Home() + "/output.bin";
    session.Tmux("pipe-pane -o -t main " + screentest::ShellQuote("cat >> " + screentest::ShellQuote(file)));
    session.Tmux("resize-window -t main -x 100 -y 30");
    auto sent = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The whole buffer comes again: a clear, then the title and the mouse line.
    EXPECT_TRUE(session.WaitUntil([&] {
        std::string s = sent();
        std::size_t clear = s.find("\x1b[2J");
        return clear != std::string::npos && s.find("Quirls key test", clear) != std::string::npos &&
               s.find("MOUSE EV", clear) != std::string::npos;
    }));
    EXPECT_EQ(Send("F2", 1), "00,3C SCAN 00 SHIFT 80");
}

class TerminalRestore : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalRestore, AfterASignalEveryModeIsTakenBack) {
    TmuxSession session(BuildPath("tests/platform/keytest"));
    ASSERT_TRUE(session.WaitForText("Quirls key test"));
    int pid = session.ProgramPid();
    ASSERT_GT(pid, 0);
    session.Tmux(std::string("run-shell 'kill -") + GetParam() + " " + std::to_string(pid) + "'");
    ASSERT_TRUE(session.WaitForExit());
    // Ended by the signal (128 + n; a sanitizer build reports the crash and exits 1).
    EXPECT_NE(session.ExitStatus(), 0) << GetParam();
    EXPECT_EQ(session.Display("#{alternate_on},#{keypad_flag},#{keypad_cursor_flag},#{mouse_sgr_flag},#{mouse_any_flag}"),
              "0,0,0,0,0")
        << GetParam();
}

// A stop from outside (Ctrl-Z is a key in raw mode, so only kill -TSTP stops it): the user's
// terminal comes back while the program is stopped, and the program's screen with its modes
// when it continues.
TEST_F(KeyTest, StoppedFromOutsideGivesTheTerminalBackUntilContinued) {
    int pid = session.ProgramPid();
    ASSERT_GT(pid, 0);
    const std::string modes = "#{alternate_on},#{keypad_flag},#{mouse_sgr_flag}";
    session.Tmux("run-shell 'kill -TSTP " + std::to_string(pid) + "'");
    auto state = [&] {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t close = all.rfind(')');
        return close == std::string::npos || close + 2 >= all.size() ? '?' : all[close + 2];
    };
    if (!session.WaitUntil([&] { return state() == 'T'; }, 5000))
        GTEST_SKIP() << "the process did not stop (state " << state() << "): no stop signals here";
    EXPECT_TRUE(session.WaitUntil([&] { return session.Display(modes) == "0,0,0"; })) << session.Display(modes);
    session.Tmux("run-shell 'kill -CONT " + std::to_string(pid) + "'");
    EXPECT_TRUE(session.WaitUntil([&] { return session.Display(modes) == "1,1,1"; })) << session.Display(modes);
    EXPECT_TRUE(session.WaitForText("Quirls key test"));   // repainted
    EXPECT_EQ(Send("F5", 1), "00,3F SCAN 00 SHIFT 80");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminalRestore, ::testing::Values("TERM", "HUP", "INT", "SEGV"));

TEST(TerminalSize, BelowEightyByTwentyFourTheProgramSaysHowToFixItAndEnds) {
    const std::pair<int, int> tooSmall[] = {{79, 25}, {80, 23}};
    for (auto [cols, rows] : tooSmall) {
        screentest::SessionOptions small;
        small.cols = cols;
        small.rows = rows;
        TmuxSession session(BuildPath("tests/platform/keytest"), small);
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitStatus(), 0);
        EXPECT_TRUE(session.WaitForText("Quirls needs a terminal of at least 80 columns and 24 rows."));
        EXPECT_TRUE(session.WaitForText("This one has " + std::to_string(cols) + " x " + std::to_string(rows) +
                                        ": make the window larger and start Quirls again"))
            << session.AllText();
        EXPECT_TRUE(session.WaitForText("(xterm -geometry 80x25 opens an xterm"));
    }
    screentest::SessionOptions enough;
    enough.rows = 24;
    TmuxSession session(BuildPath("tests/platform/keytest"), enough);
    EXPECT_TRUE(session.WaitForText("Quirls key test"));
}

// The harness itself: what a program writes just before it ends is all on the screen once
// Exited() says so, and the exit status is known at that moment (tmux alone drops output
// still in the pseudo-terminal when the process ends, and reads status 0 for a while).
TEST(Harness, OutputWrittenJustBeforeTheEndIsKeptWithTheExitStatus) {
    for (int run = 0; run < 3; ++run) {
        TmuxSession session("/bin/sh -c " + screentest::ShellQuote(
                                                "i=0; while [ $i -lt 300 ]; do echo line $i; i=$((i+1)); done; "
                                                "printf 'the last words'; exit 7"));
        ASSERT_TRUE(session.WaitForExit());
        EXPECT_EQ(session.ExitStatus(), 7);
        EXPECT_NE(session.AllText().find("the last words"), std::string::npos) << run;
        EXPECT_NE(session.Line(25).find("the last words"), std::string::npos) << session.Text();
    }
}

}  // namespace
}  // namespace quirls
