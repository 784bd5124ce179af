// The view against its buffer: after long runs of editing keys, block commands and cursor
// jumps (some with a redraw cut short by a key typed ahead), each followed by a complete
// Flush, every visible row shows exactly its line (in
// the block colours where the block lies) and the cursor stands on its cell. Catches any
// change, scroll or block move that forgets to mark a line.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/headless.h"

namespace quirls {
namespace {

constexpr std::uint8_t Normal = 0x07, Block = 0x70;

// The attribute the block gives column `col` of line `line`, as the display draws it.
std::uint8_t ExpectedAttr(const TextBuffer& b, int line, int col) {
    const int sl = b.blockStartLine, sc = b.blockStartCol, el = b.blockEndLine, ec = b.blockEndCol;
    if (sl == 0 || line < sl || line > el) return Normal;
    if (line > sl && line < el) return Block;
    if (sl == el) return col >= sc && col <= ec ? Block : Normal;
    if (line == sl) return col >= sc ? Block : Normal;
    return col <= ec ? Block : Normal;
}

void ExpectViewShowsBuffer(const TextView& view, const TextBuffer& b, const Editor& ed, int step) {
    for (int row = 1; row <= view.VisibleRows(); ++row) {
        int line = view.vTop + row;
        std::string chars(b.LineChars(line));
        chars.resize(80, ' ');
        Text shown = ScreenRowText(view.top + row - 1);
        ASSERT_EQ(std::string(shown.bytes()), chars) << "step " << step << ", line " << line;
        std::vector<unsigned char> attrs = ScreenRowAttrs(view.top + row - 1);
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(attrs[col - 1], ExpectedAttr(b, line, col)) << "step " << step << ", line " << line << ", col " << col;
    }
    ASSERT_EQ(WhereX(), ed.col) << "step " << step;
    ASSERT_EQ(WhereY(), view.top + ed.line - view.vTop - 1) << "step " << step;
}

TEST(EditorRandom, ViewAlwaysShowsTheBuffer) {
    StartHeadless(80, 25);
    TextBuffer buffer(80);
    TextView view(3, 1, 80, 22, Normal, Block);
    ASSERT_TRUE(view.Open());
    Editor ed(&buffer, &view, 10240);
    const KeyText keys[] = {
        "\r", "\b", "\t", Text(1, 7), Text(1, 20), Text(1, 25), Text(1, 127), "\x1b",
        ExtendedKey(ScanLeft), ExtendedKey(ScanRight), ExtendedKey(ScanUp), ExtendedKey(ScanDown),
        ExtendedKey(ScanHome), ExtendedKey(ScanEnd), ExtendedKey(ScanPgUp), ExtendedKey(ScanPgDn),
        ExtendedKey(ScanCtrlHome), ExtendedKey(ScanCtrlEnd), ExtendedKey(ScanCtrlLeft),
        ExtendedKey(ScanCtrlRight), ExtendedKey(ScanDel), ExtendedKey(ScanIns),
    };
    std::mt19937 rng(20261220);
    for (int step = 0; step < 20000; ++step) {
        unsigned pick = rng() % 100;
        if (pick < 55) {
            // Words and blanks, so lines wrap at blanks and now and then without one.
            ed.HandleKey(Text(1, rng() % 6 == 0 ? ' ' : static_cast<char>('a' + rng() % 26)));
        } else if (pick < 93) {
            ed.HandleKey(keys[rng() % std::size(keys)]);
        } else if (pick < 96) {
            ed.ToggleBlock();
        } else if (pick < 98) {
            if (ed.blockMode) (rng() % 2 ? ed.CopyBlock() : ed.DeleteBlock());
        } else if (ed.clipboard->LineCount() > 0 && ed.clipboard->LineCount() < 5) {
            ed.Paste();
        }
        if (rng() % 8 == 0) {
            // A key typed ahead stops the redraw part way; the rest waits for a later Flush,
            // across whatever that key changes or scrolls.
            QueueKey(keys[rng() % std::size(keys)]);
            ed.Flush();
            ed.HandleKey(ReadKey());
        }
        ed.Flush();
        ExpectViewShowsBuffer(view, buffer, ed, step);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace quirls
