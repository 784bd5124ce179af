// Editor: the key table, wrapping while typing, cursor moves, the view's redraw and scroll,
// the memory guard and the block commands, on the headless screen.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"

namespace quirls {
namespace {

const KeyText Enter = "\r";
const KeyText Left = ExtendedKey(ScanLeft), Right = ExtendedKey(ScanRight);
const KeyText Up = ExtendedKey(ScanUp), Down = ExtendedKey(ScanDown);
const KeyText Del = ExtendedKey(ScanDel), End = ExtendedKey(ScanEnd), Home = ExtendedKey(ScanHome);
const KeyText PgDn = ExtendedKey(ScanPgDn), PgUp = ExtendedKey(ScanPgUp), Ins = ExtendedKey(ScanIns);
const KeyText CtrlEnd = ExtendedKey(ScanCtrlEnd), CtrlHome = ExtendedKey(ScanCtrlHome);
const KeyText CtrlRight = ExtendedKey(ScanCtrlRight), CtrlLeft = ExtendedKey(ScanCtrlLeft);

// The main screen's arrangement: text from row 3, 22 rows on a 25-row screen.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless(80, 25);
        view = std::make_unique<TextView>(3, 1, 80, 22, 0x07, 0x70);
        ASSERT_TRUE(view->Open());
        editor = std::make_unique<Editor>(&buffer, view.get(), 10240);
    }
    void TearDown() override {
        editor.reset();
        view.reset();
    }
    void Type(const std::string& text) {
        for (char c : text) editor->HandleKey(Text(1, c));
    }
    void Keys(std::initializer_list<KeyText> keys) {
        for (const KeyText& k : keys) editor->HandleKey(k);
    }
    void Load(const std::vector<std::string>& lines) {
        for (const auto& l : lines) ASSERT_TRUE(buffer.AppendLine(l));
        view->MarkAll();
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        for (int i = 1; i <= buffer.LineCount(); ++i) out.emplace_back(buffer.LineChars(i));
        return out;
    }
    void ExpectCursor(int line, int col) {
        EXPECT_EQ(editor->line, line);
        EXPECT_EQ(editor->col, col);
    }
    // Screen row of text line `n` with the window at the top of the text.
    std::string Row(int n) { return ScreenRowUtf8(2 + n); }

    TextBuffer buffer{80};
    std::unique_ptr<TextView> view;
    std::unique_ptr<Editor> editor;
};

TEST_F(EditorTest, TypingCreatesFirstLineAndPadsShortLines) {
    EXPECT_EQ(buffer.LineCount(), 0);
    Type("a");
    EXPECT_EQ(buffer.LineCount(), 1);
    Type("bcdefghijklm");
    Keys({Enter});
    Type("xyz");
    Keys({Up, Down});   // Up keeps column 4; back down, the column stays
    ExpectCursor(2, 4);
    Keys({Up, End, Down});
    ExpectCursor(2, 14);   // beyond the end of "xyz"
    Type("!");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abcdefghijklm", "xyz          !"}));
    editor->Flush();
    EXPECT_EQ(Row(2), "xyz          !");
}

TEST_F(EditorTest, EightiethCharacterCarriesTheWordAndTheCursor) {
    Type(std::string(74, 'a') + " word");
    ExpectCursor(1, 80);
    Type("s");
    EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(74, 'a') + " ", "words"}));
    ExpectCursor(2, 6);
    // A word longer than the width breaks at column 79 and the cursor follows its rest.
    Keys({Enter});
    Type(std::string(100, 'x'));
    EXPECT_EQ(Lines()[2], std::string(79, 'x'));
    EXPECT_EQ(Lines()[3], std::string(21, 'x'));
    ExpectCursor(4, 22);
    editor->Flush();
    EXPECT_EQ(Row(2), "words");
    EXPECT_EQ(Row(4), std::string(21, 'x'));
}

