// Windows: rectangular screen areas, and windows that save what they cover.
//
// A Window saves the cells under its rectangle when it opens and writes them back, with the
// console cursor, when it is destroyed; windows are closed in the reverse order of opening.
// Destroying an object is its Done. Border draws a frame from a set of 8, 4 or 1 characters
// and shrinks the usable rectangle to the interior; the home rectangle keeps the size as
// created.
//
// Write-through: text written by an area with WriteThrough set into a cell covered by a
// registered area goes into that area's saved Background (character byte only) instead of
// onto the screen, so it shows when the covering window closes. The registry is searched in
// the order of registration. A registered area is taken out of the registry when destroyed.
//
// Positions (x, y) given to an area are 1-based within its usable rectangle; Row/Col are
// 1-based screen positions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen.h"
#include "platform/text.h"

namespace quirls {

inline const Text SingleFrame = Text::FromBytes("\xDA\xC4\xBF\xB3\xB3\xC0\xC4\xD9");
inline const Text DoubleFrame = Text::FromBytes("\xC9\xCD\xBB\xBA\xBA\xC8\xCD\xBC");

class ScreenArea {
public:
    ScreenArea(int row, int col, int width, int height);
    virtual ~ScreenArea();
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;

    virtual void GotoXY(int x, int y);
    virtual void WriteAt(int x, int y, const Text& text);

    void SetColor(std::uint8_t attr) { Color = attr; }
    void Fill(unsigned char ch);
    // Writes at the console cursor, cut to the room left in the area's row (a text longer
    // than the room loses one more character; one that fits exactly is written whole).
    void WriteText(const Text& text);
    void WriteAtColor(int x, int y, const Text& text, std::uint8_t attr);
    void ScrollUp(int lines);
    void ScrollDown(int lines);
    void Border(const Text& frameSet);

    std::uint8_t Row, Col, Width, Height;
    std::uint8_t HomeRow, HomeCol, HomeWidth, HomeHeight;
    std::uint8_t Color = 0x07;
    std::vector<Cell> Background;    // HomeWidth x HomeHeight cells, row by row (Window)
    bool WriteThrough = false;
    bool Registered = false;
    bool Framed = false;             // Border has shrunk the rectangle to the interior
};

class Window : public ScreenArea {
public:
    // Saves the covered cells and the console cursor; Color 07h. When the heap budget cannot
    // hold the background nothing is saved and Opened() is false: the caller discards the
    // window (OpenWindow does so and returns none). Derived windows check Opened().
    Window(int row, int col, int width, int height);
    ~Window() override;

    bool Opened() const { return saved_; }
    virtual void Reframe(const Text& frameSet);

    std::uint8_t SavedX, SavedY;

private:
    bool saved_ = false;
};

std::unique_ptr<ScreenArea> OpenArea(int row, int col, int width, int height);
// None (and the screen unchanged) when the heap budget cannot hold the background.
std::unique_ptr<Window> OpenWindow(int row, int col, int width, int height);
std::unique_ptr<Window> OpenCentredWindow(int width, int height);
// The key help of a full-screen tool: the last screen row across its width in 70h, the
// text from column 2.
std::unique_ptr<Window> OpenKeyHelpLine(const Text& text);

void Register(ScreenArea* area);
void Unregister(ScreenArea* area);
// The first registered area whose home rectangle holds row `y` and meets columns
// [x, x+n-1]; null when none.
ScreenArea* FindCoveringArea(int x, int y, int n);

}  // namespace quirls
