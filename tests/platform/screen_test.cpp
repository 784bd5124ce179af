// The cell buffer, the console operations and what the renderer sends the terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/terminalio.h"

namespace quirls {
namespace {

// Draws into the cell buffer with no terminal attached, then checks the cells and cursor, or the
// bytes a Flush hands to the output sink. The fixture gives its tests a fresh headless screen of
// 80 by 25. Tests of the output usually Capture and Flush once to get the full first draw out of
// the way, then change something and Capture and Flush again, so that `sent` holds only the
// difference. Printed strips the escape sequences where a test cares about the text alone.
class Screen : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(); }
    // The sink from Capture holds this fixture object, which gtest destroys after the test, so it
    // has to go before another flush could call it.
    void TearDown() override { SetOutputSink(nullptr); }

    // Captures what the next flushes send.
    void Capture() {
        sent.clear();
        SetOutputSink([this](std::string_view b) { sent.append(b); });
    }
    // The printable text of `sent`, escape sequences left out.
    std::string Printed() const {
        std::string out;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (sent[i] == '\x1b') {
                ++i;
                if (i < sent.size() && sent[i] == '[') {
                    while (i + 1 < sent.size() && !(sent[i + 1] >= 0x40 && sent[i + 1] <= 0x7E)) ++i;
                    ++i;
                }
                continue;
            }
            out.push_back(sent[i]);
        }
        return out;
    }
    std::string sent;
};

TEST_F(Screen, ConsoleWriteUsesTextAttrAndAdvances) {
    GotoXY(5, 3);
    TextAttr = 0x1E;
    ConsoleWrite("Hi");
    EXPECT_EQ(GetCell(5, 3), (Cell{'H', 0x1E}));
    EXPECT_EQ(GetCell(6, 3), (Cell{'i', 0x1E}));
    EXPECT_EQ(WhereX(), 7);
    EXPECT_EQ(WhereY(), 3);
}

TEST_F(Screen, ConsoleWriteWrapsAtTheRightEdgeAndNeverScrolls) {
    GotoXY(79, 1);
    ConsoleWrite("abc");
    EXPECT_EQ(GetCell(80, 1).ch, 'b');
    EXPECT_EQ(GetCell(1, 2).ch, 'c');
    GotoXY(79, 25);
    // x takes column 79 and y column 80; with nowhere to go on to, z then overwrites y.
    ConsoleWrite("xyz");
    EXPECT_EQ(GetCell(79, 25).ch, 'x');
    EXPECT_EQ(GetCell(80, 25).ch, 'z');   // the cursor stays on the last cell
    EXPECT_EQ(GetCell(1, 1).ch, ' ');     // nothing scrolled up
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(Screen, PutTextIsCutAtTheRowEndAndLeavesTheCursor) {
    GotoXY(3, 3);
    // Columns 77 to 80 leave room for four characters, so e and f are dropped rather than wrapped
    // as ConsoleWrite would do.
    PutCellText(77, 4, "abcdef", 0x4E);
    EXPECT_EQ(ScreenRowUtf8(4).substr(76), "abcd");
    EXPECT_EQ(GetCell(80, 4), (Cell{'d', 0x4E}));
    EXPECT_EQ(GetCell(1, 5).ch, ' ');
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 3);
}

TEST_F(Screen, GotoOutsideTheScreenIsIgnored) {
    GotoXY(10, 10);
    // Each call has one coordinate just out of range; the valid one must not be taken over either,
    // so row 5 is not kept.
    GotoXY(0, 5);
    GotoXY(81, 5);
    GotoXY(5, 26);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 10);
}

TEST_F(Screen, WriteCellsLeavesTheCursorAndRunsOnIntoTheNextRow) {
    GotoXY(78, 2);
    // Four cells from column 78 fill 78, 79 and 80 of row 2 and column 1 of row 3.
    WriteCells('#', 0x70, 4);
    EXPECT_EQ(WhereX(), 78);
    EXPECT_EQ(GetCell(80, 2), (Cell{'#', 0x70}));
    EXPECT_EQ(GetCell(1, 3), (Cell{'#', 0x70}));
    EXPECT_EQ(GetCell(2, 3), (Cell{' ', 0x07}));
    EXPECT_EQ(ReadCell(), (Cell{'#', 0x70}));
    GotoXY(80, 25);
    WriteCells('!', 0x07, 10);  // the run ends with the screen
    EXPECT_EQ(GetCell(80, 25).ch, '!');
}

