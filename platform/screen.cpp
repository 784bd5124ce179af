// Screen: the cell buffer and the renderer that keeps the terminal equal to it.
//
// Two arrays: `cells` is what the program wrote, `shown` what the terminal shows. Every write
// widens a damaged column range of its row; Flush compares only those ranges and sends one
// burst: cursor moves only where a run of changed cells starts, an SGR only where the
// attribute changes, then the cursor position and visibility. After a full repaint request
// (`repaintAll`) every cell counts as changed and nothing of the terminal's state is trusted.
#include "platform/screen.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/terminalio.h"

namespace quirls {

std::uint8_t ScreenRows = 25;
std::uint8_t ScreenCols = 80;
std::uint8_t IsColor = 1;
bool DirectVideo = false;
bool DesqviewPresent = false;
std::uint16_t SavedCursor = 0x0607;
unsigned char TextAttr = 0x07;

namespace {

struct Damage {
    int lo = 1 << 30, hi = -1;   // 0-based columns, empty when hi < lo
};

// Never destroyed: windows held by program-wide objects put their backgrounds back while
// std::exit runs the destructors (after a fatal error), later than these would be gone.
std::vector<Cell>& cells = *new std::vector<Cell>(80 * 25);
std::vector<Cell>& shown = *new std::vector<Cell>(80 * 25);
std::vector<Damage>& damage = *new std::vector<Damage>(25);
bool repaintAll = true;
int cursorX = 1, cursorY = 1;
std::uint16_t cursorShape = 0x0607;

// What the terminal was last told; -1 is unknown.
int termRow = -1, termCol = -1, termAttr = -1, termVisible = -1, termShape = 0;
// The terminal's own size: the buffer is drawn cut to it, and below the smallest size the
// layout fits the terminal shows what to do instead.
int termCols = 80, termRows = 25;
std::vector<std::string> tooSmallMessage;

int Index(int col, int row) { return (row - 1) * ScreenCols + (col - 1); }
bool OnScreen(int col, int row) { return col >= 1 && col <= ScreenCols && row >= 1 && row <= ScreenRows; }

void Touch(int col, int row) {
    Damage& d = damage[row - 1];
    d.lo = std::min(d.lo, col - 1);
    d.hi = std::max(d.hi, col - 1);
}
void TouchRow(int row, int fromCol, int toCol) {
    Damage& d = damage[row - 1];
    d.lo = std::min(d.lo, fromCol - 1);
    d.hi = std::max(d.hi, toCol - 1);
}

void Set(int col, int row, Cell c) {
    Cell& target = cells[Index(col, row)];
    if (target == c) return;
    target = c;
    Touch(col, row);
}

void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

// PC colour order (blue 1, red 4) to the ANSI order (red 1, blue 4).
constexpr int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool monoRendering = false;

void AppendSgr(std::string& out, unsigned char attr) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    if (monoRendering) {
        out += "\x1b[0";
        if (bg != 0) out += ";7";
        if (fg & 0x08) out += ";1";
        out.push_back('m');
        termAttr = attr;
        return;
    }
    out += termAttr < 0 ? "\x1b[0;" : "\x1b[";
    AppendNumber(out, fg < 8 ? 30 + AnsiColour[fg] : 90 + AnsiColour[fg - 8]);
    out.push_back(';');
    AppendNumber(out, (attr & 0x80) ? 100 + AnsiColour[bg] : 40 + AnsiColour[bg]);
    out.push_back('m');
    termAttr = attr;
}

void AppendMove(std::string& out, int col, int row) {
    out += "\x1b[";
    AppendNumber(out, row);
    if (col != 1) {
        out.push_back(';');
        AppendNumber(out, col);
    }
    out.push_back('H');
    termRow = row;
    termCol = col;
}

void AppendGlyph(std::string& out, unsigned char ch) {
    if (ch == 0) ch = ' ';
    if (ch >= 0x20 && ch < 0x7F) {
        out.push_back(static_cast<char>(ch));
        return;
    }
    char32_t u = Cp437ToUnicode(ch);
    if (u < 0x80) out.push_back(static_cast<char>(u));
    else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

void WriteCell(std::string& out, int col, int row, Cell c) {
    if (termRow != row || termCol != col) AppendMove(out, col, row);
    if (termAttr != c.attr) AppendSgr(out, c.attr);
    AppendGlyph(out, c.ch);
    shown[Index(col, row)] = c;
    // After the last column the terminal's cursor waits to wrap: its position is not trusted.
    termCol = col < ScreenCols ? col + 1 : -1;
}

// Unchanged cells this close to the next change are rewritten rather than jumped over:
// a cursor move costs more bytes than a few cells.
constexpr int MaxGapRewrite = 4;

}  // namespace

void SetMonoRendering(bool mono) {
    monoRendering = mono;
    termAttr = -1;
}

void SetTerminalSize(int cols, int rows, std::vector<std::string> message) {
    termCols = cols;
    termRows = rows;
    tooSmallMessage = std::move(message);
    RepaintAll();
}

bool TerminalTooSmall() { return !tooSmallMessage.empty(); }

bool NewScreenSize(int& cols, int& rows) {
    if (TerminalTooSmall() || (termCols == ScreenCols && termRows == ScreenRows)) return false;
    if (std::min(termCols, 255) == ScreenCols && std::min(termRows, 255) == ScreenRows) return false;
    cols = std::min(termCols, 255);
    rows = std::min(termRows, 255);
    return true;
}

void ResizeScreen(int cols, int rows) { InitScreenBuffer(cols, rows); }

void InitScreenBuffer(int cols, int rows) {
    ScreenCols = static_cast<std::uint8_t>(std::clamp(cols, 1, 255));
    ScreenRows = static_cast<std::uint8_t>(std::clamp(rows, 1, 255));
    termCols = ScreenCols;
    termRows = ScreenRows;
    tooSmallMessage.clear();
    cells.assign(ScreenCols * ScreenRows, Cell{});
    shown.assign(ScreenCols * ScreenRows, Cell{});
    damage.assign(ScreenRows, Damage{});
    cursorX = cursorY = 1;
    cursorShape = SavedCursor;
    TextAttr = 0x07;
    RepaintAll();
}

void GotoXY(int col, int row) {
    if (!OnScreen(col, row)) return;
    cursorX = col;
    cursorY = row;
}
int WhereX() { return cursorX; }
int WhereY() { return cursorY; }

void ConsoleWrite(const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        Set(cursorX, cursorY, Cell{text[i], TextAttr});
        if (cursorX < ScreenCols) ++cursorX;
        else if (cursorY < ScreenRows) {
            cursorX = 1;
            ++cursorY;
        }
    }
}

