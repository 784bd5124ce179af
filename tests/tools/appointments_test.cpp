// The appointment calendar on the headless screen: the month view against a golden screen,
// the jumps to days with appointments, the day editor, the purge, typed-ahead keys, clicks,
// and the monthly calendar.
#include "tools/appointments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "notes/alarmqueue.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "tests/tools/appointments_fixture.h"
#include "tests/notes/layoutcheck.h"
#include "tools/monthcalendar.h"
#include "tui/datepicker.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

using testing::At;
using testing::Slot;

const KeyText F4 = ExtendedKey(ScanF1 + 3);
const KeyText CtrlRight = ExtendedKey(ScanCtrlRight);
const KeyText CtrlLeft = ExtendedKey(ScanCtrlLeft);

// The idle procedure of the boxes: runs the next step queued by a test while a box waits
// for input (and reads the screen there), else lets the wait run out of input.
std::vector<std::function<void()>>& IdleSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}
void RunIdleStep() {
    if (IdleSteps().empty()) return;
    auto step = IdleSteps().front();
    IdleSteps().erase(IdleSteps().begin());
    step();
}

class CalendarTest : public testing::AppointmentFileTest {
protected:
    void SetUp() override {
        StartHeadless();
        AppointmentFileTest::SetUp();
        IdleSteps().clear();
        SetDialogIdle(RunIdleStep);
        SetDatePickerIdle(RunIdleStep);
    }
    void TearDown() override {
        SetDialogIdle(nullptr);
        SetDatePickerIdle(nullptr);
        AppointmentFileTest::TearDown();
    }

    void Put(int year, int month, int day, int slot, const char* text) {
        AppointmentStore store;
        store.Load();
        store.LoadDay(year, month, day);
        store.Day().Slots[slot].Line = text;
        ASSERT_TRUE(store.StoreDay());
    }
    static std::vector<int> DaysWithAppointments(int year, int month) {
        AppointmentStore store;
        store.Load();
        std::vector<int> days;
        for (int d = 1; d <= 31; ++d)
            if (store.HasAppointments(year, month, d)) days.push_back(d);
        return days;
    }
    static Text SlotText(int year, int month, int day, int slot) {
        AppointmentStore store;
        store.Load();
        store.LoadDay(year, month, day);
        return store.Day().Slots[slot].Line;
    }
    static void Key(AppointmentCalendar& calendar, const KeyText& key) { EXPECT_TRUE(calendar.HandleKey(key)); }
    static std::uint32_t CursorStamp(const AppointmentCalendar& c) { return At(c.Cursor().year, c.Cursor().month, c.Cursor().day); }
};

// The screen's cells from (col, row) on, in UTF-8.
std::string Cells(int col, int row, int n) {
    return ToUtf8(ScreenRowText(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(n)));
}

// Attributes as one letter a cell: . 07h, # 0Fh, R 70h, ? anything else.
std::string AttrLetters(int row) {
    std::string letters;
    for (unsigned char a : ScreenRowAttrs(row)) letters += a == 0x07 ? '.' : a == 0x0F ? '#' : a == 0x70 ? 'R' : '?';
    return letters;
}

TEST_F(CalendarTest, MonthViewMatchesTheGoldenScreen) {
    Put(1992, 6, 1, Slot(6, 0), "early");
    Put(1992, 6, 3, Slot(10, 30), "only the half hour");
    Put(1992, 6, 15, Slot(9, 0), "dentist");
    Put(1992, 6, 15, Slot(14, 30), "meeting");
    Put(1992, 6, 30, Slot(21, 30), "late");
    Put(1992, 6, 30, Slot(13, 0), "lunch");
    AppointmentCalendar calendar;
    std::ostringstream shown;
    for (int row = 1; row <= 25; ++row) shown << ToUtf8(ScreenRowText(row)) << "\n";
    shown << "--\n";
    for (int row = 1; row <= 25; ++row) shown << AttrLetters(row) << "\n";

    const std::vector<std::uint8_t> file =
        testing::ReadAll(std::string(std::getenv("QUIRLS_SOURCE_DIR")) + "/tests/tools/golden/calendar-1992-06.txt");
    const std::string golden(file.begin(), file.end());
    // On a difference the screen shown is left in the test's folder, to compare.
    if (golden != shown.str()) std::ofstream("calendar-1992-06.actual.txt") << shown.str();
    ASSERT_FALSE(golden.empty());
    std::istringstream want(golden), got(shown.str());
    std::string w, g;
    for (int line = 1; std::getline(want, w); ++line) {
        ASSERT_TRUE(std::getline(got, g));
        EXPECT_EQ(g, w) << "line " << line << (line > 26 ? " (attributes)" : "");
    }
}

