// The appointment store on a real data file: the stored layouts, the tree after every
// stored day, the month table's limits, the text of a time and the alarm feed.
#include "tools/appointmentstore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "notes/alarmqueue.h"
#include "notes/find.h"
#include "platform/clock.h"
#include "tests/tools/appointments_fixture.h"
#include "tests/notes/layoutcheck.h"
#include "tests/platform/filefaults.h"

namespace quirls {
namespace {

using Slots = std::vector<std::pair<int, std::string>>;   // slot (0-based), text

using testing::At;
using testing::Slot;

class AppointmentStoreTest : public testing::AppointmentFileTest {
protected:
    void SetUp() override {
        AppointmentFileTest::SetUp();
        store_.Load();
    }

    // Sets the texts of a day's slots (the others as they are) and stores it.
    bool Put(int year, int month, int day, const Slots& slots) {
        store_.LoadDay(year, month, day);
        for (const auto& [slot, text] : slots) store_.Day().Slots[slot].Line = Text(text.c_str());
        return store_.StoreDay();
    }
    bool Empty(int year, int month, int day) {
        store_.LoadDay(year, month, day);
        for (AppointmentSlot& s : store_.Day().Slots) s.Line = Text();
        return store_.StoreDay();
    }
    testing::LayoutReport Check() { return testing::CheckLayout(Bytes()); }
    // The month table as "YYYY-MM" texts, from a store read afresh.
    std::vector<std::string> Months() {
        AppointmentStore fresh;
        fresh.Load();
        std::vector<std::string> months;
        for (const MonthEntry& e : fresh.Index().Months)
            if (e.Address != 0) months.push_back(std::to_string(e.Year) + "-" + std::to_string(e.Month));
        return months;
    }

    AppointmentStore store_;
};

TEST_F(AppointmentStoreTest, RecordsHaveTheirStoredLayout) {
    ASSERT_TRUE(Put(1992, 6, 15, {{Slot(9, 30), "Dentist"}}));
    const std::vector<std::uint8_t> f = Bytes();
    const std::int32_t indexAt = Data.Header.AppointmentsPos;
    ASSERT_NE(indexAt, 0);
    auto block = [&](std::int32_t at, int type, int used) {
        EXPECT_EQ(f[at + 8], type) << at;
        EXPECT_EQ(GetI32(&f[at + 13]), used) << at;
        return static_cast<std::size_t>(at + 17);
    };
    const std::size_t index = block(indexAt, 11, 557);
    EXPECT_EQ(f[index], 1);                       // layout version
    EXPECT_EQ(GetU16(&f[index + 1]), 1992);
    EXPECT_EQ(f[index + 3], 6);
    const std::int32_t monthAt = GetI32(&f[index + 4]);
    EXPECT_EQ(GetI32(&f[index + 1 + 15 + 3]), 0);   // the second entry is empty
    const std::size_t month = block(monthAt, 13, 127);
    EXPECT_EQ(GetU16(&f[month]), 1992);
    EXPECT_EQ(f[month + 2], 6);
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(GetI32(&f[month + 3 + 4 * (d - 1)]) != 0, d == 15) << d;
    const std::int32_t dayAt = GetI32(&f[month + 3 + 4 * 14]);
    const std::size_t day = block(dayAt, 14, 1445);
    EXPECT_EQ(GetU16(&f[day]), 1992);
    EXPECT_EQ(f[day + 2], 6);
    EXPECT_EQ(f[day + 3], 15);
    EXPECT_EQ(f[day + 4], 32);
    for (int s = 0; s < 32; ++s) {   // every slot carries its time
        EXPECT_EQ(f[day + 5 + 45 * s], 6 + s / 2) << s;
        EXPECT_EQ(f[day + 5 + 45 * s + 1], s % 2 * 30) << s;
    }
    const std::size_t slot = day + 5 + 45 * 7;
    EXPECT_EQ(f[slot + 2], 7);
    EXPECT_EQ(std::string(f.begin() + static_cast<long>(slot) + 3, f.begin() + static_cast<long>(slot) + 10), "Dentist");

    AppointmentStore fresh;
    fresh.Load();
    fresh.LoadDay(1992, 6, 15);
    EXPECT_EQ(ToUtf8(fresh.Day().Slots[7].Line), "Dentist");
    EXPECT_TRUE(Check().problems.empty());
}

TEST_F(AppointmentStoreTest, ReplacementsAreWrittenBeforeTheOldRecordsAreFreed) {
    ASSERT_TRUE(Put(1992, 6, 15, {{0, "first"}}));
    const std::vector<std::uint8_t> before = Bytes();
    const std::int32_t oldIndex = Data.Header.AppointmentsPos;
    const std::int32_t oldMonth = GetI32(&before[oldIndex + 17 + 4]);
    const std::int32_t oldDay = GetI32(&before[oldMonth + 17 + 3 + 4 * 14]);

    ASSERT_TRUE(Put(1992, 6, 15, {{0, "second"}}));
    const std::vector<std::uint8_t> after = Bytes();
    const std::int32_t newIndex = Data.Header.AppointmentsPos;
    const std::int32_t newMonth = GetI32(&after[newIndex + 17 + 4]);
    const std::int32_t newDay = GetI32(&after[newMonth + 17 + 3 + 4 * 14]);
    // None of the new records took the place of an old one, which the tree named until
    // the header switched to the new index; the old ones are free now.
    for (std::int32_t old : {oldIndex, oldMonth, oldDay}) {
        for (std::int32_t now : {newIndex, newMonth, newDay}) EXPECT_NE(old, now);
        EXPECT_EQ(after[old + 8], 5) << old;
    }
    testing::LayoutReport report = Check();
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.appointmentDays, 1);