TEST_F(EditorTest, EnterSplitsInInsertModeOnly) {
    Load({"hello world", "last"});
    Keys({Right, Right, Right, Right, Right, Enter});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"hello", " world", "last"}));
    ExpectCursor(2, 1);
    Keys({Ins});
    EXPECT_FALSE(InsertMode);
    Keys({Right, Right, Enter});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"hello", " world", "last"}));
    ExpectCursor(3, 1);
    Keys({Right, Enter});   // on the last line: a line is appended, nothing split
    EXPECT_EQ(Lines(), (std::vector<std::string>{"hello", " world", "last", ""}));
    ExpectCursor(4, 1);
    Keys({Ins});
    EXPECT_TRUE(InsertMode);
}

TEST_F(EditorTest, BackspaceJoinsAndRewraps) {
    Load({"first line ", std::string(75, 'b')});
    Keys({Home});
    editor->HandleKey("\b");   // line 1, column 1: nothing
    EXPECT_EQ(Lines().size(), 2u);
    Keys({Down, Home});
    editor->HandleKey("\b");
    // Joined, then wrapped again: the long word goes back to a line of its own.
    EXPECT_EQ(Lines(), (std::vector<std::string>{"first line ", std::string(75, 'b')}));
    ExpectCursor(1, 12);
    Keys({Down, End});
    editor->HandleKey("\b");
    EXPECT_EQ(Lines()[1], std::string(74, 'b'));
}

TEST_F(EditorTest, DelAtLineEndJoinsButNotAtTheEndOfTheText) {
    Load({"ab", "cd"});
    Keys({End, Del});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abcd"}));
    ExpectCursor(1, 3);
    Keys({End, Del, Del});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abcd"}));
    ExpectCursor(1, 5);
    Keys({Home, Del});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"bcd"}));
    editor->HandleKey(Text(1, 7));   // Ctrl-G is Del
    EXPECT_EQ(Lines(), (std::vector<std::string>{"cd"}));
}

TEST_F(EditorTest, TabStops) {
    struct Case { int startCol; bool insert; bool readOnly; int wantCol; int wantLength; };
    const Case cases[] = {
        {2, true, false, 9, 8},      // blanks typed up to the stop
        {9, true, false, 17, 16},    // from a stop to the next
        {71, true, false, 71, 0},    // too near the end: nothing
        {3, false, false, 5, 0},     // overwrite: Right to after "abcd", then the last line's edge
        {2, true, true, 2, 4},       // read-only with insert on: typing is ignored, Tab stops
    };
    for (const Case& c : cases) {
        buffer.Clear();
        editor->Reset();
        if (c.wantLength == 0 || c.readOnly || !c.insert) {
            ASSERT_TRUE(buffer.AppendLine("abcd"));
        }
        editor->col = c.startCol;
        InsertMode = c.insert;
        editor->readOnly = c.readOnly;
        editor->HandleKey("\t");
        EXPECT_EQ(editor->col, c.wantCol) << c.startCol;
        EXPECT_EQ(editor->line, 1);
        if (c.wantLength > 0) {
            EXPECT_EQ(buffer.LineLength(1), c.wantLength) << c.startCol;
        }
    }
    InsertMode = true;
}

TEST_F(EditorTest, PageKeysMoveHeightMinusTwo) {
    std::vector<std::string> lines(50, "line");
    Load(lines);
    Keys({PgDn});
    ExpectCursor(21, 1);
    Keys({PgDn, PgDn});
    ExpectCursor(50, 1);
    EXPECT_TRUE(editor->atEdge == false);
    Keys({PgDn});
    EXPECT_TRUE(editor->atEdge);
    Keys({PgUp});
    ExpectCursor(30, 1);
    Keys({CtrlHome});
    ExpectCursor(1, 1);
    Keys({CtrlEnd});
    ExpectCursor(50, 1);
    editor->HandleKey(Text(1, 18));   // Ctrl-R is PgUp
    ExpectCursor(30, 1);
}