TEST_F(CalendarTest, CtrlRightAndLeftStopOnDaysWithAppointmentsOrAtTheirLimits) {
    {
        AppointmentCalendar empty;
        Key(empty, CtrlRight);
        EXPECT_EQ(CursorStamp(empty), At(2003, 1, 1));   // today's year + 11
        Key(empty, KeyHome);
        Key(empty, CtrlLeft);
        EXPECT_EQ(CursorStamp(empty), At(1980, 12, 31));
        EXPECT_EQ(Cells(2, 2, 14), " December 1980");
    }
    Put(1992, 6, 3, 0, "x");
    Put(1992, 6, 30, 31, "x");
    Put(1995, 1, 1, 5, "x");
    AppointmentCalendar calendar;
    struct Step {
        KeyText key;
        std::uint32_t expected;
    } steps[] = {
        {CtrlRight, At(1992, 6, 30)}, {CtrlRight, At(1995, 1, 1)}, {CtrlRight, At(2003, 1, 1)},
        {CtrlLeft, At(1995, 1, 1)},   {CtrlLeft, At(1992, 6, 30)}, {CtrlLeft, At(1992, 6, 3)},
        {CtrlLeft, At(1980, 12, 31)},
    };
    for (const Step& s : steps) {
        Key(calendar, s.key);
        EXPECT_EQ(CursorStamp(calendar), s.expected);
    }
}

TEST_F(CalendarTest, DayEditorStoresWhatIsTypedAndEscChangesNothing) {
    AppointmentCalendar calendar;
    Key(calendar, KeyRight);   // 16 June, all of it ahead
    // Into the 6:00 slot, six fields on to 9:00, then OK.
    QueueKeys("run  ");
    for (int i = 0; i < 6; ++i) QueueKey(KeyTab);
    QueueKeys("dentist");
    QueueKey(KeyEnter);
    IdleSteps().push_back([] {
        // The box as it waits on its buttons: its frame at column 2, row 2.
        EXPECT_EQ(Cells(54, 3, 22), "June 16, 1992, Tuesday");
        EXPECT_EQ(Cells(3, 4, 12), " 6:00arun   ");
        EXPECT_EQ(Cells(3, 10, 12), " 9:00 dentis");
        EXPECT_EQ(Cells(3, 16, 6), "12:00p");
        EXPECT_EQ(Cells(40, 4, 5), " 2:00");
        EXPECT_EQ(Cells(40, 19, 5), " 9:30");
        QueueKey(KeyEnter);
    });
    Key(calendar, KeyEnter);
    EXPECT_EQ(ToUtf8(SlotText(1992, 6, 16, 0)), "run");   // trailing blanks cut
    EXPECT_EQ(ToUtf8(SlotText(1992, 6, 16, Slot(9, 0))), "dentist");
    // The cell shows the two hours.
    const int x = calendar.CellColumn(16) + 1, y = calendar.CellRow(16) + 1;
    EXPECT_EQ(Cells(x, y, 10), "16■··■····");
    EXPECT_EQ(GetCell(x + 2, y).attr, 0x0F);
    ASSERT_EQ(TheAlarmQueue().QueueCount, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(TheAlarmQueue().QueueTimes[1]), At(1992, 6, 16, 9, 0));

    // Typed over and left with Esc: the file stays as it was, the alarms are put back.
    const std::vector<std::uint8_t> before = Bytes();
    QueueKeys("zzz");
    QueueKey(KeyEsc);
    Key(calendar, KeyEnter);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(ToUtf8(SlotText(1992, 6, 16, 0)), "run");
    ASSERT_EQ(TheAlarmQueue().QueueCount, 2);
    EXPECT_EQ(TheAlarmQueue().ExtraCount[0], 0);
    EXPECT_EQ(TheAlarmQueue().ExtraCount[1], 0);

    // Emptied and OK: the day loses its record, its alarms stay out.
    for (int i = 0; i < 8; ++i) QueueKey(KeyDel);
    for (int i = 0; i < 6; ++i) QueueKey(KeyTab);
    for (int i = 0; i < 8; ++i) QueueKey(KeyDel);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key(calendar, KeyEnter);
    EXPECT_TRUE(DaysWithAppointments(1992, 6).empty());
    EXPECT_EQ(TheAlarmQueue().QueueCount, 0);
    EXPECT_EQ(Cells(x, y, 10), "16········");
}

