// The due check: a passed alarm time rings the two tones, shows its warning and leaves the
// queue; a future one and a running alert do nothing.
#include <gtest/gtest.h>

#include "notes/alarmqueue.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/report.h"
#include "shell/duealarm.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

std::vector<Text> warnings;
void Record(const Text& text) { warnings.push_back(text); }

class DueAlarm : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        warnings.clear();
        SetWarningHandler(Record);
        ClearAlarmQueue();
    }
    void TearDown() override {
        SetWarningHandler(nullptr);
        ClearAlarmQueue();
    }
    // Puts times straight into the queue: AddAlarmTime refuses times already past.
    static void File(std::initializer_list<std::uint32_t> times) {
        AlarmQueue& q = TheAlarmQueue();
        for (std::uint32_t t : times) q.QueueTimes[q.QueueCount++] = static_cast<std::int32_t>(t);
    }
};

TEST_F(DueAlarm, PassedTimesAreAnnouncedOneAtATime) {
    std::uint32_t now = Now();
    std::uint32_t earlier = PackDateTime(DateTime{2001, 2, 3, 0, 4, 5, 0, 0});
    File({earlier, earlier + 1, now + 0x10000});   // two passed, one tomorrow
    CheckDueAlarm();
    EXPECT_EQ(warnings, std::vector<Text>{"Event due for " + FormatDateTime(earlier)});
    EXPECT_EQ(RequestedTones(), (std::vector<Tone>{{320, 100}, {420, 100}}));
    EXPECT_EQ(TheAlarmQueue().QueueCount, 2);
    EXPECT_FALSE(TheAlarmQueue().AlertActive);
    CheckDueAlarm();
    EXPECT_EQ(warnings.size(), 2u);
    CheckDueAlarm();   // only the future time is left
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(TheAlarmQueue().QueueCount, 1);
}

TEST_F(DueAlarm, TheSameTimeFiledTwiceAlertsOnce) {
    const DateTime before{2026, 12, 24, 0, 9, 59, 0, 0};
    const std::uint32_t ten = PackDateTime(DateTime{2026, 12, 24, 0, 10, 0, 0, 0});
    SetClockOverride(before);
    AddAlarmTime(static_cast<std::int32_t>(ten));   // two quirls with the same reminder
    AddAlarmTime(static_cast<std::int32_t>(ten));
    SetClockOverride(DateTime{2026, 12, 24, 0, 10, 0, 2, 0});
    CheckDueAlarm();
    CheckDueAlarm();
    SetClockOverride(std::nullopt);
    EXPECT_EQ(warnings, std::vector<Text>{"Event due for " + FormatDateTime(ten)});
    EXPECT_EQ(RequestedTones().size(), 2u);
    EXPECT_EQ(TheAlarmQueue().QueueCount, 0);
}

TEST_F(DueAlarm, NothingWhileAnAlertIsShownOrTheQueueIsEmpty) {
    CheckDueAlarm();
    File({PackDateTime(DateTime{2001, 2, 3, 0, 4, 5, 0, 0})});
    TheAlarmQueue().AlertActive = true;
    CheckDueAlarm();
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(RequestedTones().empty());
    EXPECT_EQ(TheAlarmQueue().QueueCount, 1);
}

}  // namespace
}  // namespace quirls
