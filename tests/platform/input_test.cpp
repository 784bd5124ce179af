// The input queue behind KeyWaiting/ReadKey in headless mode, and the mouse click series.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/keyboard.h"

namespace quirls {
namespace {

class Input : public ::testing::Test {
protected:
    void SetUp() override { StartHeadless(); }
};

TEST_F(Input, QueuedKeysComeBackWithScanAndShift) {
    QueueKeys("a+");
    QueueKey(ExtendedKey(ScanF1));
    QueueKey(" ", 0x39, ShiftAlt);
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), Text("a"));
    EXPECT_EQ(LastScan, 0x1E);
    EXPECT_EQ(ReadKey(), Text("+"));
    EXPECT_EQ(LastScan, ScanMainPlus);
    EXPECT_EQ(ReadKey(), ExtendedKey(ScanF1));
    EXPECT_EQ(LastScan, 0);
    EXPECT_EQ(ReadKey(), Text(" "));
    EXPECT_TRUE(LastShift & ShiftAlt);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(Input, LastShiftCarriesInsertAndNumLock) {
    QueueKeys("xy");
    ReadKey();
    EXPECT_EQ(LastShift, ShiftInsert);
    InsertMode = false;
    SetNumLock(true);
    ReadKey();
    EXPECT_EQ(LastShift, ShiftNumLock);
}

// The calculator's switch: a keypad key the terminal reports as its cursor key (kitty's
// KP_HOME) types its digit while Num Lock is on.
TEST_F(Input, NumLockSwitchesTheKeypadBetweenDigitsAndCursorKeys) {
    QueueInput("\x1b[57423u");
    EXPECT_EQ(ReadKey(), ExtendedKey(ScanHome));
    SetNumLock(true);
    EXPECT_TRUE(NumLockOn());
    QueueInput("\x1b[57423u");
    EXPECT_EQ(ReadKey(), Text("7"));
    EXPECT_EQ(LastScan, 0x47);
    SetNumLock(false);
    QueueInput("\x1b[57423u");
    EXPECT_EQ(ReadKey(), ExtendedKey(ScanHome));
}

TEST_F(Input, RawInputIsDecodedAndALoneEscIsEsc) {
    QueueInput("\x1b[1;2R\x1b");
    EXPECT_EQ(ReadKey(), ExtendedKey(0x56));
    EXPECT_EQ(ReadKey(), Text("\x1b"));
}

TEST_F(Input, ReadingPastTheQueueFailsInsteadOfHanging) {
    QueueKeys("a");
    ReadKey();
    EXPECT_THROW(ReadKey(), HeadlessInputExhausted);
}

TEST_F(Input, AClickBeforeAKeyIsSeenBeforeTheKey) {
    QueueMouseClick(10, 5);
    QueueKeys("k");
    EXPECT_FALSE(KeyWaiting());      // this call applied the click
    EXPECT_EQ(LeftClicks, 1);
    EXPECT_EQ(LeftReleaseCol, 10);
    EXPECT_EQ(LeftReleaseRow, 5);
    EXPECT_EQ(MouseEvents, 2);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), Text("k"));
}

TEST_F(Input, AClickAfterAKeyWaitsUntilTheKeyIsRead) {
    QueueKeys("k");
    QueueMouseClick(3, 4);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(LeftClicks, 0);
    EXPECT_EQ(ReadKey(), Text("k"));
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(LeftClicks, 1);
}

// A loop that waits for the button to come up (GiveTimeSlice or WaitMs on each turn) must
// see the release, or it never ends; a report ahead of a key still waits for KeyWaiting.
TEST_F(Input, WaitsApplyMouseReportsThatNoKeyFollows) {
    QueueMousePress(5, 5);
    KeyWaiting();
    ASSERT_TRUE(MouseLeftDown);
    QueueMouseRelease(6, 5);
    GiveTimeSlice();
    EXPECT_FALSE(MouseLeftDown);
    EXPECT_EQ(LeftClicks, 1);
    QueueMouseClick(7, 5, true);
    WaitMs(10);
    EXPECT_EQ(RightClicks, 1);

    QueueMouseClick(8, 5);
    QueueKeys("k");
    GiveTimeSlice();
    WaitMs(10);
    EXPECT_EQ(LeftReleaseCol, 6);
    EXPECT_FALSE(KeyWaiting());
    EXPECT_EQ(LeftReleaseCol, 8);
    EXPECT_TRUE(KeyWaiting());
}

TEST_F(Input, DragFollowsThePointerWithTheButtonHeld) {
    QueueMousePress(5, 5);
    QueueMouseDrag(6, 7);
    KeyWaiting();
    EXPECT_TRUE(MouseLeftDown);
    EXPECT_EQ(MouseCol, 6);
    EXPECT_EQ(MouseRow, 7);
    QueueMouseRelease(8, 9);
    KeyWaiting();
    EXPECT_FALSE(MouseLeftDown);
    EXPECT_EQ(LeftReleaseCol, 8);
    EXPECT_EQ(LeftReleaseRow, 9);
}

TEST_F(Input, RightClicksAreCountedApart) {
    QueueMouseClick(1, 1, true);
    KeyWaiting();
    EXPECT_EQ(RightClicks, 1);
    EXPECT_EQ(LeftClicks, 0);
}

