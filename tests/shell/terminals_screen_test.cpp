// quirls in tmux with the bytes real terminals send (tests/platform/keys, recorded from each
// terminal) injected as they came, TERM set to that terminal's: grey + and - step the group,
// the console's grey - never deletes, Shift-F10 pastes in rxvt-unicode, xterm's keypad types
// digits; and, in tmux as it is: Esc then x leaves, the program runs at 80x24, the group list
// selects on a double click in two reads, a resize smaller and back redraws the screen.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/platform/keyrecording.h"
#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

// One terminal's recording: key name -> the bytes it sent.
std::map<std::string, std::string> Recorded(const std::string& fixture) {
    return LoadKeyRecording(screentest::SourcePath("tests/platform/keys/" + fixture + ".keys")).bytes;
}

TmuxSession Quirls(const std::string& term = "", int rows = 25) {
    screentest::SessionOptions options;
    options.rows = rows;
    if (!term.empty()) options.env.push_back({"TERM", term});
    return TmuxSession(screentest::BuildPath("shell/quirls"), options);
}

bool StatusShows(TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&] { return s.Line(2).find(text) != std::string::npos; });
}

bool Gone(TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&] { return s.Text().find(text) == std::string::npos; });
}

// Types `text` as a quirl and saves it with the terminal's F2, the reminder question closed
// with Enter on its field and its button bar.
void SaveQuirl(TmuxSession& s, const std::string& text, const std::string& f2, int groupSize) {
    s.SendText(text);
    ASSERT_TRUE(s.WaitForText(text)) << s.Text();
    s.SendRaw(f2);
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(Gone(s, "Set reminder date for quirl")) << s.Text();
    ASSERT_TRUE(StatusShows(s, "/" + std::to_string(groupSize))) << s.Text();
    ASSERT_TRUE(Gone(s, text)) << "the New record is emptied\n" << s.Text();
}

struct GreyKeys {
    const char* fixture;
    const char* term;
    const char* plus;    // the key table's name of what the terminal sends for grey +
    const char* minus;
};

TEST(Terminals, GreyPlusAndMinusStepTheGroupInEachTerminalsBytes) {
    const GreyKeys terminals[] = {
        {"xterm", "xterm", "KP_Add", "KP_Subtract"},
        {"kitty", "xterm-kitty", "KP_Add", "KP_Subtract"},
        // rxvt-unicode and VTE send grey + and - as their own keys with Num Lock off.
        {"urxvt", "rxvt-unicode-256color", "KP_Add/off", "KP_Subtract/off"},
        {"sakura", "xterm-256color", "KP_Add/off", "KP_Subtract/off"},
        {"linux", "linux", "KP_Add", "KP_Subtract"},
    };
    for (const GreyKeys& t : terminals) {
        SCOPED_TRACE(t.fixture);
        auto keys = Recorded(t.fixture);
        ASSERT_FALSE(keys[t.plus].empty());
        TmuxSession s = Quirls(t.term);
        ASSERT_TRUE(s.WaitForText("New")) << s.Text();
        SaveQuirl(s, "first quirl", keys["F2"], 1);
        s.SendRaw(keys[t.minus]);
        EXPECT_TRUE(StatusShows(s, "1/1")) << s.Text();
        EXPECT_TRUE(s.WaitForText("first quirl")) << s.Text();
        s.SendRaw(keys[t.plus]);
        EXPECT_TRUE(StatusShows(s, "New")) << s.Text();
        s.SendRaw(keys[t.minus]);
        EXPECT_TRUE(StatusShows(s, "1/1")) << s.Text();
        // Nothing was typed: the quirl is as saved, and no Delete question came (the
        // console's grey - is ESC O S, xterm's F4).
        EXPECT_EQ(s.Line(3).substr(0, 12), "first quirl") << s.Text();
        EXPECT_EQ(s.Text().find("Delete this quirl"), std::string::npos) << s.Text();
        EXPECT_EQ(s.Line(25).find('*'), std::string::npos) << "modified mark\n" << s.Text();
    }
}

TEST(Terminals, ShiftF10PastesInRxvtUnicode) {
    auto keys = Recorded("urxvt");
    TmuxSession s = Quirls("rxvt-unicode-256color");
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    s.SendText("paste me");
    ASSERT_TRUE(s.WaitForText("paste me")) << s.Text();
    s.SendRaw(keys["Home"]);
    s.SendRaw(keys["F10"]);        // mark a block
    s.SendRaw(keys["End"]);
    s.SendRaw(keys["ctrl+F10"]);   // copy it to the clipboard
    s.SendRaw(keys["End"]);
    s.SendRaw(keys["shift+F10"]);  // paste at the cursor
    EXPECT_TRUE(s.WaitUntil([&] { return s.Line(3) == "paste mepaste me"; })) << s.Text();
}

TEST(Terminals, XtermsKeypadWithNumLockTypesDigits) {
    auto keys = Recorded("xterm");
    TmuxSession s = Quirls("xterm");
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    s.SendRaw(keys["KP_1"] + keys["KP_2"] + keys["KP_3"]);
    EXPECT_TRUE(s.WaitUntil([&] { return s.Line(3) == "123"; })) << s.Text();
}

