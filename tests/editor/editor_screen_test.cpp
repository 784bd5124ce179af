// The main editor in the running program: a paragraph typed, a block marked with F10 and the
// arrows, copied with Ctrl-F10 and pasted with Shift-F10, as the screen shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

// The lines a paragraph wraps into at width 80: a word that would reach column 80 (its
// blank included) starts the next line; every wrapped line ends with its blank.
std::vector<std::string> Wrapped(const std::vector<std::string>& words) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string piece = words[i] + (i + 1 < words.size() ? " " : "");
        if (lines.back().size() + piece.size() > 79) lines.emplace_back();
        lines.back() += piece;
    }
    return lines;
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

TEST(EditorScreen, TypeMarkCopyAndPasteAParagraph) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();

    // 300 words of different lengths, typed as one paragraph.
    const char* stems[] = {"quirl", "a", "note", "editor", "wraps", "at", "the", "width", "of", "eighty"};
    std::vector<std::string> words;
    std::string typed;
    for (int i = 0; i < 300; ++i) {
        words.push_back(std::string(stems[i % 10]) + std::to_string(i));
        typed += words.back() + (i < 299 ? " " : "");
    }
    s.SendText(typed);
    std::vector<std::string> lines = Wrapped(words);
    const int last = static_cast<int>(lines.size());
    // The window (22 rows from row 3) follows the cursor: vTop lines are scrolled off.
    auto rowOf = [](int line, int vTop) { return 2 + line - vTop; };
    auto expectScreen = [&](const std::vector<std::string>& text, int vTop) {
        for (int row = 3; row <= 24; ++row) {
            int n = vTop + row - 2;
            std::string want = n <= static_cast<int>(text.size()) ? TrimRight(text[n - 1]) : "";
            EXPECT_EQ(s.Line(row), want) << "row " << row;
        }
    };
    int vTop = last > 22 ? last - 22 : 0;
    ASSERT_TRUE(s.WaitForTextAt(1, rowOf(last, vTop), TrimRight(lines.back()))) << s.Text();
    expectScreen(lines, vTop);

    // Mark the last two lines: from the start of the one before the last to the end.
    s.SendKeys("Up");
    s.SendKeys("Home");
    s.SendKeys("F10");
    ASSERT_TRUE(s.WaitForText("BLOCKING: Move cursor to end of block then select Delete/Copy/Write")) << s.Text();
    s.SendKeys("Down");
    s.SendKeys("End");
    const std::pair<int, int> atEnd{static_cast<int>(lines.back().size()) + 1, rowOf(last, vTop)};
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == atEnd; })) << s.Cursor().first << "," << s.Cursor().second;
    // The block is shown in the second colour, the text before it in the first.
    const int blockRow = rowOf(last - 1, vTop);
    EXPECT_NE(s.AttrAt(1, blockRow), s.AttrAt(1, blockRow - 1));
    EXPECT_EQ(s.AttrAt(5, blockRow + 1), s.AttrAt(1, blockRow));

    s.SendKeys("C-F10");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();   // the banner is gone
    ASSERT_TRUE(s.WaitUntil([&] { return s.AttrAt(1, blockRow) == s.AttrAt(1, blockRow - 1); }));  // and the highlight

    // A new line at the end, and the clipboard pasted there: each pasted line ends with Enter.
    s.SendKeys("C-End");
    s.SendKeys("End");
    s.SendKeys("Enter");
    s.SendKeys("S-F10");
    std::vector<std::string> expected = lines;
    expected.push_back(lines[last - 2]);
    expected.push_back(lines[last - 1]);
    expected.push_back("");
    const int total = static_cast<int>(expected.size());
    vTop = total > 22 ? total - 22 : 0;
    ASSERT_TRUE(s.WaitForTextAt(1, rowOf(total - 1, vTop), TrimRight(expected[total - 2]))) << s.Text();
    ASSERT_TRUE(s.WaitUntil([&] { return s.Cursor() == std::make_pair(1, rowOf(total, vTop)); }));
    expectScreen(expected, vTop);
}

}  // namespace
}  // namespace quirls