void ClearScreen() {
    ScrollUp(0, 0, 0, ScreenRows - 1, ScreenCols - 1, TextAttr);
    cursorX = cursorY = 1;
}

void SetCursorShape(std::uint16_t shape) { cursorShape = shape; }
std::uint16_t CursorShape() { return cursorShape; }
void HideCursor() { cursorShape = HiddenCursorShape; }
void RestoreCursor() { cursorShape = SavedCursor; }
// The BIOS hides the cursor when bit 5 of the start line is set or the start line lies
// below the end line.
bool CursorVisible() {
    int start = (cursorShape >> 8) & 0x3F, end = cursorShape & 0x1F;
    return !(start & 0x20) && start <= end;
}

Cell ReadCell() { return GetCell(cursorX, cursorY); }

void WriteCells(unsigned char ch, unsigned char attr, int count) {
    // As the BIOS did: the run goes on into the next rows, never past the screen's end.
    int col = cursorX, row = cursorY;
    for (int i = 0; i < count && row <= ScreenRows; ++i) {
        Set(col, row, Cell{ch, attr});
        if (++col > ScreenCols) {
            col = 1;
            ++row;
        }
    }
}

namespace {
struct Rect {
    int top, left, bottom, right;   // 1-based, inclusive
};
bool ClipRect(int top, int left, int bottom, int right, Rect& r) {
    r = Rect{std::max(top + 1, 1), std::max(left + 1, 1), std::min(bottom + 1, int(ScreenRows)),
             std::min(right + 1, int(ScreenCols))};
    return r.top <= r.bottom && r.left <= r.right;
}
void CopyRowPart(int fromRow, int toRow, const Rect& r) {
    for (int c = r.left; c <= r.right; ++c) Set(c, toRow, cells[Index(c, fromRow)]);
}
void BlankRowPart(int row, const Rect& r, unsigned char attr) {
    for (int c = r.left; c <= r.right; ++c) Set(c, row, Cell{' ', attr});
}
}  // namespace

