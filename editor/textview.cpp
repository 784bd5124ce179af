// TextView: the redraw list, drawing with the block colours, scrolling to the cursor.
#include "editor/textview.h"

#include <algorithm>

#include "editor/textbuffer.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace quirls {

namespace {
// Jumps of up to this many lines move the window's cells instead of redrawing them all.
constexpr int MaxScrollJump = 8;
}  // namespace

TextView::TextView(int top, int left, int width, int height, std::uint8_t normalAttr,
                   std::uint8_t blockAttr)
    : top(top), left(left), width(width), height(height), normalAttr(normalAttr), blockAttr(blockAttr) {}

TextView::~TextView() = default;

bool TextView::Open() {
    window = OpenWindow(top, left, width, height);
    if (!window) return false;
    window->WriteThrough = true;
    window->SetColor(normalAttr);
    window->Fill(' ');
    window->GotoXY(1, 1);
    return true;
}

void TextView::Close() { window.reset(); }

// Without a window the constructor's size stands in, so marking and scrolling still work out their
// ranges.
int TextView::VisibleRows() const { return window ? window->Height : height; }
int TextView::VisibleCols() const { return window ? window->Width : width; }

// Takes text columns and clips them to the visible part; hOffset and vTop turn them into window
// positions. Lines past the end of the text come out as blanks, which wipes rows left by deleted
// lines.
void TextView::DrawLine(int line, int fromCol, int toCol) {
    if (!window || !buffer) return;
    int cols = VisibleCols() + hOffset;
    toCol = std::min(toCol, cols);
    fromCol = std::max(fromCol, hOffset + 1);
    if (fromCol > toCol) return;
    std::string_view chars = buffer->LineChars(line);
    const int sl = buffer->blockStartLine, sc = buffer->blockStartCol;
    const int el = buffer->blockEndLine, ec = buffer->blockEndCol;
    // The columns in the block colour on this line: [blockFrom, blockTo].
    int blockFrom = 1, blockTo = 0;
    if (sl != 0 && line >= sl && line <= el) {
        if (line > sl && line < el) {
            blockFrom = 1, blockTo = cols;
        } else if (sl == el) {
            blockFrom = sc, blockTo = ec;
        } else if (line == sl) {
            blockFrom = sc, blockTo = cols;
        } else {
            blockFrom = 1, blockTo = ec;
        }
    }
    int row = line - vTop;
    int col = fromCol;
    while (col <= toCol) {
        bool inBlock = col >= blockFrom && col <= blockTo;
        // Each run ends where the colour changes. Columns 1 to 20 with a block from 5 to 8 give
        // the runs 1-4, 5-8 and 9-20.
        int runEnd = inBlock ? std::min(toCol, blockTo) : (col < blockFrom ? std::min(toCol, blockFrom - 1) : toCol);
        Text run;
        run.reserve(runEnd - col + 1);
        for (int c = col; c <= runEnd; ++c)
            run.push_back(c <= static_cast<int>(chars.size()) ? chars[c - 1] : ' ');
        window->WriteAtColor(col - hOffset, row, run, inBlock ? blockAttr : normalAttr);
        col = runEnd + 1;
    }
}

void TextView::MarkLine(int line, int fromCol, int toCol) {
    // A line outside the window is marked again by the scroll that uncovers it.
    if (line <= vTop || line > vTop + VisibleRows()) return;
    fromCol = std::max(fromCol, 1);
    if (toCol < fromCol) return;
    for (DirtyLine& waiting : redraw) {
        if (waiting.line == line) {
            waiting.fromCol = std::min(waiting.fromCol, fromCol);
            waiting.toCol = std::max(waiting.toCol, toCol);
            return;
        }
    }
    // Flush also takes from the front, so the latest mark is drawn first.
    redraw.push_front({line, fromCol, toCol});
}

// fromCol applies to the first line only. Clipping to the window bounds the work: with vTop 100
// and 20 rows, a range from 1 to 65535 marks just 101 to 120.
void TextView::MarkRange(int first, int fromCol, int last) {
    int lineWidth = buffer ? buffer->Width() : width;
    MarkLine(first, fromCol, lineWidth);
    int from = std::max(first + 1, vTop + 1);
    int to = std::min(last, vTop + VisibleRows());
    for (int l = from; l <= to; ++l) MarkLine(l, 1, lineWidth);
}

// The extra 50 lines reach rows below the text, so leftovers there are blanked too.
void TextView::MarkAll() { MarkRange(1, 1, (buffer ? buffer->LineCount() : 0) + 50); }

bool TextView::Flush() {
    std::uint16_t shape = CursorShape();
    HideCursor();
    bool stopped = false;
    while (!redraw.empty()) {
        DirtyLine entry = redraw.front();
        redraw.pop_front();
        // The window may have scrolled since the line was marked, so it is checked again.
        if (entry.line > vTop && entry.line <= vTop + VisibleRows()) DrawLine(entry.line, entry.fromCol, entry.toCol);
        if (KeyWaiting()) {
            // The key is looked for after a line is drawn, so each call makes progress; a key
            // found after the last entry is no stop.
            stopped = !redraw.empty();
            break;
        }
    }
    SetCursorShape(shape == HiddenCursorShape ? SavedCursor : shape);
    if (window) window->GotoXY(cursorX_, cursorY_);
    return !stopped;
}

void TextView::ScrollTo(int line, int col) {
    int rows = VisibleRows();
    int lineWidth = buffer ? buffer->Width() : width;
    if (line - 1 < vTop) {
        int jump = vTop - (line - 1);
        vTop = line - 1;
        if (jump > MaxScrollJump) {
            MarkRange(vTop + 1, 1, vTop + rows + 1);
        } else {
            if (window) window->ScrollDown(jump);
            for (int l = vTop + 1; l <= vTop + jump; ++l) MarkLine(l, 1, lineWidth);
        }
    } else if (line - vTop > rows) {
        int jump = line - rows - vTop;
        int oldLast = vTop + rows;
        vTop = line - rows;
        if (jump > MaxScrollJump) {
            MarkRange(vTop + 1, 1, vTop + rows + 1);
        } else {
            if (window) window->ScrollUp(jump);
            for (int l = oldLast; l <= line; ++l) MarkLine(l, 1, lineWidth);
        }
    }
    // Remembered even without a window, because Flush puts the cursor back here after drawing.
    cursorX_ = col - hOffset;
    cursorY_ = line - vTop;
    if (window) window->GotoXY(cursorX_, cursorY_);
}

// Neither redraws nor marks anything; the waiting entries are dropped.
void TextView::ResetView() {
    vTop = 0;
    hOffset = 0;
    redraw.clear();
    cursorX_ = cursorY_ = 1;
}

}  // namespace quirls
