// TextView: shows one TextBuffer in a window and redraws only what changed.
//
// Changed screen lines wait in a redraw list, one entry per line (a second mark of the same
// line widens the first). Flush draws them and stops as soon as a key is waiting, so typing
// ahead is never held up by drawing; the rest waits for the next Flush. Cursor jumps of up
// to 8 lines scroll the window's cells, longer ones redraw every visible line.
// Only lines inside the window are kept in the list: a line that becomes visible later is
// marked by the scroll that uncovers it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "tui/window.h"

namespace quirls {

class TextBuffer;

struct DirtyLine {
    int line;
    int fromCol;
    int toCol;
};

class TextView {
public:
    TextView(int top, int left, int width, int height, std::uint8_t normalAttr, std::uint8_t blockAttr);
    virtual ~TextView();
    TextView(const TextView&) = delete;
    TextView& operator=(const TextView&) = delete;

    // Makes the window (write-through), fills it with blanks in normalAttr, cursor home.
    // False when the window could not be had (no heap for its background).
    virtual bool Open();
    void Close();   // gives the screen under the window back
    bool IsOpen() const { return window != nullptr; }
    virtual void DrawLine(int line, int fromCol, int toCol);

    void MarkLine(int line, int fromCol, int toCol);
    void MarkRange(int first, int fromCol, int last);
    void MarkAll();
    // Draws waiting lines; false when a waiting key stopped it with lines left.
    bool Flush();
    void ScrollTo(int line, int col);
    void ResetView();

    // Rows and columns of text inside the window (inside its frame, when it has one).
    int VisibleRows() const;
    int VisibleCols() const;
    std::size_t PendingLines() const { return redraw.size(); }

    std::deque<DirtyLine> redraw;
    TextBuffer* buffer = nullptr;
    int top, left, width, height;
    std::uint8_t normalAttr, blockAttr;
    int hOffset = 0;
    int vTop = 0;
    std::unique_ptr<Window> window;

private:
    int cursorX_ = 1, cursorY_ = 1;   // where the window's cursor belongs after drawing
};

}  // namespace quirls