TEST_F(Screen, ScrollsMoveTheRectangleAndBlankWhatIsUncovered) {
    for (int row = 1; row <= 5; ++row) PutCell(2, row, Cell{static_cast<unsigned char>('0' + row), 0x07});
    // The scroll calls count from 0 and take the row before the column (lines, top, left, bottom,
    // right, attribute), while PutCell and GetCell count from 1 with the column first. Rows 1-5 go
    // from 1 2 3 4 5 to 3 4 5 and two blanks.
    ScrollUp(2, 0, 1, 4, 1, 0x17);  // column 2, rows 1-5, by two
    EXPECT_EQ(ScreenRowText(1)[1], '3');
    EXPECT_EQ(ScreenRowText(3)[1], '5');
    EXPECT_EQ(GetCell(2, 4), (Cell{' ', 0x17}));
    EXPECT_EQ(GetCell(2, 5), (Cell{' ', 0x17}));
    ScrollDown(1, 0, 1, 4, 1, 0x20);
    EXPECT_EQ(GetCell(2, 1), (Cell{' ', 0x20}));
    EXPECT_EQ(ScreenRowText(2)[1], '3');
    ScrollUp(0, 0, 1, 4, 1, 0x30);  // 0 clears
    for (int row = 1; row <= 5; ++row) EXPECT_EQ(GetCell(2, row), (Cell{' ', 0x30}));
    EXPECT_EQ(GetCell(1, 1), (Cell{' ', 0x07}));  // outside the rectangle: untouched
}

TEST_F(Screen, CursorShapes) {
    EXPECT_TRUE(CursorVisible());
    HideCursor();
    EXPECT_EQ(CursorShape(), HiddenCursorShape);
    EXPECT_FALSE(CursorVisible());
    RestoreCursor();
    EXPECT_EQ(CursorShape(), SavedCursor);
    // This shape and the next differ only in bit 2000h, which hides the cursor.
    SetCursorShape(0x0007);
    EXPECT_TRUE(CursorVisible());
    SetCursorShape(0x2007);
    EXPECT_FALSE(CursorVisible());
}

TEST_F(Screen, ClearScreenAndReadBack) {
    TextAttr = 0x1F;
    ClearScreen();
    EXPECT_EQ(GetCell(40, 12), (Cell{' ', 0x1F}));
    GotoXY(1, 4);
    ConsoleWrite(Text::FromBytes("\xC9\xCD\xBB ok"));
    EXPECT_EQ(ScreenRowUtf8(4), "╔═╗ ok");
    EXPECT_EQ(ScreenRowAttrs(4)[0], 0x1F);
    EXPECT_EQ(ScreenRowText(4).size(), 80u);
    // Column 0 is off the screen: the read gives a default cell, not one of the 1Fh blanks
    // ClearScreen left.
    EXPECT_EQ(GetCell(0, 1), (Cell{}));
}

TEST_F(Screen, FirstFlushDrawsEverythingThenOnlyChanges) {
    Capture();
    Flush();
    EXPECT_NE(sent.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(Printed(), std::string(80 * 25, ' '));
    Capture();
    Flush();
    EXPECT_EQ(sent, "");   // nothing changed: nothing is sent
    GotoXY(30, 12);
    ConsoleWrite("Q");
    Capture();
    Flush();
    EXPECT_EQ(Printed(), "Q");
    // The sequence names the row first, so GotoXY(30, 12) appears as 12;30.
    EXPECT_NE(sent.find("\x1b[12;30H"), std::string::npos);
    EXPECT_EQ(sent.find("\x1b[2J"), std::string::npos);
}

TEST_F(Screen, TypingOneCharacterSendsTheCellAndTheCursorOnly) {
    for (int row = 1; row <= 25; ++row) {
        GotoXY(1, row);
        // Row 10 is filled with 'k' ('a' + 10), so the Z written there later is a real change.
        ConsoleWrite(Text(80, static_cast<char>('a' + row % 26)));
    }
    GotoXY(10, 10);
    Capture();
    Flush();
    GotoXY(10, 10);
    ConsoleWrite("Z");
    Capture();
    Flush();
    EXPECT_EQ(Printed(), "Z");
    // The terminal's cursor sat on the cell and ends after it, where the program's is.
    EXPECT_EQ(sent, "Z");
}

TEST_F(Screen, LongWorkSendsAtMostOnceAFrameAndEverythingAtItsEnd) {
    Capture();
    Flush();
    int sends = 0;
    std::string last;
    SetOutputSink([&](std::string_view b) {
        ++sends;
        sent.append(b);
        last = b;
    });
    sent.clear();
    const std::int64_t start = MonotonicMs();
    {
        // The work lasts as long as this object; closing the inner block ends it and triggers the
        // final send.
        LongWork work;
        EXPECT_TRUE(InLongWork());
        // A thousand quirls drawn and flushed one after the other, as an import does.
        for (int i = 0; i < 1000; ++i) {
            GotoXY(1, 5);
            ConsoleWrite(Text("quirl ") + NumberToText(i));
            Flush();
        }
        // The limit comes from the time really taken, so a slow machine does not fail the test:
        // after three and a half frames, four sends are allowed. It is checked inside the block
        // because the end of the work may send once more.
        const std::int64_t frames = (MonotonicMs() - start) / LongWorkFrameMs + 1;
        EXPECT_LE(sends, frames);
    }
    EXPECT_FALSE(InLongWork());
    // The end of the work sends what the last frame left out.
    EXPECT_NE(last.find("999"), std::string::npos) << last;
    EXPECT_EQ(ScreenRowUtf8(5), "quirl 999");
    sends = 0;
    GotoXY(1, 6);
    ConsoleWrite("after");
    Flush();
    EXPECT_EQ(sends, 1);   // outside long work every flush sends
}

TEST_F(Screen, WritingTheSameCellsAgainSendsNothing) {
    GotoXY(1, 1);
    ConsoleWrite("same");
    Capture();
    Flush();
    GotoXY(1, 1);
    ConsoleWrite("same");
    Capture();
    Flush();
    // Whether a cell is sent depends on its content differing from what the terminal shows, not on
    // its having been written.
    EXPECT_EQ(Printed(), "");
}

TEST_F(Screen, GlyphsAreUtf8FromTheFullCp437Table) {
    Capture();
    Flush();
    const unsigned char bytes[] = {0x01, 0x7F, 0xB0, 0xC9, 0xE1, 0x00};
    GotoXY(1, 1);
    // The length is passed explicitly because the 00h at the end would otherwise end the string;
    // it must come out as a space.
    ConsoleWrite(Text::FromBytes(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes)));
    Capture();
    Flush();
    EXPECT_EQ(Printed(), "☺⌂░╔ß ");
}