TEST_F(Input, ReleaseWithoutPressIsIgnored) {
    QueueInput("\x1b[<0;4;4m");
    KeyWaiting();
    EXPECT_EQ(MouseEvents, 0);
}

// Click series by the driver's rule: a press more than ClickTime ticks after the series
// began (or before it, when the tick count wrapped) starts a new series.
TEST(ClickSeries, CountsByTheTenTickWindow) {
    struct Step {
        unsigned bits;
        std::int32_t ticks;
        int leftClicksAfter;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const unsigned P = LeftPressed, R = LeftReleased;
    const Case cases[] = {
        {"single click", {{P, 100, 0}, {R, 101, 1}}},
        {"double click within 10 ticks", {{P, 100, 0}, {R, 101, 1}, {P, 104, 1}, {R, 105, 2}}},
        {"two clicks 12 ticks apart are two single clicks", {{P, 100, 0}, {R, 101, 1}, {P, 112, 0}, {R, 113, 1}}},
        {"a press held past the window is no click", {{P, 100, 0}, {R, 115, 0}}},
        {"triple click", {{P, 100, 0}, {R, 101, 1}, {P, 103, 1}, {R, 104, 2}, {P, 106, 2}, {R, 107, 3}}},
        {"tick count wrapped at midnight", {{P, 1570000, 0}, {R, 1570001, 1}, {P, 2, 0}, {R, 3, 1}}},
    };
    for (const auto& c : cases) {
        StartHeadless();
        int i = 0;
        for (const auto& s : c.steps) {
            MouseEventHandler(s.bits, s.bits == P ? LeftButton : 0, 7, 8, s.ticks);
            EXPECT_EQ(LeftClicks, s.leftClicksAfter) << c.name << " step " << i;
            ++i;
        }
    }
}

TEST(ClickSeries, ConsumerZeroingStartsCountingAgainWithinTheSeries) {
    StartHeadless();
    MouseEventHandler(LeftPressed, LeftButton, 1, 1, 50);
    MouseEventHandler(LeftReleased, 0, 1, 1, 51);
    LeftClicks = 0;
    MouseEventHandler(LeftPressed, LeftButton, 1, 1, 53);
    MouseEventHandler(LeftReleased, 0, 1, 1, 54);
    EXPECT_EQ(LeftClicks, 1);
    MouseEventHandler(RightPressed, RightButton, 1, 1, 60);
    MouseEventHandler(RightReleased, 0, 1, 1, 61);
    MouseEventHandler(RightPressed, RightButton, 1, 1, 62);
    MouseEventHandler(RightReleased, 0, 1, 1, 63);
    EXPECT_EQ(RightClicks, 2);
    EXPECT_EQ(MouseEvents, 8);
}

// An idle wait lasts until just past the wall clock's next second (the clock the idle
// procedures keep), or until an earlier time asked for, never longer than a second.
TEST(IdleWait, EndsAtTheNextSecondOrAtTheTimeAskedFor) {
    using namespace std::chrono;
    auto msNow = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };
    long long before = 0;
    int wait = 0;
    do {   // again when the second turned while it was asked
        before = msNow();
        wait = IdleWaitMs();
    } while (msNow() / 1000 != before / 1000);
    const long long intoSecond = before % 1000;
    EXPECT_LE(wait, 1000);
    // Past the second's turn, by a little (the test itself takes a few milliseconds).
    EXPECT_GE(intoSecond + wait, 1000);
    EXPECT_LE(intoSecond + wait, 1000 + 50);

    WakeBy(MonotonicMs() + 30);
    EXPECT_LE(IdleWaitMs(), 30);
    WakeBy(MonotonicMs() + 500);   // a later time does not put the earlier one off
    EXPECT_LE(IdleWaitMs(), 30);
    // Once the time asked for has passed, the waits are the clock's again.
    WakeBy(MonotonicMs() - 1);
    const long long now = msNow() % 1000;
    EXPECT_GE(now + IdleWaitMs(), 1000 - 5);
}

TEST(Beeps, TonesAreRecordedInOrder) {
    StartHeadless();
    Beep(220, 200);
    Beep(320, 100);
    DvSound(420, 100);
    ASSERT_EQ(RequestedTones().size(), 3u);
    EXPECT_EQ(RequestedTones()[0], (Tone{220, 200}));
    EXPECT_EQ(RequestedTones()[2], (Tone{420, 100}));
    ClearRequestedTones();
    EXPECT_TRUE(RequestedTones().empty());
}

TEST(HeapBudget, ChargesAreRefusedBeyondTheBudgetAndReleased) {
    StartHeadless();
    EXPECT_EQ(MemAvail(), static_cast<std::int32_t>(DefaultHeapBudget));
    SetHeapBudget(1000);
    EXPECT_TRUE(ChargeHeap(600));
    EXPECT_EQ(MemAvail(), 400);
    EXPECT_EQ(MaxAvail(), 400);
    EXPECT_FALSE(ChargeHeap(401));
    EXPECT_EQ(MemAvail(), 400);
    ForceChargeHeap(500);
    EXPECT_EQ(MemAvail(), 0);
    ReleaseHeap(1100);
    EXPECT_EQ(MemAvail(), 1000);
    ReleaseHeap(10);  // more than is charged: nothing goes below zero
    EXPECT_EQ(HeapCharged(), 0u);
}

}  // namespace
}  // namespace quirls
