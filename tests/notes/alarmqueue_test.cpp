// The in-memory alarm queue: order, duplicates, the 19-entry limit, the past.
#include <gtest/gtest.h>

#include "tests/notes/groupfile_fixture.h"
#include "notes/alarmqueue.h"

namespace quirls {
namespace {

// A time in December as the queue stores it, in 32 signed bits. For 2050 the value comes out
// negative, so the order must be that of unsigned numbers or the time would count as past.
std::int32_t T(int day, int hour, int year = 2026) {
    return static_cast<std::int32_t>(At(year, 12, day, hour, 0, 0));
}

TEST(AlarmQueueTest, KeepsFutureTimesInOrder) {
    AlarmQueue q;
    const std::int32_t now = T(20, 10);
    q.Add(T(22, 9), now);
    q.Add(T(21, 9), now);
    q.Add(now, now);           // not later than now
    q.Add(T(19, 9), now);      // past
    q.Add(T(23, 9, 2050), now);  // top bit set, still later
    q.Add(T(25, 9), now);
    // Six were added; the one equal to now and the earlier one were refused.
    ASSERT_EQ(q.QueueCount, 4);
    EXPECT_EQ(q.QueueTimes[0], T(21, 9));
    EXPECT_EQ(q.QueueTimes[1], T(22, 9));
    EXPECT_EQ(q.QueueTimes[2], T(25, 9));
    EXPECT_EQ(q.QueueTimes[3], T(23, 9, 2050));
    EXPECT_EQ(q.Next(), T(21, 9));
    q.DropFirst();
    EXPECT_EQ(q.Next(), T(22, 9));
    q.Clear();
    EXPECT_EQ(q.Next(), NoAlarmTime);
    q.DropFirst();   // empty: nothing
    EXPECT_EQ(q.QueueCount, 0);
}

TEST(AlarmQueueTest, SameTimeTwiceIsOneEntryRemovedTwice) {
    AlarmQueue q;
    const std::int32_t now = T(1, 0);
    q.Add(T(5, 12), now);
    q.Add(T(5, 12), now);
    ASSERT_EQ(q.QueueCount, 1);
    // Counts the repeats beyond the first, so the first Remove only uses up the repeat and the
    // second takes the entry away.
    EXPECT_EQ(q.ExtraCount[0], 1);
    q.Remove(T(5, 12));
    EXPECT_EQ(q.QueueCount, 1);
    q.Remove(T(5, 12));
    EXPECT_EQ(q.QueueCount, 0);
    q.Remove(T(5, 12));   // not there: nothing
    EXPECT_EQ(q.QueueCount, 0);
}

TEST(AlarmQueueTest, TwentyTimesLeaveTheNineteenEarliest) {
    AlarmQueue q;
    const std::int32_t now = T(1, 0);
    // Added latest first, so day 2 arrives when days 21 to 3 already fill all 19 places. It must
    // still get in, pushing out day 21 and leaving day 20 last.
    for (int day = 21; day >= 2; --day) q.Add(T(day, 8), now);
    ASSERT_EQ(q.QueueCount, 19);
    EXPECT_EQ(q.QueueTimes[0], T(2, 8));
    EXPECT_EQ(q.QueueTimes[18], T(20, 8));
}

}  // namespace
}  // namespace quirls