TEST_F(CalendarTest, PurgeOneDateOrEverythingBeforeADate) {
    Put(1992, 5, 20, 0, "may");
    Put(1992, 6, 1, 0, "first of june");
    Put(1992, 6, 10, 0, "june 10");
    Put(1992, 6, 15, 30, "tonight");
    Put(1992, 7, 1, 0, "july");
    AppointmentStore feed;
    feed.Load();
    AddAppointmentAlarms(feed);   // tonight and July
    ASSERT_EQ(TheAlarmQueue().QueueCount, 2);
    AppointmentCalendar calendar;
    auto purge = [&](bool before) {
        QueueKey(KeyDown);   // from the date, preset to the cursor day, to the choices
        if (before) QueueKeys(" ");
        QueueKey(KeyEnter);
        QueueKey(KeyEnter);
        if (before) QueueKey(KeyEnter);   // the second box's OK
        Key(calendar, F4);
    };
    // Before the 1st of June: only May goes.
    Key(calendar, KeyPgUp);
    Key(calendar, KeyPgDn);
    for (int i = 0; i < 14; ++i) Key(calendar, KeyLeft);
    ASSERT_EQ(CursorStamp(calendar), At(1992, 6, 1));
    purge(true);
    EXPECT_TRUE(DaysWithAppointments(1992, 5).empty());
    EXPECT_EQ(DaysWithAppointments(1992, 6), (std::vector<int>{1, 10, 15}));
    EXPECT_EQ(DaysWithAppointments(1992, 7), std::vector<int>{1});
    EXPECT_EQ(calendar.Store().Index().UsedEntries(), 2);

    // This date only: the 15th, whose alarm goes with it.
    for (int i = 0; i < 14; ++i) Key(calendar, KeyRight);
    purge(false);
    EXPECT_EQ(DaysWithAppointments(1992, 6), (std::vector<int>{1, 10}));
    ASSERT_EQ(TheAlarmQueue().QueueCount, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(TheAlarmQueue().QueueTimes[0]), At(1992, 7, 1, 6, 0));

    // Before the 2nd of July: June goes whole, July's 1st with it.
    Key(calendar, KeyPgDn);
    for (int i = 0; i < 13; ++i) Key(calendar, KeyLeft);
    ASSERT_EQ(CursorStamp(calendar), At(1992, 7, 2));
    purge(true);
    EXPECT_EQ(calendar.Store().Index().UsedEntries(), 0);
    EXPECT_EQ(TheAlarmQueue().QueueCount, 0);
    testing::LayoutReport report = testing::CheckLayout(Bytes());
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();

    // Cancel in the first box: nothing happens.
    Put(1992, 6, 1, 0, "again");
    QueueKey(KeyEsc);
    Key(calendar, F4);
    EXPECT_EQ(DaysWithAppointments(1992, 6), std::vector<int>{1});
}

TEST_F(CalendarTest, KeysTypedAheadAreDroppedAndAnEscAmongThemCloses) {
    AppointmentCalendar calendar;
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyRight);
    QueueKey(KeyEsc);
    calendar.Run();   // ends with the Esc typed ahead
    EXPECT_EQ(CursorStamp(calendar), At(1992, 6, 16));

    // A click on a day moves the cursor there; on the cursor day it opens the day.
    const int x = calendar.CellColumn(20) + 1 + 3, y = calendar.CellRow(20) + 1 + 1;
    QueueMouseClick(x, y);
    IdleSteps().push_back([] { QueueKey(KeyEsc); });
    calendar.Run();
    EXPECT_EQ(CursorStamp(calendar), At(1992, 6, 20));
    QueueMouseClick(x, y);
    IdleSteps().push_back([] {
        EXPECT_NE(ScreenRowUtf8(3).find("June 20, 1992, Saturday"), std::string::npos) << ScreenRowUtf8(3);
        QueueKey(KeyEsc);
    });
    IdleSteps().push_back([] { QueueMouseClick(5, 5, true); });   // a right click closes
    calendar.Run();
    EXPECT_TRUE(IdleSteps().empty());
}

TEST_F(CalendarTest, MonthlyCalendarShowsThePickerAtRowFiveColumn32) {
    const std::string under = ScreenRowUtf8(5);
    IdleSteps().push_back([] {
        EXPECT_EQ(GetCell(32, 5).ch, 0xC9);
        EXPECT_EQ(GetCell(67, 5).ch, 0xBB);
        EXPECT_NE(ScreenRowUtf8(6).find("June"), std::string::npos);
        QueueKey(KeyRight);
        QueueKey(KeyEnter);   // a day chosen is not used
    });
    RunMonthlyCalendar();
    EXPECT_EQ(ScreenRowUtf8(5), under);
}

}  // namespace
}  // namespace quirls
