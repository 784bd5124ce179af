// The appointment calendar in quirls under tmux, as a new user meets it: opened from the
// Tools menu, two appointments typed into today, months paged, reopened; an appointment
// ringing at its time; and the data file after the program is killed between two days.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "tests/datafile/fixture.h"
#include "tests/notes/layoutcheck.h"
#include "tests/screenlib/screentest.h"
#include "tools/appointmentstore.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

std::string Quirls() { return screentest::BuildPath("shell/quirls"); }

// A data directory of the test's own, short so that every path fits the program's boxes.
struct DataDir {
    DataDir() : path(std::filesystem::temp_directory_path() / ("qap" + std::to_string(std::random_device{}() % 1000000))) {
        std::filesystem::create_directories(path / "quirls");
    }
    ~DataDir() { std::filesystem::remove_all(path); }
    std::string File() const { return (path / "quirls" / "QUIRLS.DAT").string(); }
    std::filesystem::path path;
};

// quirls in tmux on the test's data directory, in the time zone given (or the machine's).
std::unique_ptr<TmuxSession> StartQuirls(const DataDir& dir, const std::string& args = "", const std::string& zone = "") {
    screentest::SessionOptions options;
    options.env = {{"XDG_DATA_HOME", dir.path.string()}};
    if (!zone.empty()) options.env.push_back({"TZ", zone});
    return std::make_unique<TmuxSession>(Quirls() + args, options);
}

// The screen cell (1-based column and row) of line 1 of a day's cell in the month view.
std::pair<int, int> CellOf(const DateTime& date) {
    const int cell = DayOfWeek(date.year, date.month, 1) + date.day - 1;
    return {2 + (cell % 7) * 11, 6 + (cell / 7) * 3};
}

std::string CellText(TmuxSession& s, int col, int row, int n) {
    const auto cells = s.Cells();
    std::string text;
    for (int c = col; c < col + n; ++c) text += cells[row - 1][c - 1];
    return text;
}

std::string MonthTitle(const DateTime& d) {
    return ToUtf8(PadLeft(LongMonthName(d.month) + " " + NumberToText(d.year), 14));
}

void OpenCalendar(TmuxSession& s) {
    s.SendKeys("M-t");
    ASSERT_TRUE(s.WaitForText("Appointment Calendar")) << s.Text();
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Move cursor to select Day")) << s.Text();
}

// Opens the cursor day, types `text` into the slot `tabs` fields below 6:00 and, with
// `ok`, closes the box with OK and waits for the cell to show the hour.
void TypeAppointment(TmuxSession& s, int tabs, const std::string& text) {
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText(" 6:00a")) << s.Text();
    for (int i = 0; i < tabs; ++i) s.SendKeys("Tab");
    s.SendText(text);
    ASSERT_TRUE(s.WaitForText(text)) << s.Text();
}
void PressOk(TmuxSession& s) {
    s.SendKeys("Enter");   // to the buttons
    s.SendKeys("Enter");   // OK
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find(" 6:00a") == std::string::npos; })) << s.Text();
}

testing::LayoutReport CheckFile(const std::string& file) {
    return testing::CheckLayout(testing::ReadAll(file));
}

// The texts of a day's slots, read from the data file the program has left.
Text SlotText(const std::string& file, const DateTime& date, int slot) {
    EXPECT_EQ(OpenDataFile(file), 0);
    AppointmentStore store;
    store.Load();
    store.LoadDay(date.year, date.month, date.day);
    Text text = store.Day().Slots[slot].Line;
    AbandonDataFile();
    return text;
}

TEST(AppointmentScreen, NewUserTypesTwoAppointmentsIntoToday) {
    DataDir dir;
    auto session = StartQuirls(dir);
    TmuxSession& s = *session;
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    const DateTime today = CurrentDateTime();
    OpenCalendar(s);
    ASSERT_TRUE(s.WaitForTextAt(2, 2, MonthTitle(today))) << s.Text();

    TypeAppointment(s, 6, "Dentist");        // 9:00
    for (int i = 0; i < 11; ++i) s.SendKeys("Tab");
    s.SendText("Call the bank");             // 14:30
    ASSERT_TRUE(s.WaitForText("Call the bank")) << s.Text();
    PressOk(s);
    const auto [col, row] = CellOf(today);
    const std::string line1 = ToUtf8(NumberToText(today.day, 2)) + "···■····", line2 = "  ■·······";
    auto shown = [&, col = col, row = row] {
        return CellText(s, col, row, 10) == line1 && CellText(s, col, row + 1, 10) == line2;
    };
    ASSERT_TRUE(s.WaitUntil(shown)) << s.Text();

    s.SendKeys("NPage");
    DateTime next = today;
    next.month = today.month == 12 ? 1 : today.month + 1;
    next.year = today.month == 12 ? today.year + 1 : today.year;
    ASSERT_TRUE(s.WaitForTextAt(2, 2, MonthTitle(next))) << s.Text();
    s.SendKeys("PPage");
    ASSERT_TRUE(s.WaitForTextAt(2, 2, MonthTitle(today))) << s.Text();
    ASSERT_TRUE(s.WaitUntil(shown)) << s.Text();

    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Move cursor to select Day") == std::string::npos; })) << s.Text();
    OpenCalendar(s);
    ASSERT_TRUE(s.WaitUntil(shown)) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Move cursor to select Day") == std::string::npos; })) << s.Text();
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit()) << s.Text();

    testing::LayoutReport report = CheckFile(dir.File());
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.appointmentMonths, 1);
    EXPECT_EQ(report.appointmentDays, 1);
    EXPECT_EQ(ToUtf8(SlotText(dir.File(), today, 6)), "Dentist");
    EXPECT_EQ(ToUtf8(SlotText(dir.File(), today, 17)), "Call the bank");
}

