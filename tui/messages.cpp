// Messages: warning and information boxes, status and progress boxes, the fatal error.
//
// The progress bar only ever grows: Filled is the first column not yet covered, and a
// count that goes backwards or past the total changes nothing.
#include "tui/messages.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "tui/dialog.h"

namespace quirls {

namespace {

constexpr unsigned char Shade = 0xB1;
constexpr std::uint8_t BoxAttr = 0x70;
constexpr std::uint8_t WarningColorAttr = 0x4E;

// A box is as wide as its text needs, but never wider than the screen leaves room for
// with the shadow; a longer text is cut by the window rather than drawn off the screen.
int BoxWidth(const Text& text) {
    int width = static_cast<int>(text.size()) + 4;
    return width < ScreenCols - 1 ? width : ScreenCols - 1;
}

void ShowBox(MessageBox& box) {
    KeyText key;
    box.DrawAll();
    box.RunTimed(key);
}

// Scrolls the whole screen up one line and puts the cursor at the start of the bottom row,
// as a console line end on the last row does.
void ConsoleLineEnd() {
    ScrollUp(1, 0, 0, ScreenRows - 1, ScreenCols - 1, TextAttr);
    GotoXY(1, ScreenRows);
}

}  // namespace

void Warning(const Text& text) {
    // Draining the keys also takes in clicks queued among them, so the counts are cleared
    // after it: nothing typed or clicked before the box appeared can close it.
    while (KeyWaiting()) ReadKey();
    LeftClicks = 0;
    RightClicks = 0;
    MessageBox box(BoxWidth(text), 9);
    box.SetColor(IsColor ? WarningColorAttr : BoxAttr);
    box.Reframe(SingleFrame);
    box.Fill(' ');
    box.WriteAt(2, 1, "Warning:");
    box.WriteAt(2, 3, text);
    ShowBox(box);
}

void Inform(const Text& text) {
    MessageBox box(BoxWidth(text), 7);
    box.WriteAt(2, 1, text);
    ShowBox(box);
}

std::unique_ptr<Window> OpenStatusBox(const Text& text) {
    int width = static_cast<int>(text.size()) + 2;
    std::unique_ptr<Window> box = OpenCentredWindow(width < ScreenCols ? width : ScreenCols, 3);
    if (!box) return box;
    box->SetColor(BoxAttr);
    box->Fill(' ');
    box->Border(SingleFrame);
    box->WriteAt(1, 1, text);
    return box;
}

namespace {
// Fewer items than this cannot lengthen the bar past Filled: round(done * Scale) > Filled
// needs done >= (Filled + 0.5) / Scale, taken one item lower against rounding. A scan calls
// Progress for every quirl, and most calls end at this one comparison.
std::int32_t ProgressBound(const ProgressBox& box) {
    const double bound = std::floor((box.Filled + 0.5) / box.Scale) - 1;
    if (!(bound > 0)) return 0;
    return bound >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                             : static_cast<std::int32_t>(bound);
}
}  // namespace

std::unique_ptr<ProgressBox> OpenProgressBox(const Text& text, std::int32_t totalItems) {
    auto box = std::make_unique<ProgressBox>();
    box->status = OpenStatusBox(text);
    box->bar = OpenWindow(ScreenRows, 1, ScreenCols, 1);
    if (box->bar) box->bar->WriteAt(1, 1, Text(1, static_cast<char>(Shade)));
    if (totalItems <= 0) totalItems = std::numeric_limits<std::int32_t>::max();
    box->Scale = static_cast<double>(ScreenCols) / static_cast<double>(totalItems);
    box->Filled = 1;
    box->NextCheck = ProgressBound(*box);
    return box;
}

void Progress(ProgressBox& box, std::int32_t itemsDone) {
    if (itemsDone < box.NextCheck) return;
    double exact = std::round(static_cast<double>(itemsDone) * box.Scale);
    if (!(exact > box.Filled && exact <= ScreenCols)) return;
    const auto width = static_cast<std::int32_t>(exact);
    if (box.bar) box.bar->WriteAt(box.Filled, 1, Text(static_cast<std::size_t>(width - box.Filled), static_cast<char>(Shade)));
    box.Filled = width;
    box.NextCheck = ProgressBound(box);
}

void CloseProgressBox(std::unique_ptr<ProgressBox>& box) {
    if (!box) return;
    box->bar.reset();
    box->status.reset();
    box.reset();
}

bool EscapeTyped() {
    Flush();
    bool escape = false;
    while (KeyWaiting())
        if (ReadKey() == Text("\x1b")) escape = true;
    return escape;
}

void FatalError(const Text& text) {
    TextAttr = 0x07;
    GotoXY(1, ScreenRows);
    ConsoleLineEnd();
    ConsoleWrite(Text("Fatal error: ") + text);
    ConsoleLineEnd();
    while (KeyWaiting()) ReadKey();
    ConsoleWrite("Press Enter to return to DOS");
    // A line is read: everything up to Enter. Only a headless test's idle procedure runs
    // meanwhile; the program's own (the clock and the due check) must not open boxes now.
    for (;;) {
        if (KeyWaiting()) {
            if (ReadKey() == KeyEnter) break;
            continue;
        }
        IdleTurn(IsHeadless() ? DialogIdle() : nullptr);
    }
    // The terminal's own screen comes back when the program ends; the message goes there
    // too, so the user still sees why the program stopped.
    if (TerminalActive()) {
        StopTerminal();
        ConsoleLine("Fatal error: " + ToUtf8(text));
    }
    std::exit(255);
}

void InstallScreenReports() {
    SetFatalHandler(&FatalError);
    SetWarningHandler(&Warning);
}

}  // namespace quirls
