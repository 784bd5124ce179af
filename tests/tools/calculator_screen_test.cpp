// quirls in tmux: the calculator from the Tools menu, worked on the numeric keypad, and its
// tape copied to the clipboard.
#include <gtest/gtest.h>

#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

TEST(CalculatorScreen, KeypadSumShowsOnDisplayAndTapeAndYesFillsTheClipboard) {
    TmuxSession s(screentest::BuildPath("shell/quirls"));
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    s.SendKeys("M-t");
    ASSERT_TRUE(s.WaitForText("Calculator")) << s.Text();
    s.SendKeys("c");
    ASSERT_TRUE(s.WaitForTextAt(61, 5, "Calculator Tape")) << s.Text();
    // The keypad stays in application mode: these are its own keys, not the digit row.
    ASSERT_EQ(s.Display("#{keypad_flag}"), "1");
    for (const char* key : {"KP1", "KP2", "KP+", "KP3", "KP0", "KPEnter"}) s.SendKeys(key);
    ASSERT_TRUE(s.WaitForTextAt(61, 21, "\u2502         42.00 \u2502")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(61, 6, "          12.00")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(61, 7, " +        30.00")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(61, 8, "      ----------")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(61, 9, "          42.00")) << s.Text();

    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitForText("Copy Calculator tape to Clipboard?")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Calculator Tape") == std::string::npos; })) << s.Text();
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();

    s.SendKeys("M-e");
    ASSERT_TRUE(s.WaitForText("View clipboard")) << s.Text();
    s.SendKeys("v");
    ASSERT_TRUE(s.WaitForTextAt(2, 4, "Calculator Tape")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(2, 5, "          12.00")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(2, 6, " +        30.00")) << s.Text();
    EXPECT_TRUE(s.WaitForTextAt(2, 8, "          42.00")) << s.Text();
    s.SendKeys("Escape");
}

}  // namespace
}  // namespace quirls