TEST_F(EditorTest, EightLineJumpScrollsNineLineJumpRedraws) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
    Load(lines);
    editor->Flush();
    // Cursor from line 22 (the last visible) 8 lines down: the window scrolls by 8 and only
    // the lines from the old last one to the cursor are redrawn.
    editor->line = 22;
    editor->SyncCursor();
    editor->line = 30;
    editor->SyncCursor();
    EXPECT_EQ(view->vTop, 8);
    EXPECT_EQ(view->PendingLines(), 9u);
    EXPECT_EQ(Row(1), "line 9");   // the scroll moved the cells already
    editor->Flush();
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(Row(r), "line " + std::to_string(8 + r));
    // 9 lines further: every visible line is redrawn.
    editor->line = 39;
    editor->SyncCursor();
    EXPECT_EQ(view->vTop, 17);
    EXPECT_EQ(view->PendingLines(), 22u);
    editor->Flush();
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(Row(r), "line " + std::to_string(17 + r));
    // Up by 8: scrolled down, the 8 uncovered lines marked.
    editor->line = 10;
    editor->SyncCursor();
    EXPECT_EQ(view->vTop, 9);
    EXPECT_EQ(view->PendingLines(), 8u);
    editor->Flush();
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(Row(r), "line " + std::to_string(9 + r));
}

TEST_F(EditorTest, WaitingKeyInterruptsRedraw) {
    std::vector<std::string> lines(30, "text");
    Load(lines);
    QueueKeys("x");
    EXPECT_FALSE(editor->Flush());
    EXPECT_EQ(view->PendingLines(), 21u);
    ReadKey();
    EXPECT_TRUE(editor->Flush());
    EXPECT_EQ(view->PendingLines(), 0u);
    for (int r = 1; r <= 22; ++r) EXPECT_EQ(Row(r), "text");
}

TEST_F(EditorTest, MemoryGuardRefusesTypingWithBeep) {
    Type("ab");
    buffer.Compact();   // as the editor does when the heap runs low, so nothing more comes back
    SetHeapBudget(HeapCharged() + 10240);   // exactly the reserve left
    ClearRequestedTones();
    Type("c");
    Keys({Enter});
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ab"}));
    EXPECT_EQ(RequestedTones(), (std::vector<Tone>{{220, 20}, {220, 20}}));
    Keys({Left, Del});   // deleting is never refused
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a"}));
    SetHeapBudget(HeapCharged() + 10241);
    Type("c");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ac"}));
}

// Input as the terminal sends it, through the key decoder and ReadKey, into the editor.
void FeedTerminal(Editor& editor, const std::string& bytes) {
    QueueInput(bytes);
    while (KeyWaiting()) {
        KeyText key = ReadKey();
        editor.HandleKey(key, IsGlyphKey(key, LastScan));
    }
}

TEST_F(EditorTest, ControlGlyphsTypedOrPastedAsTextTypeTheirGlyphs) {
    // Each glyph of 01h-1Fh and 7Fh after an "x", on a line of its own: typed alone as UTF-8,
    // then in a bracketed paste. None of them runs the control key of its code.
    for (bool bracketed : {false, true}) {
        buffer.Clear();
        editor->Reset();
        std::string input = bracketed ? "\x1b[200~" : "";
        std::vector<std::string> want;
        for (int b = 1; b <= 0x20; ++b) {
            char c = static_cast<char>(b == 0x20 ? 0x7F : b);
            input += "x" + ToUtf8(Text(1, c)) + "\r";
            want.push_back(std::string("x") + c);
        }
        input += bracketed ? "\x1b[201~" : "";
        FeedTerminal(*editor, input);
        want.push_back("");
        EXPECT_EQ(Lines(), want) << (bracketed ? "pasted" : "typed");
    }
    // The Ctrl keys of the same codes still edit: Ctrl-A goes a word left, Ctrl-G deletes,
    // Enter splits the line.
    buffer.Clear();
    editor->Reset();
    FeedTerminal(*editor, "abc\x01\x07\r");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"", "bc"}));
}

TEST_F(EditorTest, APasteRefusedForMemoryBeepsOnce) {
    Type("ab");
    buffer.Compact();
    SetHeapBudget(HeapCharged() + 10240);
    ClearRequestedTones();
    FeedTerminal(*editor, "\x1b[200~" + std::string(500, 'z') + "\r\rmore\x1b[201~");
    EXPECT_EQ(RequestedTones(), (std::vector<Tone>{{220, 20}}));
    FeedTerminal(*editor, "\x1b[200~again\x1b[201~");   // a second paste beeps again
    EXPECT_EQ(RequestedTones().size(), 2u);
    FeedTerminal(*editor, "zz");                          // typed keys beep each
    EXPECT_EQ(RequestedTones().size(), 4u);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"ab"}));
}

