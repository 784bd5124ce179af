// Finding the resident alarm and talking to it, over real sockets: the image-level client
// and the hand-off of a program's alarm queue.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "alarm/alarmhandoff.h"
#include "alarm/residentalarm.h"
#include "notes/alarmqueue.h"
#include "platform/clock.h"
#include "tests/alarm/alarm_fixture.h"

namespace quirls {
namespace {

using testing::ForeignListener;
using testing::ThreadAlarm;

// Runs the client calls and the queue hand-off in the test process against an alarm served by
// another thread of it, so both ends can be inspected. The hand-off has an order: find the alarm,
// announce the program, fetch the queue, work on it, hand it back, announce the end. Times are
// taken relative to now, and only their order matters: adding a day on the 31st runs into the
// month field and gives day 0 of the next month, still the larger number.
std::uint32_t InDays(int days) {
    DateTime dt = CurrentDateTime();
    dt.second = 0;
    return PackDateTime(dt) + (static_cast<std::uint32_t>(days) << 16);   // the day field, low in the date word
}

class ResidentAlarmClientTest : public testing::RuntimeDirTest {
protected:
    void SetUp() override {
        RuntimeDirTest::SetUp();
        // The queue and the presence flag belong to the whole process, so what one test leaves
        // would otherwise show in the next.
        ClearAlarmQueue();
        AlarmPresent = false;
    }
    void TearDown() override {
        ClearAlarmQueue();
        AlarmPresent = false;
        RuntimeDirTest::TearDown();
    }
};

TEST_F(ResidentAlarmClientTest, TheAlarmIsFoundBehindFreeStaleAndForeignSlots) {
    ForeignListener wrongWords("NotAnAlarm");
    // Accepts the connection but never says who it is, so a successful connect alone cannot
    // identify an alarm.
    ForeignListener noWords("");
    ThreadAlarm alarm;
    ASSERT_TRUE(wrongWords.Start(0x60));
    ASSERT_TRUE(noWords.Start(0x62));
    ASSERT_TRUE(alarm.Start(0x64));
    std::ofstream(AlarmSlotPath(0x63)) << "";   // a plain file: taken, and left alone
    testing::MakeStaleSocket(AlarmSlotPath(0x61));
    // The search has to get past a wrong greeting, a stale socket, a silent listener and a plain
    // file before it reaches 64h.
    EXPECT_EQ(LocateResidentAlarm(), 0x64);

    struct Case {
        int slot;
        SlotUse use;
    };
    // 61h has a stale socket and 65h has no file at all, yet both count as free.
    const Case cases[] = {{0x60, SlotUse::Other}, {0x61, SlotUse::Free}, {0x62, SlotUse::Other},
                          {0x63, SlotUse::Other}, {0x64, SlotUse::Alarm}, {0x65, SlotUse::Free}};
    for (const Case& c : cases) EXPECT_EQ(ProbeAlarmSlot(c.slot, false), c.use) << std::hex << c.slot;
    EXPECT_TRUE(std::filesystem::exists(AlarmSlotPath(0x61))) << "a stale socket stays unless asked";
    EXPECT_EQ(ProbeAlarmSlot(0x61, true), SlotUse::Free);
    EXPECT_FALSE(std::filesystem::exists(AlarmSlotPath(0x61)));
    EXPECT_EQ(ProbeAlarmSlot(0x63, true), SlotUse::Other);
    EXPECT_TRUE(std::filesystem::exists(AlarmSlotPath(0x63))) << "only a socket file is removed";
}

TEST_F(ResidentAlarmClientTest, CommandsAreCarriedOutBeforeTheCallReturns) {
    ThreadAlarm alarm;
    ASSERT_TRUE(alarm.Start(0x61));
    QueueImage image;
    image.QueueCount = 2;
    image.QueueTimes[0] = static_cast<std::int32_t>(InDays(1));
    image.QueueTimes[1] = static_cast<std::int32_t>(InDays(2));
    ASSERT_TRUE(SendAlarmCommand(0x61, TakeQueueCommand, &image));
    // Read without any waiting: this holds only because the call returns after the alarm has
    // carried the command out.
    EXPECT_EQ(alarm.With([](ResidentAlarm& a) { return a.queue; }), image);
    ASSERT_TRUE(SendAlarmCommand(0x61, ProgramStartedCommand));
    EXPECT_TRUE(alarm.With([](ResidentAlarm& a) { return a.Silenced; }));
    // Client and alarm share one process here, so the silencer's id is the test's own, as is the
    // alarm's further down.
    EXPECT_EQ(alarm.With([](ResidentAlarm& a) { return a.silencers; }), std::vector<int>{::getpid()});
    QueueImage back;
    ASSERT_TRUE(SendAlarmCommand(0x61, SendQueueCommand, nullptr, &back));
    EXPECT_EQ(back, image);
    ASSERT_TRUE(SendAlarmCommand(0x61, ProgramEndedCommand));
    EXPECT_FALSE(alarm.With([](ResidentAlarm& a) { return a.Silenced; }));
    EXPECT_EQ(ResidentAlarmPid(0x61), ::getpid());
    EXPECT_FALSE(SendAlarmCommand(0x62, ProgramStartedCommand)) << "no alarm there";
}

TEST_F(ResidentAlarmClientTest, AnAlarmOfAnotherUserIsNotSpokenTo) {
    // A test cannot easily change its own user, so the server is told to accept a different one,
    // which makes the test's connections the foreign ones.
    ThreadAlarm foreign(OwnUserId() + 1);
    ASSERT_TRUE(foreign.Start(0x60));
    EXPECT_EQ(LocateResidentAlarm(), std::nullopt);
    FindResidentAlarm();
    EXPECT_FALSE(AlarmPresent);
}

TEST_F(ResidentAlarmClientTest, TheProgramsQueueGoesBackAndForth) {
    ThreadAlarm alarm;
    ASSERT_TRUE(alarm.Start(0x65));
    // The alarm holds a full image; the program's queue keeps its 19 earliest.
    QueueImage full;
    full.QueueCount = 20;
    // The low word counts in units of two seconds. Steps of 2 leave a free value between
    // neighbours, so a time at +1 belongs between entry 0 (+0) and entry 1 (+2).
    for (int i = 0; i < 20; ++i) full.QueueTimes[i] = static_cast<std::int32_t>(InDays(1) + 2 * i);
    alarm.With([&](ResidentAlarm& a) { return a.queue = full; });

    // Without an entry here, the check for an emptied queue would also pass on one that had been
    // empty all along.
    AddAlarmTime(static_cast<std::int32_t>(InDays(3)));
    FindResidentAlarm();
    EXPECT_TRUE(AlarmPresent);
    EXPECT_EQ(AlarmVector, 0x65);
    EXPECT_EQ(TheAlarmQueue().QueueCount, 0) << "emptied first";
    // Silencing comes before the fetch, so the alarm cannot ring a time that the program has
    // already taken over.
    AlarmProgramStarted();
    FetchAlarmQueue();
    AlarmQueue& queue = TheAlarmQueue();
    ASSERT_EQ(queue.QueueCount, 19);
    // Entry 18 is the last one kept; the image's entry 19, the latest, has no room.
    EXPECT_EQ(queue.QueueTimes[18], full.QueueTimes[18]);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(queue.ExtraCount[i], 0);
    // The next add finds its place (the latest goes), as after any add.
    AddAlarmTime(static_cast<std::int32_t>(InDays(1) + 1));
    // Already full, so one time goes in and one drops out.
    EXPECT_EQ(queue.QueueCount, 19);
    EXPECT_EQ(queue.QueueTimes[1], static_cast<std::int32_t>(InDays(1) + 1));

    // The queue goes over while the alarm is still silent. Ending first would let it ring from the
    // old image of 20.
    HandAlarmQueue();
    AlarmProgramEnded();
    QueueImage handed = alarm.With([](ResidentAlarm& a) { return a.queue; });
    EXPECT_EQ(handed.QueueCount, 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(handed.QueueTimes[i], queue.QueueTimes[i]);
    EXPECT_FALSE(alarm.With([](ResidentAlarm& a) { return a.Silenced; }));
}

TEST_F(ResidentAlarmClientTest, WithoutAnAlarmEveryCallDoesNothing) {
    FindResidentAlarm();
    EXPECT_FALSE(AlarmPresent);
    AddAlarmTime(static_cast<std::int32_t>(InDays(1)));
    AlarmProgramStarted();
    FetchAlarmQueue();
    // With no alarm present the fetch must not replace the queue with an empty one.
    EXPECT_EQ(TheAlarmQueue().QueueCount, 1) << "the program's own queue stays";
    HandAlarmQueue();
    AlarmProgramEnded();
    EXPECT_FALSE(std::filesystem::exists(SlotDir())) << "and nothing is made";
}

}  // namespace
}  // namespace quirls