// A time zone (TZ) in which the local time of day is now `seconds` after midnight, and the
// local date there.
std::pair<std::string, DateTime> ZoneAt(long seconds) {
    const std::time_t utc = std::time(nullptr);
    long delta = (seconds - static_cast<long>(utc % 86400) + 86400) % 86400;
    if (delta > 43200) delta -= 86400;
    const long a = delta < 0 ? -delta : delta;
    char zone[32];
    std::snprintf(zone, sizeof zone, "QRL%c%02ld:%02ld:%02ld", delta >= 0 ? '-' : '+', a / 3600, a / 60 % 60, a % 60);
    const std::time_t local = utc + delta;
    std::tm t{};
    gmtime_r(&local, &t);
    DateTime date;
    date.year = t.tm_year + 1900;
    date.month = t.tm_mon + 1;
    date.day = t.tm_mday;
    return {zone, date};
}

// A data file made by the test: `AlarmOnDue` set as asked, and an appointment in `slot`
// of `date` when `text` is given.
void MakeDataFile(const std::string& file, bool alarmOnDue, const DateTime& date = {}, int slot = 0,
                  const char* text = nullptr) {
    testing::InstallTestHandlers();
    CreateDataFile(file);
    ASSERT_EQ(OpenDataFile(file), 0);
    Settings.AlarmOnDue = alarmOnDue ? 1 : 0;
    if (text) {
        AppointmentStore store;
        store.Load();
        store.LoadDay(date.year, date.month, date.day);
        store.Day().Slots[slot].Line = text;
        ASSERT_TRUE(store.StoreDay());
    }
    CloseDataFile();
    testing::RemoveTestHandlers();
}

TEST(AppointmentScreen, ReminderRunShowsTheAppointmentOfTheHalfHour) {
    DataDir dir;
    const auto [zone, today] = ZoneAt(10 * 3600 + 15 * 60);   // 10:15
    MakeDataFile(dir.File(), false, today, 8, "Standup");    // the 10:00 slot
    auto session = StartQuirls(dir, " /R", zone);
    TmuxSession& s = *session;
    ASSERT_TRUE(s.WaitForText("Appointment: Standup")) << s.Text();
    EXPECT_FALSE(s.Exited());
}

TEST(AppointmentScreen, AppointmentAheadRingsAtItsTime) {
    // The program's local time is set, through TZ, to 20 seconds before 9:30, and
    // "Alarm on due reminder" is on in its data file.
    DataDir dir;
    MakeDataFile(dir.File(), true);
    const std::string zone = ZoneAt(9 * 3600 + 29 * 60 + 40).first;
    auto session = StartQuirls(dir, "", zone);
    TmuxSession& s = *session;
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    OpenCalendar(s);
    TypeAppointment(s, 7, "Meeting");   // 9:30
    PressOk(s);
    ASSERT_TRUE(s.WaitForText("Event due for ", 40000)) << s.Text();
    EXPECT_NE(s.Text().find("09:30"), std::string::npos) << s.Text();
}

TEST(AppointmentScreen, KilledBetweenTwoStoredDaysLeavesASoundFile) {
    DataDir dir;
    auto session = StartQuirls(dir);
    TmuxSession& s = *session;
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    const DateTime today = CurrentDateTime();
    OpenCalendar(s);
    TypeAppointment(s, 0, "first");
    PressOk(s);
    // The same day again, its records replaced by new ones.
    TypeAppointment(s, 1, "second");
    PressOk(s);
    // A day of the next month open in the editor when the program is killed. The calendar
    // throws away keys typed while it handles one, so Enter waits until the move is shown.
    s.SendKeys("NPage");
    DateTime next = today;
    next.month = today.month == 12 ? 1 : today.month + 1;
    next.year = today.month == 12 ? today.year + 1 : today.year;
    ASSERT_TRUE(s.WaitForTextAt(2, 2, MonthTitle(next))) << s.Text();
    TypeAppointment(s, 2, "never stored");
    const int pid = s.ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(s.WaitForExit()) << s.Text();

    testing::LayoutReport report = CheckFile(dir.File());
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.appointmentDays, 1);
    EXPECT_EQ(ToUtf8(SlotText(dir.File(), today, 0)), "first");
    EXPECT_EQ(ToUtf8(SlotText(dir.File(), today, 1)), "second");
}

}  // namespace
}  // namespace quirls
