// Mouse: the shared mouse state, fed by the terminal's SGR mouse reports.
//
// The terminal reports presses, releases and motion (modes 1002 and 1006); each report is
// one event of MouseEventHandler, which keeps the state below exactly as the DOS driver's
// event handler did, click series included. The state is updated whenever the input is read
// or tested (KeyWaiting, ReadKey, GiveTimeSlice). Consumers only ever write 0 to LeftClicks
// and RightClicks. The terminal draws its own pointer, so ShowPointer and HidePointer only
// keep the hide count.
//
// Times are BIOS ticks (1/18.2065 s) of a monotonic clock.
#pragma once

#include <cstdint>

namespace quirls {

extern bool MousePresent;
extern std::uint16_t MouseButtons;
extern bool MouseLeftDown;
extern std::int16_t MouseCol, MouseRow;              // 1-based cell of the last event
extern std::int16_t LeftReleaseCol, LeftReleaseRow;  // cell of the last left release
extern std::uint16_t MouseEvents;                    // every event since start
extern std::int32_t ClickTime;                       // the double-click window, 10 ticks
extern std::int32_t LeftSeriesStart, RightSeriesStart;
extern std::uint16_t LeftClicks, RightClicks;        // clicks not yet taken by a consumer

// Event bits of MouseEventHandler, as the driver passed them.
inline constexpr unsigned MouseMoved = 0x01, LeftPressed = 0x02, LeftReleased = 0x04;
inline constexpr unsigned RightPressed = 0x08, RightReleased = 0x10;
// Button state bits.
inline constexpr unsigned LeftButton = 0x01, RightButton = 0x02;

void MouseInit();                    // clears the state; ClickTime 10
void ShowPointer();
void HidePointer();
void InstallMouseHandler();
void SetTextPointer(std::uint16_t screenMask, std::uint16_t cursorMask);

// One driver event at cell (col, row) at time `ticks`.
void MouseEventHandler(unsigned eventBits, unsigned buttons, int col, int row, std::int32_t ticks);
// The BIOS tick count of the monotonic clock.
std::int32_t MouseTicks();

// Headless: queue a press and a release (a click) at a cell, as terminal reports; they are
// applied when the input is next read or tested. `right` uses the right button.
void QueueMouseClick(int col, int row, bool right = false);
void QueueMousePress(int col, int row, bool right = false);
void QueueMouseRelease(int col, int row, bool right = false);
void QueueMouseDrag(int col, int row);   // motion with the left button held

}  // namespace quirls