void ScrollUp(int lines, int top, int left, int bottom, int right, unsigned char attr) {
    Rect r;
    if (!ClipRect(top, left, bottom, right, r)) return;
    int height = r.bottom - r.top + 1;
    if (lines <= 0 || lines >= height) lines = height;
    for (int row = r.top; row + lines <= r.bottom; ++row) CopyRowPart(row + lines, row, r);
    for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) BlankRowPart(row, r, attr);
}

void ScrollDown(int lines, int top, int left, int bottom, int right, unsigned char attr) {
    Rect r;
    if (!ClipRect(top, left, bottom, right, r)) return;
    int height = r.bottom - r.top + 1;
    if (lines <= 0 || lines >= height) lines = height;
    for (int row = r.bottom; row - lines >= r.top; --row) CopyRowPart(row - lines, row, r);
    for (int row = r.top; row < r.top + lines; ++row) BlankRowPart(row, r, attr);
}

Cell GetCell(int col, int row) {
    if (!OnScreen(col, row)) return Cell{};
    return cells[Index(col, row)];
}

void PutCell(int col, int row, Cell cell) {
    if (OnScreen(col, row)) Set(col, row, cell);
}

void PutCellText(int col, int row, const Text& text, unsigned char attr) {
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= ScreenCols; ++i)
        PutCell(col + static_cast<int>(i), row, Cell{text[i], attr});
}

void ReadRowCells(int col, int row, int count, Cell* out) {
    for (int i = 0; i < count; ++i) out[i] = GetCell(col + i, row);
}

void WriteRowCells(int col, int row, int count, const Cell* in) {
    if (row < 1 || row > ScreenRows) return;
    int from = std::max(col, 1), to = std::min(col + count - 1, int(ScreenCols));
    if (from > to) return;
    Cell* dst = &cells[Index(from, row)];
    const Cell* src = in + (from - col);
    int n = to - from + 1;
    if (std::equal(src, src + n, dst)) return;
    std::copy(src, src + n, dst);
    TouchRow(row, from, to);
}

void RepaintAll() {
    repaintAll = true;
    termRow = termCol = termAttr = termVisible = termShape = -1;
}

namespace {
int longWorkDepth = 0;
std::int64_t lastFrameSent = 0, lastFrameDrawn = 0;
void (*longWorkEndHook)() = nullptr;
}  // namespace

void SetLongWorkEndHook(void (*hook)()) { longWorkEndHook = hook; }

bool LongWorkFrame() { return longWorkDepth == 0 || FrameDue(lastFrameDrawn); }

LongWork::LongWork() {
    // The first frame is drawn and sent at once: the work shows from its start.
    if (longWorkDepth++ == 0) lastFrameSent = lastFrameDrawn = MonotonicMs() - LongWorkFrameMs;
}

LongWork::~LongWork() {
    if (longWorkDepth > 1) {
        --longWorkDepth;
        return;
    }
    if (longWorkEndHook) longWorkEndHook();
    longWorkDepth = 0;
    FlushScreenNow();
}

bool InLongWork() { return longWorkDepth > 0; }

bool FrameDue(std::int64_t& last) {
    const std::int64_t now = MonotonicMs();
    if (now - last < LongWorkFrameMs) return false;
    last = now;
    return true;
}

