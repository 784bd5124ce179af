// The calendar date picker: the grid, the month drawing, and the key and mouse moves.
//
// Invariants: `current` is always a valid date of the years 1980-2079 and `shown` holds the
// month drawn, which is the month of `current` after every handled key. Inner positions are
// 1-based inside the frame: the title on row 1, weekday names on row 3, week rows from 5 in
// steps of two, the Next and Prev boxes on rows 15 to 17.
#include "tui/datepicker.h"

#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/dialog.h"

namespace quirls {

namespace {

// Run hands this to IdleTurn on each pass that finds no key or click waiting; while it is null,
// IdleTurn calls nothing.
void (*pickerIdle)() = nullptr;

constexpr int PickerWidth = 36, PickerHeight = 19;
// Inner positions, both ends included, that must agree with the box text in DrawGrid: on row 15
// two week cells (10 columns) and 7 blanks come first, so Next fills columns 18 to 25, column 26
// is the gap and Prev fills 27 to 34.
constexpr int NextLeft = 18, NextRight = 25, PrevLeft = 27, PrevRight = 34, BoxTop = 15, BoxBottom = 17;

Text Repeat(unsigned char c, int n) { return Text(static_cast<std::size_t>(n), static_cast<char>(c)); }
Text Ch(unsigned char c) { return Text(1, static_cast<char>(c)); }

const unsigned char H = 0xC4, V = 0xB3, DH = 0xCD, DV = 0xBA;

DateTime DateOnly(DateTime d) {
    d.hour = d.minute = d.second = d.hundredths = 0;
    return d;
}

bool SameMonth(const DateTime& a, const DateTime& b) { return a.year == b.year && a.month == b.month; }

int ClampYear(int year) { return year < FirstYear ? FirstYear : year > LastYear ? LastYear : year; }

// Brings the day back into a shorter month after the month or year has changed: 31 January moved
// to February 1992 becomes the 29th. Smaller days stay as they are.
void LowerDay(DateTime& d) {
    int last = DaysInMonth(d.month, d.year);
    if (d.day > last) d.day = last;
}

// At the upper limit the month still turns over while the year stays, so the day after 31 December
// 2079 is 1 January 2079.
void NextDay(DateTime& d) {
    if (d.day < DaysInMonth(d.month, d.year)) {
        ++d.day;
    } else if (d.month < 12) {
        ++d.month;
        d.day = 1;
    } else {
        d.year = ClampYear(d.year + 1);
        d.month = 1;
        d.day = 1;
    }
}

// The mirror of NextDay: the day before 1 January 1980 is 31 December 1980, because ClampYear
// holds the year.
void PreviousDay(DateTime& d) {
    if (d.day > 1) {
        --d.day;
    } else if (d.month > 1) {
        --d.month;
        // The month has already been lowered here, so this is the length of the month being
        // entered.
        d.day = DaysInMonth(d.month, d.year);
    } else {
        d.year = ClampYear(d.year - 1);
        d.month = 12;
        d.day = 31;
    }
}

// Carries over at most one year, so `step` must be -1 or 1.
void MonthStep(DateTime& d, int step) {
    d.month += step;
    if (d.month > 12) {
        d.month = 1;
        d.year = ClampYear(d.year + 1);
    } else if (d.month < 1) {
        d.month = 12;
        d.year = ClampYear(d.year - 1);
    }
    // Must come last, since the length of February depends on the year settled above.
    LowerDay(d);
}

// Orders by year, month and day and ignores the time fields; the result is -1, 0 or 1.
int Compare(const DateTime& a, const DateTime& b) {
    if (a.year != b.year) return a.year < b.year ? -1 : 1;
    if (a.month != b.month) return a.month < b.month ? -1 : 1;
    if (a.day != b.day) return a.day < b.day ? -1 : 1;
    return 0;
}

}  // namespace

void SetDatePickerIdle(void (*idle)()) { pickerIdle = idle; }

// Any direction that is not positive, 0 included, steps backwards.
void StepDay(DateTime& date, int direction) {
    if (direction > 0) NextDay(date);
    else PreviousDay(date);
}

bool MoveDateByKey(DateTime& date, const KeyText& key, const DateTime& today) {
    if (key == KeyLeft) {
        PreviousDay(date);
    } else if (key == KeyRight) {
        NextDay(date);
    } else if (key == KeyUp) {
        // A week is seven single steps, so month ends and the year limits need no rules of their
        // own: Up from 2 January 1980 passes 1 January and ends on 26 December 1980.
        for (int i = 0; i < 7; ++i) PreviousDay(date);
    } else if (key == KeyDown) {
        for (int i = 0; i < 7; ++i) NextDay(date);
    } else if (key == KeyPgUp) {
        MonthStep(date, -1);
    } else if (key == KeyPgDn) {
        MonthStep(date, 1);
    } else if (key == KeyCtrlPgUp || key == KeyCtrlPgDn) {
        date.year = ClampYear(date.year + (key == KeyCtrlPgUp ? -1 : 1));
        // Matters for 29 February, which becomes the 28th when the new year is not a leap year.
        LowerDay(date);
    } else if (key == KeyHome) {
        date = today;
    } else {
        return false;
    }
    return true;
}

DatePicker::DatePicker(int top, int left, DateStamp date, std::uint8_t attr)
    : Window(top, left, PickerWidth, PickerHeight) {
    SetColor(attr);
    Fill(' ');
    Border(DoubleFrame);
    helpLine_ = OpenKeyHelpLine(Text("Move cursor to select day ") + Ch(DV) + " PgUp/Dn = months " + Ch(DV) +
                                " Home=today " + Ch(DV) + " <Esc> to end");
    // The grid goes first because SetDate writes the title and the day numbers into it.
    DrawGrid();
    SetDate(date);
}

DatePicker::~DatePicker() { helpLine_.reset(); }

// Draws the fixed parts once; DrawMonth later rewrites just the title and the cells. A row is
// seven cells of 4 columns with 6 dividers, 34 in all, which is the inner width of the 36-column
// frame.
void DatePicker::DrawGrid() {
    // One cell with the divider on its right, 5 columns wide like ColWidth.
    const Text weekRow = Repeat(' ', 4) + Ch(V);
    const Text blank4 = Repeat(' ', 4), line4 = Repeat(H, 4);
    WriteAt(1, 2, Repeat(DH, 34));
    WriteAt(1, 3, "Sun  Mon  Tue  Wen  Thu  Fri  Sat");
    Text row4 = line4, between = line4;
    for (int i = 0; i < 6; ++i) {
        row4 += Ch(0xC2) + line4;
        between += Ch(0xC5) + line4;
    }
    WriteAt(1, 4, row4);
    Text weeks;
    for (int i = 0; i < 6; ++i) weeks += weekRow;
    for (int row : {5, 7, 9, 11, 13}) WriteAt(1, row, weeks);
    for (int row : {6, 8, 10, 12}) WriteAt(1, row, between);
    const Text boxTop = Ch(0xC9) + Repeat(DH, 6) + Ch(0xBB), boxBottom = Ch(0xC8) + Repeat(DH, 6) + Ch(0xBC);
    // The sixth week needs two cells at most: a 31-day month that starts on Saturday ends in cell
    // 6 + 31 - 1 = 36, the second cell of that row. The rest of the row is free for the boxes.
    WriteAt(1, 15, weekRow + weekRow + Repeat(' ', 7) + boxTop + " " + boxTop);
    // The first two dividers run on into the sixth week; the other four end on this row.
    Text row14 = line4 + Ch(0xC5) + line4 + Ch(0xC5) + line4;
    for (int i = 0; i < 4; ++i) row14 += Ch(0xC1) + line4;
    WriteAt(1, 14, row14);
    WriteAt(1, 16, line4 + Ch(0xC1) + line4 + Ch(0xD9) + " Month " + Ch(DV) + " Next " + Ch(DV) + " " + Ch(DV) +
                       " Prev " + Ch(DV));
    WriteAt(1, 17, Repeat(' ', 17) + boxBottom + " " + boxBottom);
}

void DatePicker::SetDate(DateStamp date) {
    DateTime d = UnpackDateTime(date);
    // A stamp can hold years past LastYear, so those are replaced by today as well as days that do
    // not exist.
    if (date == NoDate || !IsValidDate(d.month, d.day, d.year)) d = UnpackDateTime(Now());
    initial_ = DateOnly(d);
    current_ = shown_ = initial_;
    // Has to be set before DrawMonth, which compares the month with today_ to decide on the
    // highlight.
    today_ = DateOnly(UnpackDateTime(Now()));
    DrawMonth(initial_);
}

// Cells count from 0 at the top left, seven to a week, and run up to 36. 15 June 1992: the 1st is
// a Monday (1), so the cell is 1 + 15 - 1 = 15, which is week 2, column 1, drawn from inner column
// 6 on row 9.
int DatePicker::CellOf(const DateTime& date) const { return DayOfWeek(date.year, date.month, 1) + date.day - 1; }

// Gives the cell's first column, where the ">" marker goes; the digits start one column further
// right. The month comes from shown_, not from the argument.
int DatePicker::CellColumn(int day) const {
    DateTime d = shown_;
    d.day = day;
    return (CellOf(d) % 7) * ColWidth + 1;
}

int DatePicker::CellRow(int day) const {
    DateTime d = shown_;
    d.day = day;
    return (CellOf(d) / 7) * RowHeight + 5;
}

void DatePicker::DrawTitle(const DateTime& date) {
    // Padded to the length of "September", the longest name, so that a shorter name wipes out the
    // one before it.
    WriteAt(1, 1, PadRight(LongMonthName(date.month), 9));
    WriteAt(30, 1, NumberToText(date.year));
}

void DatePicker::ClearCell(int cell) {
    WriteAt((cell % 7) * ColWidth + 1, (cell / 7) * RowHeight + 5, "    ");
}

void DatePicker::DrawDay(const DateTime& date, int day) {
    DateTime d = date;
    d.day = day;
    int cell = CellOf(d);
    WriteAt((cell % 7) * ColWidth + 2, (cell / 7) * RowHeight + 5, NumberToText(day, 2));
}

void DatePicker::DrawToday() {
    // Swaps text and background colour. The bright bit of the text colour is dropped, as it would
    // land in the top bit of the attribute: 1Eh becomes 61h.
    std::uint8_t turned = static_cast<std::uint8_t>(((Color & 0x07) << 4) | ((Color >> 4) & 0x0F));
    int cell = CellOf(today_);
    WriteAtColor((cell % 7) * ColWidth + 2, (cell / 7) * RowHeight + 5, NumberToText(today_.day, 2), turned);
}

// Leaves shown_ to the caller. It rewrites the two digits of a day but not the marker columns
// beside them, so the cursor must be erased before a new month is drawn.
void DatePicker::DrawMonth(const DateTime& date) {
    HideCursor();
    DrawTitle(date);
    // Day 1 falls in cell 6 at the latest, so only cells 0 to 5 can be left over in front of it.
    for (int cell = 0; cell <= 5; ++cell) ClearCell(cell);
    int last = DaysInMonth(date.month, date.year);
    for (int day = 1; day <= last; ++day) DrawDay(date, day);
    DateTime lastDay = date;
    lastDay.day = last;
    for (int cell = CellOf(lastDay) + 1; cell <= 36; ++cell) ClearCell(cell);
    // Comes after the day loop, which would otherwise overwrite the highlight with the plain
    // colour.
    if (SameMonth(date, today_)) DrawToday();
}

void DatePicker::DrawCursor(const DateTime& date) {
    int cell = CellOf(date);
    int col = (cell % 7) * ColWidth + 1, row = (cell / 7) * RowHeight + 5;
    WriteAt(col, row, ">");
    WriteAt(col + 3, row, "<");
    // The screen cursor sits on the first digit, between the two markers.
    GotoXY(col + 1, row);
}

void DatePicker::EraseCursor(const DateTime& date) {
    int cell = CellOf(date);
    int col = (cell % 7) * ColWidth + 1, row = (cell / 7) * RowHeight + 5;
    WriteAt(col, row, " ");
    WriteAt(col + 3, row, " ");
}

void DatePicker::ShowCursor(const DateTime& date) {
    DrawCursor(date);
    RestoreCursor();
}

// Leaves the loop once HandleKey or the key itself has made `key` Enter or Esc. HandleKey takes it
// by reference for that reason: a click on the selected day turns into Enter and a right click
// into Esc.
DateStamp DatePicker::Run() {
    anchor_ = initial_;
    if (SameMonth(anchor_, today_)) DrawToday();
    ShowCursor(anchor_);
    current_ = anchor_;
    shown_ = current_;
    // Clicks made before the picker started must not choose a day in it.
    LeftClicks = 0;
    RightClicks = 0;
    KeyText key;
    while (key != KeyEsc && key != KeyEnter) {
        bool waiting = KeyWaiting();
        if (waiting || LeftClicks > 0 || RightClicks > 0) {
            // A waiting key goes first, but HandleKey looks at the click counts itself, so a click
            // pending beside the key is dealt with in the same call.
            key = waiting ? ReadKey() : MouseKey;
            HandleKey(key);
            // Keys typed ahead while the month was drawn are dropped, but a dropped Enter or
            // Esc still ends the picker (the first of them counts), wherever it stood.
            while (KeyWaiting()) {
                KeyText dropped = ReadKey();
                if (key != KeyEsc && key != KeyEnter) key = dropped;
            }
        } else {
            IdleTurn(pickerIdle);
        }
    }
    EraseCursor(current_);
    if (key == KeyEsc) return NoDate;
    return PackDateTime(DateOnly(current_));
}

// Turns a release on one of the boxes into the matching page key, and MoveDateByKey then does the
// move. It must run before HandleKey clears LeftClicks.
void DatePicker::HandleMouse(KeyText& key) {
    if (LeftClicks == 0) return;
    int x = LeftReleaseCol - Col + 1, y = LeftReleaseRow - Row + 1;
    if (y < BoxTop || y > BoxBottom) return;
    if (x >= NextLeft && x <= NextRight) key = KeyPgDn;
    else if (x >= PrevLeft && x <= PrevRight) key = KeyPgUp;
}

void DatePicker::HandleKey(KeyText& key) {
    if (LeftClicks > 0) {
        int x = LeftReleaseCol - Col + 1, y = LeftReleaseRow - Row + 1;
        // Rows 15 to 17 count as grid only over the two cells of the sixth week, which keeps the
        // grid clear of the Next and Prev boxes.
        bool onGrid = (x >= 1 && x <= 34 && y >= 5 && y <= 14) || (x >= 1 && x <= 9 && y >= 15 && y <= 17);
        if (onGrid) {
            // The line below a week and the divider right of a cell belong to that cell. In June
            // 1992 a click at x = 7, y = 9 or 10 gives week 2, column 1, cell 15, and so day 15.
            int week = (y - 1 - 4) / RowHeight, column = (x - 1) / ColWidth;
            int cell = column + 7 * week;
            DateTime target = current_;
            // The reverse of CellOf. Blank cells before the 1st give 0 or less and are raised to
            // 1; those past the end are lowered to the last day.
            int day = cell - DayOfWeek(current_.year, current_.month, 1) + 1;
            if (day < 1) day = 1;
            if (day > 37) day = 37;
            target.day = day;
            LowerDay(target);
            // A click on the day already selected chooses it, so a first click moves and a second
            // one ends Run.
            if (target.day == current_.day) {
                key = KeyEnter;
            } else {
                EraseCursor(current_);
                while (Compare(current_, target) < 0) NextDay(current_);
                while (Compare(current_, target) > 0) PreviousDay(current_);
            }
        }
    }
    if (RightClicks > 0) {
        RightClicks = 0;
        key = KeyEsc;
    }
    HandleMouse(key);
    LeftClicks = 0;

    // The markers have to go while current_ still names their cell and before DrawMonth can change
    // the layout.
    EraseCursor(current_);
    // Enter, Esc and MouseKey match no move and leave the date alone, so the result is not needed.
    MoveDateByKey(current_, key, today_);
    if (!SameMonth(current_, shown_)) {
        DrawMonth(current_);
        shown_ = current_;
    }
    ShowCursor(current_);
}

}  // namespace quirls
