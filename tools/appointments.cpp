// The appointment calendar's screens: the month grid, the day editor and the purge.
//
// The grid inside the 80 x 24 frame: the title on inner row 1, a double rule on row 2, the
// weekday names on row 3, then six week rows of two text lines each, every one below a
// single rule; cells are 10 columns wide and 11 apart, so the cell of week w (from 0) and
// weekday c starts at inner column 11c + 1, row 3w + 5. The sixth week holds at most a
// Sunday and a Monday. Invariant: cursor_ is a valid date of 1980-2079 in the month drawn.
#include "tools/appointments.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "notes/alarmqueue.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/datepicker.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"

namespace quirls {

namespace {

constexpr int WindowWidth = 80, WindowHeight = 24;
constexpr int CellWidth = 10, CellStep = 11, WeekStep = 3, FirstWeekRow = 5, LastCell = 36;
constexpr unsigned char H = 0xC4, V = 0xB3, DH = 0xCD, DV = 0xBA, Dot = 0xFA, UsedHour = 0xFE;

Text Repeat(unsigned char c, int n) { return Text(static_cast<std::size_t>(n), static_cast<char>(c)); }
Text Ch(unsigned char c) { return Text(1, static_cast<char>(c)); }

bool SameMonth(const DateTime& a, const DateTime& b) { return a.year == b.year && a.month == b.month; }
int DayNumber(const DateTime& d) { return (d.year * 13 + d.month) * 32 + d.day; }

DateTime DateOf(int year, int month, int day) {
    DateTime d;
    d.year = year;
    d.month = month;
    d.day = day;
    d.weekday = DayOfWeek(year, month, day);
    return d;
}

// A single rule under the weekday names or a week: ─ with a crossing at every boundary.
// Below the fifth week only the first two boundaries go on down.
Text WeekRule(int week) {
    Text rule;
    for (int c = 0; c < 7; ++c) {
        rule += Repeat(H, CellWidth);
        if (c < 6) rule += Ch(week == 5 && c >= 2 ? 0xC1 : 0xC5);
    }
    return rule + Ch(week == 0 ? 0xBF : week == 5 ? 0xD9 : 0xB4);
}

Text TrimRight(Text text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    text.resize(n);
    return text;
}

// Takes the alarm times of a day's appointments out of the queue, or puts them in.
void RemoveDayAlarms(const AppointmentDay& day) {
    for (int s = 0; s < AppointmentSlots; ++s)
        if (!day.Slots[s].Line.empty()) RemoveAlarmTime(static_cast<std::int32_t>(day.SlotTime(s)));
}
void AddDayAlarms(const AppointmentDay& day) {
    for (int s = 0; s < AppointmentSlots; ++s)
        if (!day.Slots[s].Line.empty()) AddAlarmTime(static_cast<std::int32_t>(day.SlotTime(s)));
}

// Clears days first to last of a month, their alarm times taken out first.
void ClearDaysOf(AppointmentStore& store, int year, int month, int first, int last) {
    for (int d = first; d <= last; ++d) {
        if (!store.HasAppointments(year, month, d)) continue;
        store.LoadDay(year, month, d);
        RemoveDayAlarms(store.Day());
    }
    store.LoadMonth(year, month);
    store.ClearDays(first, last);
}

}  // namespace

Text SlotLabel(int slot) {
    const int hour = SlotHour(slot);
    return NumberToText(hour > 12 ? hour - 12 : hour, 2) + (SlotMinute(slot) == 0 ? ":00" : ":30");
}

// --- The month view -----------------------------------------------------------------------

AppointmentCalendar::AppointmentCalendar() {
    store_.Load();
    cursor_ = store_.Today();
    window_ = OpenWindow(1, 1, WindowWidth, WindowHeight);
    if (window_) {
        window_->SetColor(0x07);
        window_->Fill(' ');
        window_->Border(DoubleFrame);
    }
    helpLine_ = OpenKeyHelpLine(Text("Move cursor to select Day ") + Ch(DV) + " PgUp/Dn = months " + Ch(DV) +
                                " Home=Today " + Ch(DV) + " <Esc> to end");
    if (!window_) return;
    DrawGrid();
    DrawMonth();
}

AppointmentCalendar::~AppointmentCalendar() {
    helpLine_.reset();
    window_.reset();
}

void AppointmentCalendar::DrawGrid() {
    Text top = Repeat(DH, WindowWidth - 2);
    for (int c = 1; c < 7; ++c) top.at(static_cast<std::size_t>(c * CellStep - 1)) = static_cast<char>(0xD1);
    window_->WriteAt(1, 2, top);
    Text names;
    for (const char* name : {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"})
        names += (names.empty() ? Text() : Ch(V)) + "   " + name + "    ";
    window_->WriteAt(1, 3, names);
    const Text blankCell = Repeat(' ', CellWidth) + Ch(V);
    for (int week = 0; week < 6; ++week) {
        const int row = FirstWeekRow + week * WeekStep;
        window_->WriteAt(1, row - 1, WeekRule(week));
        Text line;
        for (int c = 0; c < (week < 5 ? 7 : 2); ++c) line += blankCell;
        window_->WriteAt(1, row, week < 5 ? line : line + " F1 = Help   F4 = Purge");
        window_->WriteAt(1, row + 1, line);
    }
    window_->WriteAt(1, FirstWeekRow + 6 * WeekStep - 1, Repeat(H, CellWidth) + Ch(0xC1) + Repeat(H, CellWidth) + Ch(0xD9));
}

int AppointmentCalendar::FirstCell() const { return DayOfWeek(cursor_.year, cursor_.month, 1); }

int AppointmentCalendar::CellColumn(int day) const { return ((FirstCell() + day - 1) % 7) * CellStep + 1; }
int AppointmentCalendar::CellRow(int day) const { return ((FirstCell() + day - 1) / 7) * WeekStep + FirstWeekRow; }

void AppointmentCalendar::ClearCell(int cell) {
    const int x = (cell % 7) * CellStep + 1, y = (cell / 7) * WeekStep + FirstWeekRow;
    window_->WriteAt(x, y, Repeat(' ', CellWidth));
    window_->WriteAt(x, y + 1, Repeat(' ', CellWidth));
}

void AppointmentCalendar::DrawMonth() {
    HideCursor();
    window_->WriteAt(1, 1, PadLeft(LongMonthName(cursor_.month) + " " + NumberToText(cursor_.year), 14));
    const int first = FirstCell(), last = DaysInMonth(cursor_.month, cursor_.year);
    for (int cell = 0; cell <= LastCell; ++cell) {
        const int day = cell - first + 1;
        if (day >= 1 && day <= last) DrawCell(day);
        else ClearCell(cell);
    }
}

// Line 1: the day's number and a dot for each hour from 6 to 13; line 2 the hours from 14
// to 21. An hour with a text in its :00 or :30 slot shows ■, bright.
void AppointmentCalendar::DrawCell(int day) {
    const int x = CellColumn(day), y = CellRow(day);
    store_.LoadDay(cursor_.year, cursor_.month, day);
    const AppointmentDay& d = store_.Day();
    window_->WriteAt(x, y, NumberToText(day, 2) + Repeat(Dot, 8));
    window_->WriteAt(x, y + 1, Repeat(' ', 2) + Repeat(Dot, 8));
    for (int hour = 6; hour <= 21; ++hour) {
        const int slot = (hour - 6) * 2;
        if (d.Slots[slot].Line.empty() && d.Slots[slot + 1].Line.empty()) continue;
        const int line = hour < 14 ? 0 : 1, offset = hour < 14 ? hour - 6 : hour - 14;
        window_->WriteAtColor(x + 2 + offset, y + line, Ch(UsedHour), static_cast<std::uint8_t>(window_->Color | 0x08));
    }
    if (day == cursor_.day) DrawNumber(day);
}

// The cursor day's number with the colours turned around; every other day's plain.
void AppointmentCalendar::DrawNumber(int day) {
    const std::uint8_t plain = window_->Color;
    const std::uint8_t turned = static_cast<std::uint8_t>(((plain & 0x07) << 4) | ((plain >> 4) & 0x0F));
    window_->WriteAtColor(CellColumn(day), CellRow(day), NumberToText(day, 2), day == cursor_.day ? turned : plain);
    HideCursor();
}

void AppointmentCalendar::MoveCursor(const DateTime& to) {
    const DateTime from = cursor_;
    cursor_ = DateOf(to.year, to.month, to.day);
    if (!SameMonth(from, cursor_)) {
        DrawMonth();
    } else if (from.day != cursor_.day) {
        DrawNumber(from.day);
        DrawNumber(cursor_.day);
    }
}

// Forward at least one day, then on while the day reached has no appointment and lies in
// the next ten years; backwards while it has none and lies after 1980.
void AppointmentCalendar::JumpToAppointment(int direction) {
    const int today = store_.Today().year;
    DateTime d = cursor_;
    for (;;) {
        const DateTime before = d;
        StepDay(d, direction);
        if ((DayNumber(d) - DayNumber(before)) * direction <= 0) {   // at the calendar's limit
            d = before;
            break;
        }
        if (store_.HasAppointments(d.year, d.month, d.day)) break;
        if (direction > 0 ? d.year > today + 10 : d.year < FirstYear + 1) break;
    }
    MoveCursor(d);
}

// A click on a day moves the cursor there; on the cursor day it opens it.
void AppointmentCalendar::ClickAt(int col, int row, KeyText& key) {
    const int x = col - window_->Col + 1, y = row - window_->Row + 1;
    if (y < FirstWeekRow || x < 1 || (y - FirstWeekRow) % WeekStep == 2 || (x - 1) % CellStep >= CellWidth) return;
    const int cell = (x - 1) / CellStep + 7 * ((y - FirstWeekRow) / WeekStep);
    if (x > 7 * CellStep || cell > LastCell) return;
    const int day = cell - FirstCell() + 1;
    if (day < 1 || day > DaysInMonth(cursor_.month, cursor_.year)) return;
    if (day == cursor_.day) key = KeyEnter;
    else MoveCursor(DateOf(cursor_.year, cursor_.month, day));
}

bool AppointmentCalendar::HandleKey(const KeyText& pressed) {
    KeyText key = pressed;
    if (key == MouseKey) {
        if (RightClicks > 0) {
            RightClicks = 0;
            LeftClicks = 0;
            return false;
        }
        if (LeftClicks > 0) ClickAt(LeftReleaseCol, LeftReleaseRow, key);
        LeftClicks = 0;
    }
    DateTime moved = cursor_;
    if (key == KeyEsc) {
        return false;
    } else if (key == KeyEnter) {
        EditCursorDay();
    } else if (key == ExtendedKey(ScanF1 + 3)) {
        Purge();
    } else if (key == KeyF1) {
        ShowFieldHelp("Appoi1"_help);
    } else if (key == ExtendedKey(ScanCtrlRight)) {
        JumpToAppointment(1);
    } else if (key == ExtendedKey(ScanCtrlLeft)) {
        JumpToAppointment(-1);
    } else if (key == "A" || key == "a") {
        AddAppointmentAlarms(store_);
    } else if (MoveDateByKey(moved, key, store_.Today())) {
        MoveCursor(moved);
    }
    return true;
}

void AppointmentCalendar::Run() {
    if (!window_) return;
    LeftClicks = 0;
    RightClicks = 0;
    for (;;) {
        const bool waiting = KeyWaiting();
        if (!waiting && LeftClicks == 0 && RightClicks == 0) {
            IdleTurn(DialogIdle());
            continue;
        }
        if (!HandleKey(waiting ? ReadKey() : MouseKey)) break;
        // Keys typed ahead while the key was handled are thrown away; an Esc among the last
        // of them still closes the calendar.
        KeyText last;
        while (KeyWaiting()) last = ReadKey();
        if (last == KeyEsc) break;
    }
}

void AppointmentCalendar::EditCursorDay() {
    EditAppointmentDay(store_, cursor_.year, cursor_.month, cursor_.day);
    DrawCell(cursor_.day);
}

// --- The purge --------------------------------------------------------------------------------

void AppointmentCalendar::Purge() {
    DateStamp date = PackDateTime(cursor_);
    std::uint8_t which = 0, choice = 0;
    KeyText key;
    {
        Dialog dialog(40, 13);
        dialog.WriteAt(2, 1, "Appointment purge");
        dialog.WriteAt(2, 3, "Date:");
        dialog.Add(std::make_unique<DateField>(2, 4, date, PaletteAttr(PaletteListWindow), "Appoi3"_help));
        dialog.WriteAt(20, 4, DateTimeHint());
        dialog.WriteAt(20, 5, "F10 for calendar");
        dialog.Add(std::make_unique<ChoiceField>(2, 6, 1, which, 2, "This date only  Before this date", 16, "Appoi3"_help));
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    if (key != KeyEnter || choice != 0 || date == NoDate) return;
    const DateTime purge = UnpackDateTime(date);
    if (which == 0) {
        ClearDaysOf(store_, purge.year, purge.month, purge.day, purge.day);
        if (SameMonth(purge, cursor_)) DrawCell(purge.day);
    } else {
        PurgeBefore(purge);
    }
}

void AppointmentCalendar::PurgeBefore(const DateTime& date) {
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(32, 9);
        dialog.WriteAt(2, 1, "Appointment purge");
        dialog.WriteAt(2, 3, "Delete all before: ");
        dialog.WriteAt(2, 4, FormatDateTime(PackDateTime(date)));
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    if (key != KeyEnter || choice != 0) return;
    // Every month before the date's goes whole; of the date's month the days before it. A
    // month left empty loses its entry and the later ones move up, so its place is looked
    // at again.
    int place = 0;
    while (place < MonthTableSize && store_.Index().Months[place].Address != 0) {
        const MonthEntry entry = store_.Index().Months[place];
        const bool same = entry.Year == date.year && entry.Month == date.month;
        const bool earlier = entry.Year < date.year || (entry.Year == date.year && entry.Month < date.month);
        if (same || earlier) ClearDaysOf(store_, entry.Year, entry.Month, 1, same ? date.day - 1 : 31);
        const MonthEntry& now = store_.Index().Months[place];
        if (now.Address == entry.Address && now.Year == entry.Year && now.Month == entry.Month) ++place;
    }
    DrawMonth();
}

// --- The day editor ---------------------------------------------------------------------------

bool EditAppointmentDay(AppointmentStore& store, int year, int month, int day) {
    store.LoadDay(year, month, day);
    RemoveDayAlarms(store.Day());
    std::array<Text, AppointmentSlots> texts;
    for (int s = 0; s < AppointmentSlots; ++s) texts[s] = store.Day().Slots[s].Line;
    const auto before = texts;
    {
        Dialog dialog(76, 23);
        dialog.WriteAt(1, 1, PadLeft(LongDate(PackDateTime(DateOf(year, month, day))), 73));
        for (int s = 0; s < AppointmentSlots; ++s) {
            const int x = s < 16 ? 1 : 38, y = 2 + s % 16;
            dialog.WriteAt(x, y, SlotLabel(s));
            dialog.Add(std::make_unique<TextField>(x + 6, y, texts[s], SlotTextEntered, "Appoi2"_help));
        }
        dialog.WriteAt(6, 2, "a");
        dialog.WriteAt(6, 2 + 12, "p");
        std::uint8_t choice = 0;
        dialog.AddOkCancel(choice);
        if (dialog.RunToAnswer())
            for (Text& t : texts) t = TrimRight(t);
    }
    const bool changed = texts != before;
    if (changed) {
        for (int s = 0; s < AppointmentSlots; ++s) store.Day().Slots[s].Line = texts[s];
        store.StoreDay();
    }
    AddDayAlarms(store.Day());
    return changed;
}

void RunAppointmentCalendar() {
    {
        AppointmentCalendar calendar;
        calendar.Run();
    }
    FlushDataFile();
}

}  // namespace quirls
