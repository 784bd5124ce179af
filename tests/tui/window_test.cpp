// Windows: saving and restoring what they cover, the cut rule, write-through, frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/headless.h"
#include "tui/palette.h"
#include "tui/window.h"

namespace quirls {
namespace {

std::vector<Cell> Snapshot() {
    std::vector<Cell> all;
    for (int row = 1; row <= ScreenRows; ++row)
        for (int col = 1; col <= ScreenCols; ++col) all.push_back(GetCell(col, row));
    return all;
}

// A screen where every cell differs from its neighbours, so a misplaced restore shows.
void FillPattern() {
    for (int row = 1; row <= ScreenRows; ++row)
        for (int col = 1; col <= ScreenCols; ++col)
            PutCell(col, row, Cell{static_cast<unsigned char>('!' + (row * 7 + col) % 90),
                                   static_cast<unsigned char>((row + col) % 127 + 1)});
}

std::string At(int col, int row, int n) { return ToUtf8(ScreenRowText(row).substr(col - 1, n)); }

class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        FillPattern();
    }
};

TEST_F(Windows, NestedWindowsClosedInReverseRestoreEveryCellAndTheCursor) {
    struct Level {
        std::vector<Cell> screen;
        int x, y;
    };
    std::vector<Level> before;
    std::vector<std::unique_ptr<Window>> open;
    const int rects[][4] = {{3, 5, 40, 12}, {6, 20, 30, 10}, {1, 1, 80, 25}, {10, 60, 21, 5}};
    int k = 0;
    for (const auto& r : rects) {
        GotoXY(2 + k, 3 + k);
        before.push_back({Snapshot(), WhereX(), WhereY()});
        auto w = OpenWindow(r[0], r[1], r[2], r[3]);
        ASSERT_TRUE(w);
        w->SetColor(static_cast<std::uint8_t>(0x10 * (k + 1) + 0x0F));
        w->Fill(' ');
        w->Border(k % 2 ? DoubleFrame : SingleFrame);
        w->WriteAt(2, 2, "window text");
        w->GotoXY(3, 3);
        open.push_back(std::move(w));
        ++k;
    }
    while (!open.empty()) {
        open.pop_back();
        EXPECT_TRUE(Snapshot() == before.back().screen) << "after closing window " << open.size();
        EXPECT_EQ(WhereX(), before.back().x);
        EXPECT_EQ(WhereY(), before.back().y);
        before.pop_back();
    }
}

TEST_F(Windows, WriteTextCutRule) {
    struct Case {
        int cursorCol;   // screen column where the text starts
        int length;
        int written;
    };
    // Area at column 11, width 10: columns 11 to 20.
    const Case cases[] = {
        {11, 10, 10},   // exactly the room: written whole, up to the last column
        {11, 11, 9},    // one longer than the room: cut by two
        {11, 30, 9},
        {15, 6, 6},
        {15, 7, 5},
        {20, 1, 1},
        {20, 2, 0},
        {11, 0, 0},
    };
    for (const auto& c : cases) {
        StartHeadless();
        auto area = OpenArea(5, 11, 10, 3);
        area->SetColor(0x1E);
        GotoXY(c.cursorCol, 6);
        area->WriteText(Text(static_cast<std::size_t>(c.length), 'w'));
        int count = 0;
        for (int col = 1; col <= 80; ++col) count += GetCell(col, 6).ch == 'w';
        EXPECT_EQ(count, c.written) << "from column " << c.cursorCol << ", " << c.length << " characters";
        if (c.written > 0) {
            EXPECT_EQ(GetCell(c.cursorCol, 6).attr, 0x1E);
        }
    }
}

TEST_F(Windows, GotoXYAndWriteAtAreRelativeToTheArea) {
    auto area = OpenArea(4, 10, 20, 5);
    GotoXY(1, 1);
    area->GotoXY(3, 2);
    EXPECT_EQ(WhereX(), 12);
    EXPECT_EQ(WhereY(), 5);
    area->GotoXY(21, 1);  // outside: the cursor stays
    EXPECT_EQ(WhereX(), 12);
    GotoXY(70, 20);
    area->WriteAtColor(1, 5, "bottom", 0x4F);
    EXPECT_EQ(At(10, 8, 6), "bottom");
    EXPECT_EQ(GetCell(10, 8).attr, 0x4F);
    EXPECT_EQ(area->Color, 0x07);
    EXPECT_EQ(WhereX(), 70);  // WriteAt puts the cursor back
    EXPECT_EQ(WhereY(), 20);
}

