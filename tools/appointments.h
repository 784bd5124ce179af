// The appointment calendar: a full-screen month view that shows, for each day, the hours
// that hold an appointment; Enter edits the cursor day's 32 half-hour slots, F4 purges old
// days, Ctrl-Right and Ctrl-Left jump to the next and previous day with appointments, "A"
// files the coming appointment times as alarms. The records live in the appointment store
// (tools/appointmentstore.h).
//
//   AppointmentCalendar calendar;   // the store read, today's month drawn, cursor on today
//   calendar.Run();                 // until Esc
#pragma once

#include <cstdint>
#include <memory>

#include "platform/keyboard.h"
#include "tools/appointmentstore.h"
#include "tui/window.h"

namespace quirls {

class AppointmentCalendar {
public:
    AppointmentCalendar();
    ~AppointmentCalendar();

    void Run();
    // One key (MouseKey with a click pending); false once the calendar is to close.
    bool HandleKey(const KeyText& key);

    const DateTime& Cursor() const { return cursor_; }
    AppointmentStore& Store() { return store_; }

    // Inner (x, y) of line 1 of the cell of `day` in the month shown.
    int CellColumn(int day) const;
    int CellRow(int day) const;

private:
    void DrawGrid();
    void DrawMonth();
    void DrawCell(int day);
    void DrawNumber(int day);
    void ClearCell(int cell);
    void MoveCursor(const DateTime& to);
    void JumpToAppointment(int direction);
    void ClickAt(int col, int row, KeyText& key);
    void EditCursorDay();
    void Purge();
    void PurgeBefore(const DateTime& date);
    int FirstCell() const;

    AppointmentStore store_;
    DateTime cursor_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Window> helpLine_;
};

// The Tools menu's "Appointment Calendar".
void RunAppointmentCalendar();

// Edits the slots of one day in the 76 by 23 box and stores the day when its texts
// changed. The day's alarm times are taken out while it is edited and those of what it
// holds afterwards put back. True when the day was changed.
bool EditAppointmentDay(AppointmentStore& store, int year, int month, int day);

// " 6:00", "12:30", " 2:00": a slot's time on the 12-hour clock.
Text SlotLabel(int slot);

}  // namespace quirls