TEST_F(EditorTest, AFullTextRefusesWhatWouldNeedALineWithTheBeep) {
    // 65,535 lines: a paragraph of two full lines in the middle, then an empty line.
    SetHeapBudget(64u * 1024 * 1024);
    const std::string full79 = std::string(40, 'a') + " " + std::string(38, 'b');
    std::vector<std::string> lines(MaxLineCount, "x");
    lines[100] = full79;
    lines[101] = full79;
    lines[102] = "";
    for (const auto& l : lines) ASSERT_TRUE(buffer.AppendLine(l));
    auto longest = [&] {
        std::size_t n = 0;
        for (int i = 1; i <= buffer.LineCount(); ++i) n = std::max(n, buffer.LineChars(i).size());
        return n;
    };
    struct Case { const char* name; bool insert; int line, col; std::string keys; };
    const Case cases[] = {
        {"typing at the end of the last line", true, MaxLineCount, 2, std::string(100, 'y')},
        {"typing into a full paragraph", true, 101, 5, "zz"},
        {"overwriting past the width", false, MaxLineCount, 2, std::string(100, 'y')},
        {"Enter", true, 50, 1, "\r"},
        {"Enter in overwrite mode on the last line", false, MaxLineCount, 1, "\r"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> before = Lines();
        editor->line = c.line;
        editor->col = c.col;
        InsertMode = c.insert;
        ClearRequestedTones();
        Type(c.keys);
        EXPECT_EQ(buffer.LineCount(), MaxLineCount) << c.name;
        EXPECT_LE(longest(), 79u) << c.name;
        EXPECT_FALSE(RequestedTones().empty()) << c.name;
        if (c.keys.size() <= 2) {
            EXPECT_EQ(Lines(), before) << c.name;
        }
    }
    // What fits is still typed: the last line fills up to its width, then the beeps begin.
    EXPECT_EQ(buffer.LineChars(MaxLineCount).size(), 79u);
}

TEST_F(EditorTest, ReadOnlyIgnoresEditsButMoves) {
    Load({"keep this", "and this"});
    editor->readOnly = true;
    Type("x");
    Keys({Del, Enter});
    editor->HandleKey("\b");
    editor->HandleKey(Text(1, 25));   // Ctrl-Y
    EXPECT_EQ(Lines(), (std::vector<std::string>{"keep this", "and this"}));
    ExpectCursor(2, 1);
}

TEST_F(EditorTest, WordMovesAndDeletes) {
    Load({"one two  three", "four"});
    Keys({CtrlRight});
    ExpectCursor(1, 5);
    Keys({CtrlRight});
    ExpectCursor(1, 10);
    Keys({CtrlRight});
    ExpectCursor(2, 1);   // past the line's end to the next line's first word
    Keys({CtrlLeft});
    ExpectCursor(1, 10);
    Keys({CtrlLeft});
    ExpectCursor(1, 5);
    editor->HandleKey(Text(1, 20));   // Ctrl-T: "two" and the blank after it
    EXPECT_EQ(Lines()[0], "one  three");
    Keys({End});
    editor->HandleKey(Text(1, 127));  // Ctrl-Backspace from after "three"
    EXPECT_EQ(Lines(), (std::vector<std::string>{"one  four"}));
    editor->HandleKey(Text(1, 25));   // Ctrl-Y on the only line empties it
    EXPECT_EQ(Lines(), (std::vector<std::string>{""}));
}

TEST_F(EditorTest, CtrlYRemovesTheLine) {
    Load({"a", "b", "c"});
    Keys({Down});
    editor->HandleKey(Text(1, 25));
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "c"}));
    ExpectCursor(2, 1);
}

