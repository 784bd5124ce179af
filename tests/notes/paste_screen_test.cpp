// quirls in tmux as a user pastes from another program: a 40-line bullet list with arrows,
// section signs and other characters that code page 437 keeps at control codes, pasted with
// the terminal's bracketed paste, saved, found by one of its words, and read back line by
// line as it was pasted.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/screenlib/screentest.h"

namespace quirls::testing {
namespace {

using screentest::TmuxSession;

// The pasted lines: bullets (07h), arrows (1Ah, 1Bh, 19h), section and paragraph signs
// (15h, 14h), the note (0Dh), the house (7Fh) and the other glyphs a paste may hold.
std::vector<std::string> BulletList() {
    const char* marks[] = {"\u2022", "\u25D8", "\u25CB", "\u266A", "\u2193", "\u00B6", "\u25AC", "\u2302"};
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i) {
        std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        lines.push_back(std::string(marks[i % 8]) + " item " + n + " \u2192 see \u00A7 " + n + " \u2190 back " +
                        (i == 17 ? "quokkapaste " : "") + "end");
    }
    return lines;
}

bool StatusShows(TmuxSession& s, const std::string& text) {
    return s.WaitUntil([&] { return s.Line(2).find(text) != std::string::npos; }, 15000);
}

// The editor's rows 3 to 24 hold lines `first` onward of the quirl.
bool ShowsLines(TmuxSession& s, const std::vector<std::string>& lines, std::size_t first) {
    return s.WaitUntil([&] {
        for (int row = 3; row <= 24 && first + static_cast<std::size_t>(row - 3) < lines.size(); ++row)
            if (s.Line(row) != lines[first + static_cast<std::size_t>(row - 3)]) return false;
        return true;
    }, 15000);
}

TEST(PasteScreen, APastedBulletListIsSavedFoundAndShownAsPasted) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("New")) << s.Text();

    const std::vector<std::string> lines = BulletList();
    const std::string file = s.Home() + "/list.txt";
    {
        std::ofstream out(file, std::ios::binary);
        for (const std::string& line : lines) out << line << "\n";
    }
    // -p: tmux wraps the paste in the bracketed-paste marks, as the program asked for them.
    s.Tmux("load-buffer " + file);
    s.Tmux("paste-buffer -p -t main");
    ASSERT_TRUE(s.WaitForText("item 40")) << s.Text();

    s.SendKeys("F2");
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(StatusShows(s, "/1")) << s.Text();
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("item 40") == std::string::npos; }, 15000)) << s.Text();

    s.SendKeys("F3");
    ASSERT_TRUE(s.WaitForText("Find words:")) << s.Text();
    s.SendText("quokkapaste");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Found 1 matching quirl.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(StatusShows(s, "1/1")) << s.Text();

    // Every line as pasted: the first 22 on the screen, then the rest after Ctrl-End.
    EXPECT_TRUE(ShowsLines(s, lines, 0)) << s.Text();
    s.SendKeys("C-End");
    EXPECT_TRUE(ShowsLines(s, lines, lines.size() - 22 + 1)) << s.Text();
    EXPECT_TRUE(s.WaitForText(lines.back())) << s.Text();
}

}  // namespace
}  // namespace quirls::testing