    // The next store takes its blocks from those.
    const std::size_t size = after.size();
    ASSERT_TRUE(Put(1992, 6, 15, {{0, "third"}}));
    EXPECT_EQ(Bytes().size(), size);
}

// A stop after any write of a stored day (a kill, a full disk) leaves a file whose tree is
// the old one or the new one, every record reachable and none of them on the free chain.
TEST_F(AppointmentStoreTest, AStopAfterAnyWriteOfAStoredDayLeavesTheOldTreeOrTheNew) {
    ASSERT_TRUE(Put(1992, 6, 15, {{0, "old"}}));
    ASSERT_TRUE(Put(1992, 7, 1, {{0, "july"}}));
    const std::vector<std::uint8_t> before = Bytes();
    int total = 0;
    {
        testing::FileFaults faults("QUIRLS.DAT");
        faults.Adopt(Data.File.fd, path_);
        ASSERT_TRUE(Put(1992, 6, 15, {{0, "new"}, {5, "more"}}));
        total = faults.writes;
    }
    ASSERT_GT(total, 6);
    auto text = [&](int month, int day) {
        EXPECT_EQ(OpenDataFile(path_), 0);
        AppointmentStore fresh;
        fresh.Load();
        fresh.LoadDay(1992, month, day);
        std::string t = ToUtf8(fresh.Day().Slots[0].Line);
        AbandonDataFile();
        return t;
    };
    for (int passing = 0; passing < total; ++passing) {
        SCOPED_TRACE("stopped after " + std::to_string(passing) + " writes");
        AbandonDataFile();
        testing::WriteAll(path_, before);
        ASSERT_EQ(OpenDataFile(path_), 0);
        store_.Load();
        {
            testing::FileFaults faults("QUIRLS.DAT");
            faults.Adopt(Data.File.fd, path_);
            faults.FailWrites(EIO, passing);
            EXPECT_THROW(Put(1992, 6, 15, {{0, "new"}, {5, "more"}}), testing::FatalError);
        }
        AbandonDataFile();
        testing::LayoutReport report = testing::CheckLayout(testing::ReadAll(path_), true);
        EXPECT_TRUE(report.problems.empty()) << report.problems.front();
        EXPECT_EQ(report.appointmentDays, 2);
        const std::string now = text(6, 15);
        EXPECT_TRUE(now == "old" || now == "new") << now;
        EXPECT_EQ(text(7, 1), "july");
    }
    ASSERT_EQ(OpenDataFile(path_), 0);
}

TEST_F(AppointmentStoreTest, EmptiedDayLosesItsRecordAndEmptiedMonthItsEntry) {
    ASSERT_TRUE(Put(1992, 6, 15, {{0, "a"}}));
    ASSERT_TRUE(Put(1992, 6, 16, {{1, "b"}}));
    ASSERT_TRUE(Put(1992, 7, 1, {{2, "c"}}));
    ASSERT_TRUE(Put(1992, 8, 1, {{3, "d"}}));
    EXPECT_EQ(Months(), (std::vector<std::string>{"1992-6", "1992-7", "1992-8"}));

    ASSERT_TRUE(Empty(1992, 6, 15));   // the month keeps its other day
    EXPECT_FALSE(store_.HasAppointments(1992, 6, 15));
    EXPECT_EQ(Months(), (std::vector<std::string>{"1992-6", "1992-7", "1992-8"}));
    ASSERT_TRUE(Empty(1992, 6, 16));   // now it has none: its entry goes, the later ones move up
    EXPECT_EQ(Months(), (std::vector<std::string>{"1992-7", "1992-8"}));
    testing::LayoutReport report = Check();
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.appointmentMonths, 2);
    EXPECT_EQ(report.appointmentDays, 2);