TEST_F(Windows, WriteThroughGoesUnderRegisteredWindowsAndShowsWhenTheyClose) {
    auto editor = OpenArea(2, 1, 80, 23);
    editor->WriteThrough = true;
    editor->SetColor(0x07);
    auto menu = OpenWindow(2, 10, 12, 5);   // columns 10-21, rows 2-6
    ASSERT_TRUE(menu);
    menu->SetColor(0x70);
    menu->Fill(' ');
    menu->Border(SingleFrame);
    Register(menu.get());
    unsigned char savedAttr = menu->Background[(3 - 2) * 12 + (10 - 10)].attr;

    editor->WriteAt(5, 2, "hello world, under the menu");   // row 3, columns 5-31
    EXPECT_EQ(At(5, 3, 5), "hello");         // left of the menu: on the screen
    EXPECT_EQ(At(22, 3, 10), "r the menu");  // right of the menu: on the screen
    EXPECT_EQ(GetCell(10, 3).ch, 0xB3);      // the menu's frame is untouched
    EXPECT_EQ(GetCell(10, 3).attr, 0x70);

    Unregister(menu.get());
    menu.reset();
    EXPECT_EQ(At(5, 3, 27), "hello world, under the menu");
    EXPECT_EQ(GetCell(10, 3).attr, savedAttr);  // the saved attribute stays
}

TEST_F(Windows, WriteThroughOnlyWhereARegisteredAreaOverlaps) {
    auto editor = OpenArea(2, 1, 80, 23);
    editor->WriteThrough = true;
    auto box = OpenWindow(10, 30, 20, 5);   // not registered
    ASSERT_TRUE(box);
    box->Fill('.');
    editor->WriteAt(30, 9, "visible");       // row 10, inside the box
    EXPECT_EQ(At(30, 10, 7), "visible");     // an unregistered window is simply overwritten
}

TEST_F(Windows, PlainAreaIsOverwrittenAndTheWindowBringsBackItsOldCells) {
    auto clock = OpenArea(1, 72, 8, 1);
    clock->WriteAt(1, 1, "12:00:00");
    auto over = OpenWindow(1, 60, 21, 3);
    ASSERT_TRUE(over);
    over->Fill(' ');
    Register(over.get());
    clock->WriteAt(1, 1, "12:00:01");
    EXPECT_EQ(At(72, 1, 8), "12:00:01");     // no write-through: straight onto the screen
    Unregister(over.get());
    over.reset();
    EXPECT_EQ(At(72, 1, 8), "12:00:00");     // the window's saved copy comes back
}

TEST_F(Windows, RegistryFindsTheFirstRegisteredAreaAndForgetsDestroyedOnes) {
    auto a = OpenArea(5, 5, 10, 5);
    auto b = OpenArea(5, 5, 10, 5);
    Register(b.get());
    Register(a.get());
    Register(a.get());   // once only
    EXPECT_EQ(FindCoveringArea(7, 6, 1), b.get());
    EXPECT_EQ(FindCoveringArea(1, 6, 4), nullptr);   // columns 1-4 end before 5
    EXPECT_EQ(FindCoveringArea(1, 6, 5), b.get());   // column 5 meets it
    EXPECT_EQ(FindCoveringArea(7, 10, 1), nullptr);  // row 10 is below
    b.reset();
    EXPECT_EQ(FindCoveringArea(7, 6, 1), a.get());
    Unregister(a.get());
    EXPECT_FALSE(a->Registered);
    EXPECT_EQ(FindCoveringArea(7, 6, 1), nullptr);
}

// A registered area held by a program-wide object outlives main: std::exit (the fatal error
// path) destroys it after everything made later, and its unregistering must still be safe.
std::unique_ptr<ScreenArea> heldToTheEnd;

