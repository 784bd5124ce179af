// Mouse: the driver's event handler over SGR reports.
//
// The terminal reports one button change or one motion per report; the held buttons are
// kept here so every event carries the full button state, as the driver's did.
#include "platform/mouse.h"

#include "platform/clock.h"
#include "platform/terminalio.h"

namespace quirls {

bool MousePresent = false;
std::uint16_t MouseButtons = 0;
bool MouseLeftDown = false;
std::int16_t MouseCol = 0, MouseRow = 0;
std::int16_t LeftReleaseCol = 0, LeftReleaseRow = 0;
std::uint16_t MouseEvents = 0;
std::int32_t ClickTime = 10;
std::int32_t LeftSeriesStart = 0, RightSeriesStart = 0;
std::uint16_t LeftClicks = 0, RightClicks = 0;

namespace {
unsigned heldButtons = 0;
int hideCount = 0;

// A new series begins when the series start lies ahead of now (the tick count wrapped) or
// more than ClickTime ticks back.
bool NewSeries(std::int32_t start, std::int32_t now) { return start > now || now - start > ClickTime; }
}  // namespace

void MouseInit() {
    MousePresent = true;   // the terminal reports the mouse; without one nothing ever arrives
    MouseButtons = 2;
    MouseLeftDown = false;
    MouseCol = MouseRow = 0;
    LeftReleaseCol = LeftReleaseRow = 0;
    MouseEvents = 0;
    ClickTime = 10;
    LeftSeriesStart = RightSeriesStart = 0;
    LeftClicks = RightClicks = 0;
    heldButtons = 0;
    hideCount = 0;
}

void ShowPointer() { --hideCount; }
void HidePointer() { ++hideCount; }
void InstallMouseHandler() {}
void SetTextPointer(std::uint16_t, std::uint16_t) {}

std::int32_t MouseTicks() { return static_cast<std::int32_t>(BiosTicks()); }

void MouseEventHandler(unsigned eventBits, unsigned buttons, int col, int row, std::int32_t ticks) {
    ++MouseEvents;
    MouseLeftDown = (buttons & LeftButton) != 0;
    MouseCol = static_cast<std::int16_t>(col);
    MouseRow = static_cast<std::int16_t>(row);
    if (eventBits & LeftPressed) {
        if (NewSeries(LeftSeriesStart, ticks)) {
            LeftSeriesStart = ticks;
            LeftClicks = 0;
        }
    }
    if (eventBits & LeftReleased) {
        LeftReleaseCol = MouseCol;
        LeftReleaseRow = MouseRow;
        if (NewSeries(LeftSeriesStart, ticks)) LeftClicks = 0;
        else ++LeftClicks;
    }
    if (eventBits & RightPressed) {
        if (NewSeries(RightSeriesStart, ticks)) {
            RightSeriesStart = ticks;
            RightClicks = 0;
        }
    }
    if (eventBits & RightReleased) {
        if (NewSeries(RightSeriesStart, ticks)) RightClicks = 0;
        else ++RightClicks;
    }
}

void ApplyMouseReport(const MouseReport& r) {
    unsigned bit = r.button == 0 ? LeftButton : r.button == 2 ? RightButton : 0;
    unsigned events = 0;
    if (r.motion || r.button == 3) {
        // A motion report names the button held (3: none), which is the truth to keep.
        if (r.button == 3) heldButtons = 0;
        else if (bit != 0) heldButtons |= bit;
        events = MouseMoved;
    } else if (bit == 0) {
        return;  // the middle button: nothing in the program uses it
    } else if (r.release) {
        if (!(heldButtons & bit)) return;  // a release whose press we never saw
        heldButtons &= ~bit;
        events = bit == LeftButton ? LeftReleased : RightReleased;
    } else {
        heldButtons |= bit;
        events = bit == LeftButton ? LeftPressed : RightPressed;
    }
    MouseEventHandler(events, heldButtons, r.col, r.row, MouseTicks());
}

namespace {
void QueueReport(int button, bool motion, bool release, int col, int row) {
    InputEvent e;
    e.kind = InputEvent::Mouse;
    e.mouse = MouseReport{button, motion, release, col, row};
    QueueInputEvent(e);
}
}  // namespace

void QueueMousePress(int col, int row, bool right) { QueueReport(right ? 2 : 0, false, false, col, row); }
void QueueMouseRelease(int col, int row, bool right) { QueueReport(right ? 2 : 0, false, true, col, row); }
void QueueMouseClick(int col, int row, bool right) {
    QueueMousePress(col, row, right);
    QueueMouseRelease(col, row, right);
}
void QueueMouseDrag(int col, int row) { QueueReport(0, true, false, col, row); }

}  // namespace quirls