    // An emptied day that had no record changes nothing in the file.
    const std::vector<std::uint8_t> bytes = Bytes();
    ASSERT_TRUE(Empty(1992, 9, 9));
    ASSERT_TRUE(Empty(1992, 7, 2));
    EXPECT_EQ(Bytes(), bytes);
}

TEST_F(AppointmentStoreTest, ClearingDaysOfAMonthStoresThemInOneStep) {
    for (int d : {1, 2, 10, 20}) ASSERT_TRUE(Put(1992, 7, d, {{0, "x"}}));
    ASSERT_TRUE(Put(1992, 8, 1, {{0, "y"}}));
    store_.LoadMonth(1992, 7);
    store_.ClearDays(1, 10);
    EXPECT_EQ(Months(), (std::vector<std::string>{"1992-7", "1992-8"}));
    AppointmentStore fresh;
    fresh.Load();
    for (int d = 1; d <= 31; ++d) EXPECT_EQ(fresh.HasAppointments(1992, 7, d), d == 20) << d;
    store_.LoadMonth(1992, 7);
    store_.ClearDays(1, 31);
    EXPECT_EQ(Months(), (std::vector<std::string>{"1992-8"}));
    testing::LayoutReport report = Check();
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
}

TEST_F(AppointmentStoreTest, MonthTableWarnsAtThe35thAndRefusesThe37thMonth) {
    auto month = [](int n) { return std::pair<int, int>{1993 + n / 12, n % 12 + 1}; };
    for (int n = 0; n < 34; ++n) ASSERT_TRUE(Put(month(n).first, month(n).second, 1, {{0, "x"}}));
    EXPECT_TRUE(testing::Warnings().empty());
    ASSERT_TRUE(Put(month(34).first, month(34).second, 1, {{0, "x"}}));
    EXPECT_EQ(testing::Warnings(), std::vector<std::string>{"Month table full: Purge old Months soon!"});
    ASSERT_TRUE(Put(month(35).first, month(35).second, 1, {{0, "x"}}));
    EXPECT_EQ(testing::Warnings().size(), 2u);
    EXPECT_EQ(testing::Warnings().back(), "Month table full: Purge old Months soon!");
    // A further day of a month in the table is stored without a word.
    ASSERT_TRUE(Put(month(35).first, month(35).second, 2, {{0, "x"}}));
    EXPECT_EQ(testing::Warnings().size(), 2u);

    const std::vector<std::uint8_t> bytes = Bytes();
    EXPECT_FALSE(Put(month(36).first, month(36).second, 1, {{0, "x"}}));
    EXPECT_EQ(testing::Warnings().back(), "Month table overflow: Purge old Months NOW!");
    EXPECT_EQ(Bytes(), bytes);   // nothing of it was written
    EXPECT_TRUE(store_.Day().IsEmpty());
    EXPECT_EQ(Months().size(), 36u);
    testing::LayoutReport report = Check();
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.appointmentDays, 37);
}

TEST_F(AppointmentStoreTest, TextOfATimeIsThatOfItsHalfHour) {
    EXPECT_EQ(ToUtf8(AppointmentTextNow()), "");   // no index yet
    Slots slots;
    for (int s = 0; s < 32; ++s) slots.push_back({s, std::to_string(SlotHour(s)) + ":" + std::to_string(SlotMinute(s))});
    ASSERT_TRUE(Put(1992, 6, 15, slots));
    struct Case {
        int hour, minute;
        const char* text;
    } cases[] = {
        {13, 45, "13:30"}, {13, 29, "13:0"}, {13, 30, "13:30"}, {6, 0, "6:0"}, {21, 59, "21:30"},
        {22, 0, ""},       {5, 30, ""},      {5, 59, ""},       {0, 0, ""},
    };
    for (const Case& c : cases) {
        AppointmentStore fresh;
        fresh.Load();
        EXPECT_EQ(ToUtf8(fresh.TextAt(At(1992, 6, 15, c.hour, c.minute))), c.text) << c.hour << ":" << c.minute;
    }
    EXPECT_EQ(ToUtf8(store_.TextAt(At(1992, 6, 16, 13, 45))), "");   // another day
    SetClockOverride(UnpackDateTime(At(1992, 6, 15, 8, 10)));
    EXPECT_EQ(ToUtf8(AppointmentTextNow()), "8:0");
}