TEST_F(Windows, AreaRegisteredUntilExitIsUnregisteredSafely) {
    EXPECT_EXIT(
        {
            heldToTheEnd = OpenArea(1, 1, 10, 1);
            Register(heldToTheEnd.get());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The same for a window still open at exit: putting back its background must find the
// screen's cells.
std::unique_ptr<Window> openToTheEnd;

TEST_F(Windows, WindowOpenUntilExitRestoresSafely) {
    EXPECT_EXIT(
        {
            openToTheEnd = OpenWindow(3, 3, 10, 4);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Windows, BordersOfEightFourAndOneCharacters) {
    auto w8 = OpenWindow(2, 2, 6, 4);
    w8->Border(DoubleFrame);
    EXPECT_EQ(At(2, 2, 6), "╔════╗");
    EXPECT_EQ(At(2, 3, 1), "║");
    EXPECT_EQ(At(7, 4, 1), "║");
    EXPECT_EQ(At(2, 5, 6), "╚════╝");
    EXPECT_TRUE(w8->Framed);
    EXPECT_EQ(w8->Row, 3);
    EXPECT_EQ(w8->Col, 3);
    EXPECT_EQ(w8->Width, 4);
    EXPECT_EQ(w8->Height, 2);
    EXPECT_EQ(w8->HomeWidth, 6);

    auto w4 = OpenWindow(10, 2, 5, 3);
    w4->Border("-<>_");
    EXPECT_EQ(At(2, 10, 5), "-----");
    EXPECT_EQ(At(2, 11, 5).front(), '<');
    EXPECT_EQ(At(2, 11, 5).back(), '>');
    EXPECT_EQ(At(2, 12, 5), "_____");

    auto w1 = OpenWindow(15, 2, 4, 3);
    w1->Border("*");
    EXPECT_EQ(At(2, 15, 4), "****");
    EXPECT_EQ(At(2, 16, 1), "*");
    EXPECT_EQ(At(5, 16, 1), "*");
    EXPECT_EQ(At(2, 17, 4), "****");
}

TEST_F(Windows, FrameCornersAndSidesTakePartInWriteThroughButTheRunsDoNot) {
    auto cover = OpenWindow(1, 1, 3, 10);   // columns 1-3: over the frame's left side
    ASSERT_TRUE(cover);
    cover->Fill('.');
    Register(cover.get());
    auto framed = OpenArea(2, 2, 8, 4);
    framed->WriteThrough = true;
    framed->Border(SingleFrame);
    EXPECT_EQ(GetCell(2, 2).ch, '.');        // the corner went into the cover's background
    EXPECT_EQ(GetCell(2, 3).ch, '.');        // so did the side
    EXPECT_EQ(GetCell(3, 2).ch, 0xC4);       // the top run is drawn straight on the screen
    EXPECT_EQ(GetCell(9, 2).ch, 0xBF);       // outside the cover: drawn
    Unregister(cover.get());
    cover.reset();
    EXPECT_EQ(GetCell(2, 2).ch, 0xDA);
    EXPECT_EQ(GetCell(2, 3).ch, 0xB3);
}

TEST_F(Windows, BorderOfAnotherLengthWritesTheErrorLineAndStillShrinks) {
    auto w = OpenWindow(5, 5, 10, 5);
    GotoXY(1, 20);
    w->Border("ab");
    EXPECT_EQ(At(1, 20, 27), "WindowType.Border error :ab");
    EXPECT_EQ(w->Width, 8);
    EXPECT_EQ(w->Height, 3);
}

TEST_F(Windows, FramedWindowOfWidthTwoHasNoInterior) {
    auto w = OpenWindow(3, 3, 2, 4);
    w->Border(SingleFrame);
    EXPECT_EQ(At(3, 3, 2), "┌┐");
    EXPECT_EQ(At(3, 6, 2), "└┘");
    EXPECT_EQ(w->Width, 0);
    w->WriteAt(1, 1, "x");  // no interior: the cursor does not move into it
    EXPECT_EQ(At(3, 4, 2), "││");
}

TEST_F(Windows, ReframeSwapsTheFrameAroundTheSameInterior) {
    std::vector<Cell> before = Snapshot();
    {
        auto w = OpenWindow(4, 4, 10, 5);
        w->Border(SingleFrame);
        w->WriteAt(1, 1, "inside");
        w->Reframe(DoubleFrame);
        EXPECT_EQ(At(4, 4, 1), "╔");
        EXPECT_EQ(w->Width, 8);
        EXPECT_EQ(w->Row, 5);
        EXPECT_EQ(At(5, 5, 6), "inside");
    }
    EXPECT_TRUE(Snapshot() == before);
}

TEST_F(Windows, ScrollingStaysInsideTheUsableRectangle) {
    auto w = OpenWindow(5, 5, 10, 5);
    w->SetColor(0x1F);
    w->Fill(' ');
    w->Border(SingleFrame);
    w->WriteAt(1, 1, "one");
    w->WriteAt(1, 2, "two");
    w->ScrollUp(1);
    EXPECT_EQ(At(6, 6, 3), "two");
    EXPECT_EQ(At(5, 6, 1), "│");          // the frame did not move
    EXPECT_EQ(GetCell(6, 8), (Cell{' ', 0x1F}));
    w->ScrollDown(2);
    EXPECT_EQ(At(6, 8, 3), "two");
}

TEST_F(Windows, AWindowWithoutRoomForItsBackgroundIsNotShown) {
    std::vector<Cell> before = Snapshot();
    SetHeapBudget(100);
    EXPECT_EQ(OpenWindow(1, 1, 10, 10), nullptr);   // 200 bytes of cells
    EXPECT_TRUE(Snapshot() == before);
    EXPECT_EQ(MemAvail(), 100);
    {
        auto small = OpenWindow(1, 1, 5, 5);        // 50 bytes
        ASSERT_TRUE(small);
        EXPECT_EQ(MemAvail(), 50);
    }
    EXPECT_EQ(MemAvail(), 100);
}

TEST_F(Windows, CentredWindows) {
    auto w = OpenCentredWindow(20, 10);
    EXPECT_EQ(w->Row, 25 / 2 - 10 / 2 + 1);
    EXPECT_EQ(w->Col, 80 / 2 - 20 / 2);
    auto full = OpenCentredWindow(80, 25);
    EXPECT_EQ(full->Col, 1);   // never column 0
    EXPECT_EQ(full->Row, 1);
}

TEST(PaletteTable, EntriesFollowTheScreenKind) {
    StartHeadless();
    EXPECT_EQ(PaletteAttr(1), 0x1F);
    EXPECT_EQ(PaletteAttr(16), 0x4F);
    IsColor = 0;
    EXPECT_EQ(PaletteAttr(1), 0x70);
    EXPECT_EQ(PaletteAttr(12), 0x0F);
    EXPECT_EQ(PaletteAttr(18), 0x07);
    IsColor = 1;
}

}  // namespace
}  // namespace quirls
