// The calendar date picker: a month in a double-framed window, a day picked with the
// cursor keys or the mouse, a help line on the bottom row of the screen.
//
//   DatePicker picker(5, 36, startDate, PaletteAttr(PaletteListWindow));
//   DateStamp chosen = picker.Run();          // the day at 00:00, or 0 after Esc
//
// Years stay from 1980 to 2079: a move that would leave them keeps the year at the limit
// (with the month the move gives).
// Keys typed ahead while the picker draws are dropped, but a dropped Enter or Esc still ends it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/keyboard.h"
#include "tui/datetime.h"
#include "tui/window.h"

namespace quirls {

class DatePicker : public Window {
public:
    // A window of 36 x 19 at (top, left); an invalid date (0 included) starts on today.
    DatePicker(int top, int left, DateStamp date, std::uint8_t attr);
    ~DatePicker() override;

    void SetDate(DateStamp date);
    DateStamp Run();
    // One key (or MouseKey with a click pending) as Run handles it; Run ends on Enter or Esc.
    void HandleKey(KeyText& key);

    // Inner (x, y) of the cell that holds `day` of the month shown.
    int CellColumn(int day) const;
    int CellRow(int day) const;
    const DateTime& Current() const { return current_; }
    const DateTime& Shown() const { return shown_; }

    static constexpr int RowHeight = 2;
    static constexpr int ColWidth = 5;

private:
    void DrawGrid();
    void DrawMonth(const DateTime& date);
    void DrawTitle(const DateTime& date);
    void DrawDay(const DateTime& date, int day);
    void DrawToday();
    void ClearCell(int cell);
    void DrawCursor(const DateTime& date);
    void EraseCursor(const DateTime& date);
    void ShowCursor(const DateTime& date);
    void HandleMouse(KeyText& key);
    int CellOf(const DateTime& date) const;

    DateTime initial_, anchor_, current_, shown_, today_;
    std::unique_ptr<Window> helpLine_;
};

// The picker's moves, shared with the appointment calendar: Left/Right a day, Up/Down a
// week, PgUp/PgDn a month and Ctrl-PgUp/PgDn a year (the day lowered to the month's last
// when needed), Home to `today`. False, and the date unchanged, for any other key.
bool MoveDateByKey(DateTime& date, const KeyText& key, const DateTime& today);
// The next (+1) or previous (-1) day, the year kept from 1980 to 2079.
void StepDay(DateTime& date, int direction);

// The picker's own idle procedure (default: none), called while it waits.
void SetDatePickerIdle(void (*idle)());

}  // namespace quirls
