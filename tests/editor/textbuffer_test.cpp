// TextBuffer: wrapping, the line and length limits, blocks, Compact and IsBlank.
#include "editor/textbuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"

namespace quirls {
namespace {

std::vector<std::string> Lines(const TextBuffer& b) {
    std::vector<std::string> out;
    for (int i = 1; i <= b.LineCount(); ++i) out.emplace_back(b.LineChars(i));
    return out;
}

void Load(TextBuffer& b, const std::vector<std::string>& lines) {
    for (const auto& l : lines) ASSERT_TRUE(b.AppendLine(l));
}

TEST(TextBuffer, InsertBeyondEndPadsAndCreatesLine) {
    TextBuffer b(80);
    EXPECT_EQ(b.LineCount(), 0);
    EXPECT_EQ(b.LineText(1), Text(""));
    b.InsertText("abc", 1, 1, 1);
    EXPECT_EQ(b.LineCount(), 1);
    b.InsertText("x", 1, 1, 10);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"abc      x"}));
    b.InsertText("--XY", 3, 1, 1);   // from position 3 on
    EXPECT_EQ(Lines(b)[0], "XYabc      x");
    EXPECT_TRUE(b.modified);
}

TEST(TextBuffer, WrapMovesLastWordAtWidth) {
    TextBuffer b(80);
    std::string line = std::string(74, 'a') + " word";   // 79 characters
    Load(b, {line});
    b.InsertText("s", 1, 1, 80);   // the 80th character
    EXPECT_EQ(Lines(b), (std::vector<std::string>{std::string(74, 'a') + " ", "words"}));
}

TEST(TextBuffer, WordLongerThanWidthBreaksAtColumn79) {
    TextBuffer b(80);
    b.InsertText(Text(100, 'x'), 1, 1, 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{std::string(79, 'x'), std::string(21, 'x')}));
}

TEST(TextBuffer, WrapCascadesIntoParagraphAndKeepsBlankLines) {
    TextBuffer b(20);
    Load(b, {"aaaa bbbb cccc ddd ", "eeee ffff gggg hhh", "", "next paragraph"});
    b.InsertText("XXXXX ", 1, 1, 1);
    // The paragraph's lines take the carried words in front; the empty line survives.
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"XXXXX aaaa bbbb ", "cccc ddd eeee ffff ", "gggg hhh",
                                                   "", "next paragraph"}));
    // A carry in front of an empty line gets a new line: the gap stays.
    TextBuffer c(20);
    Load(c, {"aaaa bbbb cccc dddd", "", "x"});
    c.InsertText("Z", 1, 1, 20);
    EXPECT_EQ(Lines(c), (std::vector<std::string>{"aaaa bbbb cccc ", "ddddZ", "", "x"}));
}

TEST(TextBuffer, LineNeverExceeds254Characters) {
    TextBuffer b(255);   // wide enough that nothing wraps
    b.InsertText(Text(250, 'a'), 1, 1, 1);
    b.InsertText("bcdefgh", 1, 1, 1);
    EXPECT_EQ(b.LineLength(1), 254);
    EXPECT_EQ(Lines(b)[0].substr(0, 7), "bcdefgh");   // the first 254 of the result stay
    b.OverwriteChar('z', 1, 255);
    EXPECT_EQ(b.LineLength(1), 254);
    TextBuffer loaded(80);
    ASSERT_TRUE(loaded.AppendLine(std::string(300, 'q')));
    EXPECT_EQ(loaded.LineLength(1), 254);
}

TEST(TextBuffer, JoinTooLongForOneLineLosesNothing) {
    TextBuffer b(255);
    Load(b, {std::string(200, 'a'), std::string(100, 'b')});
    b.JoinLines(1, 2);
    ASSERT_EQ(b.LineCount(), 2);
    EXPECT_EQ(b.LineLength(1) + b.LineLength(2), 300);
}

TEST(TextBuffer, LineCountStopsAt65535) {
    TextBuffer b(80);
    for (int i = 0; i < MaxLineCount; ++i) ASSERT_TRUE(b.AppendLine("x"));
    EXPECT_FALSE(b.AppendLine("y"));
    EXPECT_FALSE(b.InsertLineAfter(5));
    EXPECT_FALSE(b.SplitLine(1, 1));
    EXPECT_FALSE(b.InsertText("more", 1, MaxLineCount + 1, 1));
    EXPECT_EQ(b.LineCount(), MaxLineCount);
    // An insertion whose wrap would need a new line is refused whole: no line grows past
    // the width, and the text is as it was.
    b.modified = false;
    EXPECT_FALSE(b.InsertText(Text(85, 'w'), 1, MaxLineCount, 1));
    EXPECT_EQ(b.LineCount(), MaxLineCount);
    EXPECT_EQ(b.LineChars(MaxLineCount), "x");
    EXPECT_FALSE(b.modified);
    EXPECT_TRUE(b.InsertText(Text(78, 'w'), 1, MaxLineCount, 1));   // what fits goes in
    EXPECT_EQ(b.LineLength(MaxLineCount), 79);
}

