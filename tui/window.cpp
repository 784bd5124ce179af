// Windows: areas, saved backgrounds, frames and the area registry.
//
// Invariants: a Window that Opened() holds exactly HomeWidth x HomeHeight saved cells of its
// home rectangle, charged to the heap budget until it is destroyed; the registry holds each
// area at most once, in the order of registration, and never an area that has been
// destroyed.
#include "tui/window.h"

#include <algorithm>

#include "platform/memory.h"

namespace quirls {
namespace {

// Never destroyed: areas held by program-wide objects (the menu bar) unregister while
// std::exit runs the destructors, after a list made on first use would be gone.
std::vector<ScreenArea*>& Registry() {
    static auto* areas = new std::vector<ScreenArea*>;
    return *areas;
}

std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Keeps the console cursor and the text attribute across a drawing step.
struct KeepConsole {
    int x = WhereX(), y = WhereY();
    unsigned char attr = TextAttr;
    ~KeepConsole() {
        quirls::GotoXY(x, y);
        TextAttr = attr;
    }
};

void WriteOne(unsigned char ch, unsigned char attr) {
    unsigned char keep = TextAttr;
    TextAttr = attr;
    ConsoleWrite(Text(1, static_cast<char>(ch)));
    TextAttr = keep;
}

}  // namespace

ScreenArea::ScreenArea(int row, int col, int width, int height)
    : Row(Byte(row)), Col(Byte(col)), Width(Byte(width)), Height(Byte(height)),
      HomeRow(Row), HomeCol(Col), HomeWidth(Width), HomeHeight(Height) {}

ScreenArea::~ScreenArea() {
    if (Registered) Unregister(this);
}

void ScreenArea::GotoXY(int x, int y) {
    if (x < 1 || y < 1 || x > Width || y > Height) return;
    quirls::GotoXY(Col + x - 1, Row + y - 1);
}

void ScreenArea::WriteAt(int x, int y, const Text& text) {
    int keepX = WhereX(), keepY = WhereY();
    GotoXY(x, y);
    WriteText(text);
    quirls::GotoXY(keepX, keepY);
}

void ScreenArea::WriteAtColor(int x, int y, const Text& text, std::uint8_t attr) {
    std::uint8_t keep = Color;
    Color = attr;
    WriteAt(x, y, text);
    Color = keep;
}

void ScreenArea::Fill(unsigned char ch) {
    KeepConsole keep;
    for (int i = 0; i < Height; ++i) {
        quirls::GotoXY(Col, Row + i);
        if (WhereY() == Row + i) WriteCells(ch, Color, Width);
    }
}

void ScreenArea::WriteText(const Text& text) {
    int x = WhereX(), y = WhereY();
    // The cut rule: a text longer than the room to the area's right edge loses one more
    // character than the overhang; a text that fits exactly reaches the last column.
    int room = Col + Width - x;
    Text t = text;
    if (static_cast<int>(t.size()) > room) t = t.substr(0, static_cast<std::size_t>(std::max(room - 1, 0)));
    int n = static_cast<int>(t.size());
    if (n == 0) return;

    if (WriteThrough && FindCoveringArea(x, y, n)) {
        for (int i = 0; i < n; ++i) {
            int cx = x + i;
            if (ScreenArea* cover = FindCoveringArea(cx, y, 1)) {
                // The character goes into the covering area's saved cell; its attribute
                // stays. An area with no saved cells keeps nothing, so the character is lost.
                std::size_t at = static_cast<std::size_t>((y - cover->HomeRow) * cover->HomeWidth + (cx - cover->HomeCol));
                if (at < cover->Background.size()) cover->Background[at].ch = t[i];
            } else {
                quirls::GotoXY(cx, y);
                WriteOne(t[i], Color);
            }
        }
        quirls::GotoXY(std::min(x + n, int(ScreenCols)), y);
        return;
    }
    unsigned char keep = TextAttr;
    TextAttr = Color;
    ConsoleWrite(t);
    TextAttr = keep;
}

void ScreenArea::ScrollUp(int lines) {
    if (Width == 0 || Height == 0) return;
    quirls::ScrollUp(lines, Row - 1, Col - 1, Row + Height - 2, Col + Width - 2, Color);
}

void ScreenArea::ScrollDown(int lines) {
    if (Width == 0 || Height == 0) return;
    quirls::ScrollDown(lines, Row - 1, Col - 1, Row + Height - 2, Col + Width - 2, Color);
}

void ScreenArea::Border(const Text& set) {
    {
        KeepConsole keep;
        int top = Row, bottom = Row + Height - 1, left = Col, right = Col + Width - 1;
        auto run = [&](int col, int row, unsigned char ch, int count) {
            if (count <= 0) return;
            quirls::GotoXY(col, row);
            if (WhereX() == col && WhereY() == row) WriteCells(ch, Color, count);
        };
        auto one = [&](int col, int row, unsigned char ch) {
            quirls::GotoXY(col, row);
            if (WhereX() == col && WhereY() == row) WriteText(Text(1, static_cast<char>(ch)));
        };
        if (Width == 0 || Height == 0) {
            // Nothing to draw on; the rectangle still shrinks below.
        } else if (set.size() == 8) {
            // Corners and sides through WriteText, so they take part in write-through.
            one(left, top, set[0]);
            run(left + 1, top, set[1], Width - 2);
            one(right, top, set[2]);
            for (int r = top + 1; r < bottom; ++r) {
                one(left, r, set[3]);
                one(right, r, set[4]);
            }
            one(left, bottom, set[5]);
            run(left + 1, bottom, set[6], Width - 2);
            one(right, bottom, set[7]);
        } else if (set.size() == 4 || set.size() == 1) {
            bool four = set.size() == 4;
            run(left, top, set[0], Width);
            for (int r = top + 1; r < bottom; ++r) {
                run(left, r, set[four ? 1 : 0], 1);
                run(right, r, set[four ? 2 : 0], 1);
            }
            run(left, bottom, set[four ? 3 : 0], Width);
        } else {
            KeepConsole attr;
            ConsoleWrite(Text("WindowType.Border error :") + set);
        }
    }
    Row = static_cast<std::uint8_t>(Row + 1);
    Col = static_cast<std::uint8_t>(Col + 1);
    Width = static_cast<std::uint8_t>(std::max(Width - 2, 0));
    Height = static_cast<std::uint8_t>(std::max(Height - 2, 0));
    Framed = true;
}

Window::Window(int row, int col, int width, int height)
    : ScreenArea(row, col, width, height), SavedX(Byte(WhereX())), SavedY(Byte(WhereY())) {
    Color = 0x07;
    std::size_t cells = static_cast<std::size_t>(HomeWidth) * HomeHeight;
    if (!ChargeHeap(cells * 2)) return;
    Background.resize(cells);
    for (int i = 0; i < HomeHeight; ++i)
        ReadRowCells(HomeCol, HomeRow + i, HomeWidth, Background.data() + static_cast<std::size_t>(i) * HomeWidth);
    saved_ = true;
}

Window::~Window() {
    if (!saved_) return;
    if (Framed) {
        Row = static_cast<std::uint8_t>(Row - 1);
        Col = static_cast<std::uint8_t>(Col - 1);
        Width = static_cast<std::uint8_t>(Width + 2);
        Height = static_cast<std::uint8_t>(Height + 2);
        Framed = false;
    }
    for (int i = 0; i < HomeHeight; ++i)
        WriteRowCells(HomeCol, HomeRow + i, HomeWidth, Background.data() + static_cast<std::size_t>(i) * HomeWidth);
    ReleaseHeap(Background.size() * 2);
    Background.clear();
    quirls::GotoXY(SavedX, SavedY);
}

void Window::Reframe(const Text& set) {
    Row = static_cast<std::uint8_t>(Row - 1);
    Col = static_cast<std::uint8_t>(Col - 1);
    Width = static_cast<std::uint8_t>(Width + 2);
    Height = static_cast<std::uint8_t>(Height + 2);
    Border(set);
}

std::unique_ptr<ScreenArea> OpenArea(int row, int col, int width, int height) {
    return std::make_unique<ScreenArea>(row, col, width, height);
}

std::unique_ptr<Window> OpenWindow(int row, int col, int width, int height) {
    auto w = std::make_unique<Window>(row, col, width, height);
    if (!w->Opened()) return nullptr;
    return w;
}

std::unique_ptr<Window> OpenCentredWindow(int width, int height) {
    int row = ScreenRows / 2 - height / 2 + 1;
    // A window as wide as the screen would start at column 0, which does not exist.
    int col = std::max(ScreenCols / 2 - width / 2, 1);
    return OpenWindow(row, col, width, height);
}

std::unique_ptr<Window> OpenKeyHelpLine(const Text& text) {
    std::unique_ptr<Window> line = OpenWindow(ScreenRows, 1, ScreenCols, 1);
    if (line) {
        line->SetColor(0x70);
        line->Fill(' ');
        line->WriteAt(2, 1, text);
    }
    return line;
}

void Register(ScreenArea* area) {
    if (!area || area->Registered) return;
    Registry().push_back(area);
    area->Registered = true;
}

void Unregister(ScreenArea* area) {
    if (!area) return;
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), area), r.end());
    area->Registered = false;
}

ScreenArea* FindCoveringArea(int x, int y, int n) {
    for (ScreenArea* a : Registry()) {
        if (y < a->HomeRow || y > a->HomeRow + a->HomeHeight - 1) continue;
        if (x + n - 1 < a->HomeCol || x > a->HomeCol + a->HomeWidth - 1) continue;
        return a;
    }
    return nullptr;
}

}  // namespace quirls
