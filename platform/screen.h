// Screen: the terminal as a PC text screen.
//
// A cell buffer of ScreenRows x ScreenCols cells (CP437 character, attribute) stands for
// video memory; everything the program draws goes into it. Before every wait for input
// (ReadKey, GiveTimeSlice, WaitMs) the buffer is flushed: only the cells changed since the
// last flush are sent to the terminal, as UTF-8 with SGR colours, followed by the cursor
// position and visibility. Rows and columns are 1-based in every interface except the
// BIOS-style scrolls, which take 0-based rectangles as the BIOS did.
//
// Attribute bits: foreground 0-3 (16 colours), background 4-6, bit 7 bright background.
//
// Headless mode (unit tests): call StartHeadless(cols, rows) from platform/headless.h. The
// buffer then works with no terminal attached, Flush sends nothing, and a test reads the
// screen back with GetCell / ScreenRowText / ScreenRowAttrs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quirls {

struct Cell {
    unsigned char ch = ' ';
    unsigned char attr = 0x07;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// --- Video state (one instance, set when the terminal or headless mode starts) ---------
extern std::uint8_t ScreenRows;      // rows of the screen, 24 or more
extern std::uint8_t ScreenCols;      // columns, 80 or more
extern std::uint8_t IsColor;         // 1 on every terminal; start-up may force it (0 = mono)
extern bool DirectVideo;             // kept for the program's logic: both paths end in the buffer
extern bool DesqviewPresent;         // set by DetectDesqview (running inside tmux)
extern std::uint16_t SavedCursor;    // cursor shape at start (0607h, a normal underline)

inline constexpr std::uint16_t HiddenCursorShape = 0x1000;

// --- Console operations: the cursor and text in the current attribute -----------------
extern unsigned char TextAttr;       // attribute of ConsoleWrite and ClearScreen; 07h at start
void GotoXY(int col, int row);       // ignored outside the screen
int WhereX();
int WhereY();
// Writes every byte as its CP437 glyph (no control characters are interpreted) in
// TextAttr at the cursor and advances it; past the last column the cursor goes to the next
// row. The screen never scrolls by itself: the last cell of the screen can be written (the
// key line fills row ScreenRows to its last column) and the cursor then stays on it.
void ConsoleWrite(const Text& text);
void ClearScreen();                  // blanks in TextAttr, cursor to 1,1

// --- BIOS-style video services ----------------------------------------------------------
void HideCursor();                   // shape 1000h: nothing shows
void RestoreCursor();                // shape back to SavedCursor
void SetCursorShape(std::uint16_t shape);
std::uint16_t CursorShape();
bool CursorVisible();
Cell ReadCell();                                           // the cell under the cursor
void WriteCells(unsigned char ch, unsigned char attr, int count);  // from the cursor, cursor stays
// Scroll the 0-based rectangle by `lines` (0 clears it), filling with blanks in `attr`.
void ScrollUp(int lines, int top, int left, int bottom, int right, unsigned char attr);
void ScrollDown(int lines, int top, int left, int bottom, int right, unsigned char attr);

// --- Direct cell access (1-based; cells outside the screen read as blank 07h and are
// not written) ---------------------------------------------------------------------------
Cell GetCell(int col, int row);
void PutCell(int col, int row, Cell cell);
// The text's characters in `attr` from (col, row) rightwards, cut at the row's end; the
// cursor does not move.
void PutCellText(int col, int row, const Text& text, unsigned char attr);
// Block copies of `count` cells of one row, the fast path of window backgrounds.
void ReadRowCells(int col, int row, int count, Cell* out);
void WriteRowCells(int col, int row, int count, const Cell* cells);

// --- Rendering --------------------------------------------------------------------------
// Sends the changed cells and the cursor to the terminal; nothing in headless mode. During
// long work (below) only when a frame's time has passed since the last time it sent.
void Flush();

// Long work (an import, an export, the deletes of a whole group) goes on drawing its
// progress into the buffer, but while a LongWork lives the terminal is sent the screen at
// most once a frame (about 30 times a second) and KeyWaiting asks the terminal for input at
// most once a frame too. A wait for input (ReadKey, GiveTimeSlice, WaitMs) still sends at
// once; the end of the outermost LongWork sends what is left. LongWorks nest.
inline constexpr int LongWorkFrameMs = 33;
class LongWork {
public:
    LongWork();
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;
};
bool InLongWork();
// During long work, true once a frame: the moment for drawing that is costly in itself (a
// whole editor view) to be done. Always true outside long work.
bool LongWorkFrame();
// Runs at the end of the outermost LongWork, before the screen is sent: drawing that was
// put off is done there (the main editor's link installs it).
void SetLongWorkEndHook(void (*hook)());
// Forgets what the terminal shows, so the next Flush redraws every cell (after a resize or
// a child program that used the terminal).
void RepaintAll();
// Bytes written to the terminal since start (the render benchmark reads it).
std::uint64_t TerminalBytesSent();

// --- The terminal's size ------------------------------------------------------------------
// After the terminal was resized: true, with its size, when the layout should follow (the
// window is big enough and not the size of the buffer). Until then the buffer is drawn cut
// to the window; below 80 x 24 the window shows what to do instead, and no key is read.
bool NewScreenSize(int& cols, int& rows);
// The buffer is remade blank at this size (ScreenCols and ScreenRows follow), to be drawn
// again by its owners; everything is sent afresh at the next flush.
void ResizeScreen(int cols, int rows);

// --- Reading the screen back (tests, print-screen) ---------------------------------------
Text ScreenRowText(int row);                 // the row's characters, full width
std::string ScreenRowUtf8(int row);          // the same in UTF-8, trailing blanks trimmed
std::vector<unsigned char> ScreenRowAttrs(int row);

}  // namespace quirls