TEST_F(EditorTest, BlockOnOneLineCopiesUpToTheEndColumn) {
    Load({"first", "0123456789abcdef"});
    editor->line = 2;
    editor->col = 5;
    editor->ToggleBlock();
    for (int i = 0; i < 5; ++i) Keys({Right});
    editor->Flush();
    // Columns 5 to 10 are highlighted, column 10 included.
    std::vector<unsigned char> attrs = ScreenRowAttrs(4);
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(attrs[c - 1], (c >= 5 && c <= 10) ? 0x70 : 0x07) << c;
    editor->CopyBlock();
    ASSERT_EQ(editor->clipboard->LineCount(), 1);
    EXPECT_EQ(editor->clipboard->LineText(1), Text("45678"));
    EXPECT_FALSE(editor->blockMode);
    ExpectCursor(2, 5);
    editor->Flush();
    EXPECT_EQ(ScreenRowAttrs(4)[6], 0x07);   // the highlight is gone
}

// The block commands are called by the menu, outside HandleKey: the view must follow the
// cursor back to a block start that scrolled out of the window while marking.
TEST_F(EditorTest, BlockCommandsBringTheCursorBackIntoView) {
    for (bool del : {false, true}) {
        buffer.Reset();
        editor->Reset();
        std::vector<std::string> lines;
        for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
        Load(lines);
        editor->line = 3;
        editor->col = 2;
        editor->ToggleBlock();
        Keys({PgDn, PgDn});
        editor->Flush();
        ASSERT_GT(view->vTop, 3);
        if (del) editor->DeleteBlock();
        else editor->CopyBlock();
        editor->Flush();
        SCOPED_TRACE(del ? "delete" : "copy");
        ExpectCursor(3, 2);
        EXPECT_LE(view->vTop, 2);
        EXPECT_EQ(WhereX(), 2);
        EXPECT_EQ(WhereY(), 3 + 3 - 1 - view->vTop);
        EXPECT_EQ(Row(3 - view->vTop), del ? "l" : "line 3");
        if (del) {
            EXPECT_EQ(Row(4 - view->vTop), "ne 43");
        }
    }
}

TEST_F(EditorTest, ThreeLineDeleteKeepsTheRestOfTheLastLine) {
    Load({"zero", "line two text", "line three", "line four", "five"});
    editor->line = 2;
    editor->col = 5;
    editor->ToggleBlock();
    Keys({Down, Down, Left, Left});   // to line 4, column 3
    EXPECT_EQ(buffer.blockEndLine, 4);
    EXPECT_EQ(buffer.blockEndCol, 3);
    // Shown: line 2 from column 5 on, line 3 whole, line 4 through column 3.
    editor->Flush();
    for (int c = 1; c <= 80; ++c) {
        EXPECT_EQ(ScreenRowAttrs(3)[c - 1], 0x07) << c;
        EXPECT_EQ(ScreenRowAttrs(4)[c - 1], c >= 5 ? 0x70 : 0x07) << c;
        EXPECT_EQ(ScreenRowAttrs(5)[c - 1], 0x70) << c;
        EXPECT_EQ(ScreenRowAttrs(6)[c - 1], c <= 3 ? 0x70 : 0x07) << c;
        EXPECT_EQ(ScreenRowAttrs(7)[c - 1], 0x07) << c;
    }
    editor->DeleteBlock();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"zero", "line", "e four", "five"}));
    ExpectCursor(2, 5);
    std::vector<std::string> clip;
    for (int i = 1; i <= editor->clipboard->LineCount(); ++i) clip.emplace_back(editor->clipboard->LineChars(i));
    EXPECT_EQ(clip, (std::vector<std::string>{" two text", "line three", "lin"}));
}

TEST_F(EditorTest, ShrinkingBlockLeavesNoHighlightBehind) {
    Load({"zero", "one", "two", "three", "four", "five"});
    editor->line = 2;
    editor->ToggleBlock();
    Keys({Down, Down, Down});
    editor->Flush();
    EXPECT_EQ(ScreenRowAttrs(6)[0], 0x70);   // line 4 inside the block
    Keys({CtrlHome, Home});                  // one jump back above where marking began
    editor->Flush();
    for (int row = 3; row <= 8; ++row) {
        int textLine = row - 2;
        // Line 1 from the cursor on and column 1 of line 2, where marking began, stay marked.
        EXPECT_EQ(ScreenRowAttrs(row)[0], textLine <= 2 ? 0x70 : 0x07) << "line " << textLine;
    }
}