void Flush() {
    if (longWorkDepth > 0 && !FrameDue(lastFrameSent)) return;
    FlushScreenNow();
}

void FlushScreenNow() {
    if (!TerminalOutputWanted()) {
        // Nothing to draw on: the terminal is taken as showing the buffer already.
        for (int row = 1; row <= ScreenRows; ++row) damage[row - 1] = Damage{};
        return;
    }
    std::string out;
    if (!tooSmallMessage.empty()) {
        // Only the message, cut to the window; the buffer is drawn whole once it fits.
        if (!repaintAll) return;
        out += "\x1b[0m\x1b[2J\x1b[?25l";
        for (int i = 0; i < static_cast<int>(tooSmallMessage.size()) && i < termRows; ++i) {
            AppendMove(out, 1, i + 1);
            out += tooSmallMessage[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(std::max(termCols, 0)));
        }
        TerminalWrite(out);
        repaintAll = false;
        termRow = termCol = termAttr = termVisible = termShape = -1;
        for (auto& d : damage) d = Damage{};
        return;
    }
    if (repaintAll) {
        out += "\x1b[0m\x1b[2J";
        termAttr = -1;
    }
    // A window smaller than the buffer (until the layout follows it) shows its top left.
    const int lastRow = std::min<int>(ScreenRows, termRows), lastCol = std::min<int>(ScreenCols, termCols);
    for (int row = 1; row <= ScreenRows; ++row) {
        Damage d = damage[row - 1];
        if (repaintAll) d = Damage{0, ScreenCols - 1};
        damage[row - 1] = Damage{};
        if (row > lastRow) continue;
        d.hi = std::min(d.hi, lastCol - 1);
        int col = d.lo + 1;
        while (col <= d.hi + 1) {
            int i = Index(col, row);
            if (!repaintAll && cells[i] == shown[i]) {
                ++col;
                continue;
            }
            // Rewrite a short unchanged gap when the terminal's cursor already sits at it.
            if (termRow == row && termCol > 0 && termCol < col && col - termCol <= MaxGapRewrite) {
                bool sameAttr = true;
                for (int g = termCol; g < col; ++g) sameAttr = sameAttr && cells[Index(g, row)].attr == termAttr;
                if (sameAttr)
                    for (int g = termCol; g < col; ++g) WriteCell(out, g, row, cells[Index(g, row)]);
            }
            WriteCell(out, col, row, cells[i]);
            ++col;
        }
    }
    repaintAll = false;

    bool visible = CursorVisible() && cursorX <= lastCol && cursorY <= lastRow;
    if (visible) {
        // The shape as the terminal draws it: its own default for the shape of the start,
        // a block for a shape from the top line down, else an underline.
        int start = (cursorShape >> 8) & 0x1F;
        int shape = cursorShape == SavedCursor ? 0 : start <= 2 ? 2 : 4;
        if (shape != termShape) {
            out += "\x1b[";
            AppendNumber(out, shape);
            out += " q";
            termShape = shape;
        }
        if (termRow != cursorY || termCol != cursorX) AppendMove(out, cursorX, cursorY);
    }
    if (termVisible != (visible ? 1 : 0)) {
        out += visible ? "\x1b[?25h" : "\x1b[?25l";
        termVisible = visible ? 1 : 0;
    }
    if (!out.empty()) TerminalWrite(out);
}

Text ScreenRowText(int row) {
    Text t;
    if (row < 1 || row > ScreenRows) return t;
    for (int col = 1; col <= ScreenCols; ++col) t.push_back(static_cast<char>(cells[Index(col, row)].ch));
    return t;
}

std::string ScreenRowUtf8(int row) {
    std::string s = ToUtf8(ScreenRowText(row));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

std::vector<unsigned char> ScreenRowAttrs(int row) {
    std::vector<unsigned char> a;
    if (row < 1 || row > ScreenRows) return a;
    for (int col = 1; col <= ScreenCols; ++col) a.push_back(cells[Index(col, row)].attr);
    return a;
}

}  // namespace quirls
