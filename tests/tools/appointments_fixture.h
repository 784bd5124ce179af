// What the appointment tests share: a data file of their own, today fixed at Monday 15 June
// 1992, 11:00, and an empty alarm queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "notes/alarmqueue.h"
#include "platform/clock.h"
#include "tests/datafile/fixture.h"

namespace quirls::testing {

inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0) {
    DateTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    return PackDateTime(t);
}

// The slot of a time of day: 9:30 is slot 7.
inline int Slot(int hour, int minute) { return (hour - 6) * 2 + (minute >= 30 ? 1 : 0); }

class AppointmentFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        SetClockOverride(UnpackDateTime(At(1992, 6, 15, 11, 0)));
        path_ = Path("QUIRLS.DAT");
        CreateDataFile(path_);
        ASSERT_EQ(OpenDataFile(path_), 0);
        ClearAlarmQueue();
    }
    void TearDown() override {
        ClearAlarmQueue();
        SetClockOverride(std::nullopt);
        TempDirTest::TearDown();
    }
    // The file as it stands, everything written made safe first.
    std::vector<std::uint8_t> Bytes() {
        FlushDataFile();
        return ReadAll(path_);
    }

    std::string path_;
};

}  // namespace quirls::testing