TEST_F(EditorTest, DeleteOnReadOnlyOnlyCopies) {
    Load({"abcdef"});
    editor->col = 2;
    editor->ToggleBlock();
    Keys({Right, Right});
    editor->readOnly = true;
    Keys({End});
    editor->DeleteBlock();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"abcdef"}));
    EXPECT_EQ(editor->clipboard->LineText(1), Text("bcdef"));
    ExpectCursor(1, 2);
}

TEST_F(EditorTest, PasteTwoLinesInInsertMode) {
    ASSERT_TRUE(editor->clipboard->AppendLine("AB"));
    ASSERT_TRUE(editor->clipboard->AppendLine("CD"));
    Load({"left|right"});
    editor->col = 5;
    editor->Paste();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"leftAB", "CD", "|right"}));
    ExpectCursor(3, 1);
    // Glyph characters below 20h are typed, never taken as editing keys.
    editor->clipboard->Reset();
    ASSERT_TRUE(editor->clipboard->AppendLine(std::string("\x19\x01", 2)));
    editor->Paste();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"leftAB", "CD", "\x19\x01", "|right"}));
}

TEST_F(EditorTest, PasteOfAnEmptyCopyIsOneEnter) {
    Load({"abc"});
    editor->col = 2;
    editor->ToggleBlock();
    editor->CopyBlock();   // start = end: nothing copied but one empty line
    ASSERT_EQ(editor->clipboard->LineCount(), 1);
    EXPECT_EQ(editor->clipboard->LineLength(1), 0);
    editor->Paste();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"a", "bc"}));
}

TEST_F(EditorTest, FindFromTheCursorLineDown) {
    Load({"alpha", "beta", "the Gamma ray"});
    EXPECT_TRUE(editor->FindText("gAMMA"));
    ExpectCursor(3, 5);
    EXPECT_TRUE(editor->FindText("gamma"));   // same place again
    ExpectCursor(3, 5);
    EXPECT_FALSE(editor->FindText("alpha"));
    ExpectCursor(3, 5);
}

TEST_F(EditorTest, EscEndsMarking) {
    Load({"abc"});
    editor->ToggleBlock();
    Keys({Right});
    editor->HandleKey("\x1b");
    EXPECT_FALSE(editor->blockMode);
    EXPECT_EQ(buffer.blockStartLine, 0);
}

TEST_F(EditorTest, MouseClickInsideTheViewMovesTheCursor) {
    Load({"first line", "second", "third"});
    editor->HandleKey(MouseKey);
    ExpectCursor(1, 1);
    QueueMouseClick(4, 4);   // screen column 4, row 4: line 2, column 4
    KeyWaiting();            // the input is applied when it is tested
    editor->HandleKey(MouseKey);
    ExpectCursor(2, 4);
    QueueMouseClick(40, 5);  // past the end of "third": just after its last character
    KeyWaiting();
    editor->HandleKey(MouseKey);
    ExpectCursor(3, 6);
    QueueMouseClick(10, 1);  // outside the view: nothing
    KeyWaiting();
    editor->HandleKey(MouseKey);
    ExpectCursor(3, 6);
}

TEST_F(EditorTest, DraggingWhileMarkingMovesTheBlockEnd) {
    Load({"0123456789", "abcdefghij"});
    editor->ToggleBlock();
    QueueMousePress(3, 3);
    QueueMouseDrag(6, 4);
    QueueMouseRelease(6, 4);
    KeyWaiting();
    editor->HandleKey(MouseKey);
    EXPECT_EQ((std::vector<int>{buffer.blockStartLine, buffer.blockStartCol, buffer.blockEndLine, buffer.blockEndCol}),
              (std::vector<int>{1, 1, 2, 6}));
}

}  // namespace
}  // namespace quirls