TEST(TextBuffer, SplitJoinAndDelete) {
    TextBuffer b(80);
    Load(b, {"hello world", "second"});
    ASSERT_TRUE(b.SplitLine(1, 6));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"hello", " world", "second"}));
    b.JoinLines(1, 2);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"hello world", "second"}));
    b.DeleteChars(1, 6, 100);
    b.DeleteChar(2, 1);
    b.DeleteToEnd(2, 4);
    b.DeleteChar(2, 50);   // beyond the end: nothing
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"hello", "eco"}));
    b.DeleteLine(1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"eco"}));
}

TEST(TextBuffer, BlockEndBeforeStartIsExchanged) {
    struct Case { int sl, sc, el, ec; int wsl, wsc, wel, wec; };
    const Case cases[] = {
        {2, 5, 4, 3, 2, 5, 4, 3},   // forward over lines
        {4, 3, 2, 5, 2, 5, 4, 3},   // end above start: both exchanged
        {2, 10, 2, 5, 2, 5, 2, 10}, // one line, end before start: columns exchanged
        {3, 7, 3, 7, 3, 7, 3, 7},   // empty block
    };
    for (const Case& c : cases) {
        TextBuffer b(80);
        b.SetBlockStart(c.sl, c.sc);
        EXPECT_EQ(b.blockEndLine, 0);
        b.SetBlockEnd(c.el, c.ec);
        EXPECT_EQ((std::vector<int>{b.blockStartLine, b.blockStartCol, b.blockEndLine, b.blockEndCol}),
                  (std::vector<int>{c.wsl, c.wsc, c.wel, c.wec}));
    }
}

TEST(TextBuffer, BlockKeepsWhereMarkingBegan) {
    // Moving back a column at a time, then past the start and forward again.
    TextBuffer b(80);
    b.SetBlockStart(1, 30);
    for (int c = 29; c >= 25; --c) b.SetBlockEnd(1, c);
    EXPECT_EQ((std::vector<int>{b.blockStartLine, b.blockStartCol, b.blockEndLine, b.blockEndCol}),
              (std::vector<int>{1, 25, 1, 30}));
    b.SetBlockEnd(2, 3);
    EXPECT_EQ((std::vector<int>{b.blockStartLine, b.blockStartCol, b.blockEndLine, b.blockEndCol}),
              (std::vector<int>{1, 30, 2, 3}));
}

TEST(TextBuffer, CompactShrinksBuffersAndGivesHeapBack) {
    std::size_t before = HeapCharged();
    {
        TextBuffer b(80);
        b.InsertText("short", 1, 1, 1);
        b.InsertText(Text(100, 'z'), 1, 2, 1);   // grows to 255, wraps into line 3
        EXPECT_EQ(HeapCharged() - before, 80u + 255u + 80u);
        EXPECT_FALSE(b.Compact());
        EXPECT_EQ(HeapCharged() - before, 6u + 80u + 22u);
        EXPECT_EQ(Lines(b), (std::vector<std::string>{"short", std::string(79, 'z'), std::string(21, 'z')}));
        // Stopped before the first line by a waiting key.
        b.InsertText("x", 1, 1, 1);
        EXPECT_TRUE(b.Compact([] { return true; }));
    }
    EXPECT_EQ(HeapCharged(), before);
}

TEST(TextBuffer, IsBlank) {
    TextBuffer b(80);
    EXPECT_TRUE(b.IsBlank());
    Load(b, {"", "    "});
    EXPECT_TRUE(b.IsBlank());
    b.InsertText(".", 1, 2, 3);
    EXPECT_FALSE(b.IsBlank());
}

TEST(TextBuffer, TakeLinesMovesWholeText) {
    TextBuffer b(80), other(80);
    Load(b, {"a", "d"});
    Load(other, {"b", "c"});
    ASSERT_TRUE(b.TakeLines(other, 1));
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(other.LineCount(), 0);
}

}  // namespace
}  // namespace quirls