TEST_F(Screen, AttributesBecomeSgrColours) {
    struct Case {
        unsigned char attr;
        const char* sgr;
    };
    // The low four bits are the foreground, the high four the background, and red and blue swap
    // places between the PC's numbering and SGR's. 4Eh has foreground Eh, bright yellow, giving
    // 93, and background 4, red, giving 41; in 1Fh background 1 is blue, giving 44.
    const Case cases[] = {
        {0x07, "37;40m"},   // grey on black
        {0x1F, "97;44m"},   // bright white on blue
        {0x4E, "93;41m"},   // yellow on red
        {0x70, "30;47m"},   // the mono reverse
        {0x0F, "97;40m"},   // mono bright
        {0x71, "34;47m"},   // blue on grey
        {0x2F, "97;42m"},
        {0x9E, "93;104m"},  // bit 7: bright background
    };
    Capture();
    Flush();
    for (const auto& c : cases) {
        PutCell(1, 1, Cell{'x', c.attr});
        RepaintAll();   // the terminal's colours are unknown again: the first cell sets them
        Capture();
        Flush();
        EXPECT_NE(sent.find(c.sgr), std::string::npos) << std::hex << int(c.attr) << " sent " << sent;
    }
}

TEST_F(Screen, ATerminalWithoutColoursGetsReverseAndBold) {
    EXPECT_TRUE(TerminalWithoutColours("dumb"));
    EXPECT_TRUE(TerminalWithoutColours("vt100"));
    EXPECT_TRUE(TerminalWithoutColours(nullptr));
    EXPECT_FALSE(TerminalWithoutColours("xterm-256color"));
    EXPECT_FALSE(TerminalWithoutColours("tmux-256color"));
    SetMonoRendering(true);
    PutCell(1, 1, Cell{'r', 0x70});
    PutCell(2, 1, Cell{'b', 0x0F});
    PutCell(3, 1, Cell{'n', 0x07});
    Capture();
    Flush();
    // Every sequence begins with 0, so the reverse of 'r' does not carry over to 'b', nor the bold
    // of 'b' to 'n'.
    EXPECT_NE(sent.find("\x1b[0;7mr\x1b[0;1mb\x1b[0mn"), std::string::npos) << sent;
    // TearDown does not reset this, so the test does it itself; the EXPECT above lets it get here
    // even on failure.
    SetMonoRendering(false);
}

TEST_F(Screen, CursorVisibilityAndPosition) {
    Capture();
    Flush();
    EXPECT_NE(sent.find("\x1b[?25h"), std::string::npos);
    HideCursor();
    Capture();
    Flush();
    EXPECT_EQ(sent, "\x1b[?25l");
    RestoreCursor();
    GotoXY(7, 3);
    Capture();
    Flush();
    // The move comes before the show, so the cursor never appears at its old place.
    EXPECT_EQ(sent, "\x1b[3;7H\x1b[?25h");
}

TEST_F(Screen, RepaintAllSendsEveryCellAgain) {
    GotoXY(1, 1);
    ConsoleWrite("keep");
    Capture();
    Flush();
    // Buffer and terminal agree at this point, so without this call the next flush would send no
    // cells.
    RepaintAll();
    Capture();
    Flush();
    EXPECT_EQ(Printed().substr(0, 4), "keep");
    EXPECT_EQ(Printed().size(), 80u * 25u);
}

// A suite of its own, since gtest does not allow TEST and TEST_F under one suite name.
TEST(ScreenGeometry, HeadlessScreensOfOtherSizes) {
    StartHeadless(132, 50);
    EXPECT_EQ(ScreenCols, 132);
    EXPECT_EQ(ScreenRows, 50);
    PutCell(132, 50, Cell{'e', 0x07});
    EXPECT_EQ(GetCell(132, 50).ch, 'e');
    // Starting again goes back to the default size and drops the old cells, so nothing of the 132
    // by 50 screen stays behind.
    StartHeadless();
    EXPECT_EQ(ScreenCols, 80);
    EXPECT_EQ(GetCell(40, 20), (Cell{}));
}

}  // namespace
}  // namespace quirls
