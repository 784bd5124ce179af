// Messages: the warning and information boxes, status and progress boxes, and the fatal
// error on the screen.
//
// A warning is for anything the user can recover from; it waits for a key pressed after the
// box appeared (keys typed ahead are thrown away first). A fatal error ends the program with
// exit code 255 after the user presses Enter, saving nothing. InstallScreenReports makes
// ReportWarning and ReportFatal (platform/report.h) use these screen forms.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/text.h"
#include "tui/window.h"

namespace quirls {

// A box of width text length + 4 and height 9: "Warning:" and the text, an OK button;
// yellow on red (70h on a monochrome screen).
void Warning(const Text& text);
// A box of width text length + 4 and height 7 in the message box's colours.
void Inform(const Text& text);

// A centred one-line box naming a slow operation; close it by destroying the window.
std::unique_ptr<Window> OpenStatusBox(const Text& text);

// A status box plus a bar along the bottom row of the screen that grows with the items done.
struct ProgressBox {
    std::unique_ptr<Window> status;
    std::unique_ptr<Window> bar;
    double Scale = 0;          // screen columns per item
    std::int32_t Filled = 1;   // the bar's current end column
    std::int32_t NextCheck = 0;   // below this many items the bar cannot grow yet
};

std::unique_ptr<ProgressBox> OpenProgressBox(const Text& text, std::int32_t totalItems);
// Lengthens the bar to round(done * Scale) columns; never shrinks, never passes the screen.
void Progress(ProgressBox& box, std::int32_t itemsDone);
// Closes the bar, then the status box. The pointer is null afterwards.
void CloseProgressBox(std::unique_ptr<ProgressBox>& box);

// For a long operation between its steps: brings the screen up to date (its progress shows)
// and reads the keys typed meanwhile; true when one of them was Esc, which stops it.
bool EscapeTyped();

// "Fatal error: " and the text on the bottom rows of the screen, "Press Enter to return to
// DOS", a line read, exit code 255.
[[noreturn]] void FatalError(const Text& text);

// Routes ReportFatal and ReportWarning to FatalError and Warning.
void InstallScreenReports();

}  // namespace quirls