TEST_F(AppointmentStoreTest, AlarmFeedHandsOnTheTimesFromTodayOn) {
    ASSERT_TRUE(Put(1992, 5, 20, {{0, "earlier month"}}));
    ASSERT_TRUE(Put(1992, 6, 14, {{0, "yesterday"}}));
    ASSERT_TRUE(Put(1992, 6, 15, {{Slot(9, 0), "this morning"}, {Slot(14, 30), "this afternoon"}}));
    ASSERT_TRUE(Put(1992, 6, 30, {{Slot(21, 30), "end of month"}}));
    ASSERT_TRUE(Put(1993, 1, 1, {{Slot(6, 0), "next year"}}));
    std::vector<std::uint32_t> fed;
    AddAppointmentAlarms(store_, [&](std::int32_t t) { fed.push_back(static_cast<std::uint32_t>(t)); });
    EXPECT_EQ(fed, (std::vector<std::uint32_t>{At(1992, 6, 15, 9, 0), At(1992, 6, 15, 14, 30), At(1992, 6, 30, 21, 30),
                                               At(1993, 1, 1, 6, 0)}));
    // Into the queue only what lies ahead of now (11:00).
    AddAppointmentAlarms(store_);
    ASSERT_EQ(TheAlarmQueue().QueueCount, 3);
    EXPECT_EQ(static_cast<std::uint32_t>(TheAlarmQueue().QueueTimes[0]), At(1992, 6, 15, 14, 30));

    // The reminder search starts from the queue refilled with them.
    ClearAlarmQueue();
    AddAlarmTime(static_cast<std::int32_t>(At(1999, 1, 1)));
    const ReminderAlarmHooks saved = AlarmHooks();
    InstallAppointmentAlarmFeed();
    { DueReminderFinder finder(true); }
    AlarmHooks() = saved;
    ASSERT_EQ(TheAlarmQueue().QueueCount, 3);
    EXPECT_EQ(static_cast<std::uint32_t>(TheAlarmQueue().QueueTimes[2]), At(1993, 1, 1, 6, 0));
}

TEST(AppointmentRecords, DamagedRecordsReadAsTheirLayoutAllows) {
    // Entries after the first empty one are never reached; a slot's time is that of its
    // place; a text's length byte beyond 42 is cut to the field.
    AppointmentIndex index;
    index.Months[0] = MonthEntry{1992, 6, 100, {}};
    index.Months[2] = MonthEntry{1992, 8, 300, {}};
    auto bytes = index.Encode();
    AppointmentIndex read = AppointmentIndex::Decode(bytes);
    EXPECT_EQ(read.UsedEntries(), 1);
    EXPECT_EQ(read.Months[2].Address, 0);
    EXPECT_EQ(read.Find(1992, 8), -1);

    AppointmentDay day = AppointmentDay::Empty(1992, 6, 15);
    day.Slots[3].Line = "text";
    auto dayBytes = day.Encode();
    dayBytes[5 + 45 * 3] = 23;       // hour
    dayBytes[5 + 45 * 3 + 1] = 7;    // minute
    dayBytes[5 + 45 * 4 + 2] = 200;  // length byte
    AppointmentDay back = AppointmentDay::Decode(dayBytes);
    EXPECT_EQ(back.Slots[3].Hour, 7);
    EXPECT_EQ(back.Slots[3].Minute, 30);
    EXPECT_EQ(ToUtf8(back.Slots[3].Line), "text");
    EXPECT_EQ(back.Slots[4].Line.size(), 42u);
    // A short record reads its missing part as empty.
    AppointmentDay shortDay = AppointmentDay::Decode(std::span<const std::uint8_t>(dayBytes.data(), 100));
    EXPECT_EQ(ToUtf8(shortDay.Slots[0].Line), "");
    EXPECT_EQ(shortDay.Slots[31].Hour, 21);
}

}  // namespace
}  // namespace quirls