// Under tmux in a default xterm, Alt comes as an eight-bit character (the program's request
// for Esc with Alt reaches tmux): Esc then x is Alt-X, and the eight-bit characters type.
TEST(Terminals, EscThenXLeavesUnderTmuxAndEightBitCharactersType) {
    auto keys = Recorded("tmux-xterm");
    TmuxSession s = Quirls();
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    s.SendRaw(keys["alt+d"] + keys["alt+x"]);   // "äø": ø has no CP437 form
    EXPECT_TRUE(s.WaitUntil([&] { return s.Line(3) == "\xC3\xA4?"; })) << s.Text();
    EXPECT_EQ(s.Text().find("Exit Quirls"), std::string::npos);
    s.SendKeys("Home");
    s.SendKeys("C-y");   // the line goes: the New record is blank again
    ASSERT_TRUE(s.WaitUntil([&] { return s.Line(3).empty(); })) << s.Text();
    s.SendKeys("Escape");
    // A pause longer than the lone-Esc wait, so the Esc comes alone.
    s.WaitUntil([] { return false; }, 200);
    s.SendText("x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    EXPECT_TRUE(s.WaitForExit()) << s.Text();
}

TEST(Terminals, RunsAtEightyByTwentyFour) {
    TmuxSession s = Quirls("", 24);
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    EXPECT_EQ(s.Line(1).substr(0, 6), " Edit ");
    EXPECT_NE(s.Line(24).find("Alt+letter=Menu"), std::string::npos) << s.Text();
    SaveQuirl(s, "at twenty-four rows", "\x1bOQ", 1);
    s.SendKeys("KP-");
    ASSERT_TRUE(StatusShows(s, "1/1")) << s.Text();
    // The group list fills the rows above the key help, which takes the last row.
    s.SendKeys("F6");
    ASSERT_TRUE(s.WaitForText("<Esc> to abort")) << s.Text();
    EXPECT_NE(s.Line(24).find("<Esc> to abort"), std::string::npos) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(Gone(s, "<Esc> to abort")) << s.Text();
    EXPECT_NE(s.Line(24).find("Alt+letter=Menu"), std::string::npos) << s.Text();
    EXPECT_EQ(s.Line(3), "at twenty-four rows");
}

TEST(Terminals, GroupListSelectsOnADoubleClickThatComesInTwoReads) {
    TmuxSession s = Quirls();
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    SaveQuirl(s, "alpha quirl", "\x1bOQ", 1);
    SaveQuirl(s, "bravo quirl", "\x1bOQ", 2);
    s.SendKeys("F6");
    ASSERT_TRUE(s.WaitForText("<Esc> to abort")) << s.Text();
    int row = 0;
    ASSERT_TRUE(s.WaitUntil([&] {
        auto lines = s.Lines();
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find("bravo quirl") != std::string::npos) row = static_cast<int>(i) + 1;
        return row > 0;
    })) << s.Text();
    const int col = static_cast<int>(s.Lines()[static_cast<std::size_t>(row - 1)].find("bravo")) + 1;
    // The first click moves the bar there; the second comes once it has been read.
    s.Click(col, row);
    ASSERT_TRUE(s.WaitUntil([&] { return s.AttrAt(col, row) == 0x70; })) << s.Text();
    s.Click(col, row);
    EXPECT_TRUE(Gone(s, "<Esc> to abort")) << s.Text();
    EXPECT_TRUE(StatusShows(s, "2/2")) << s.Text();
    EXPECT_TRUE(s.WaitForText("bravo quirl")) << s.Text();
}

TEST(Terminals, AResizeSmallerAndBackRedrawsTheScreen) {
    TmuxSession s = Quirls();
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();
    s.SendText("before");
    ASSERT_TRUE(s.WaitForText("before")) << s.Text();
    s.Tmux("resize-window -t main -x 70 -y 20");
    ASSERT_TRUE(s.WaitForText("Quirls needs a terminal of at least 80 columns and 24 rows.")) << s.Text();
    EXPECT_TRUE(s.WaitForText("This one has 70 x 20: make the window larger to go on.")) << s.Text();
    s.SendText(" typed");   // waits until the window is big enough
    s.Tmux("resize-window -t main -x 80 -y 25");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Line(3) == "before typed"; })) << s.Text();
    EXPECT_EQ(s.Line(1).substr(0, 6), " Edit ");
    EXPECT_NE(s.Line(25).find("Alt+letter=Menu"), std::string::npos) << s.Text();
    EXPECT_EQ(s.Text().find("Quirls needs"), std::string::npos) << s.Text();
    // Bigger: the key line goes to the last row; back: to row 25 again.
    s.Tmux("resize-window -t main -x 100 -y 30");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Line(30).find("Alt+letter=Menu") != std::string::npos; })) << s.Text();
    EXPECT_EQ(s.Line(25), "") << s.Text();
    s.Tmux("resize-window -t main -x 80 -y 25");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Line(25).find("Alt+letter=Menu") != std::string::npos; })) << s.Text();
    EXPECT_EQ(s.Line(3), "before typed");
    EXPECT_EQ(s.Line(2).find("New"), 72u) << s.Text();
}

}  // namespace
}  // namespace quirls
