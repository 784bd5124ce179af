// Clock: the local date and time as DOS gives them, packed date-time stamps, and a
// monotonic clock for the BIOS tick, hundredths and plain delays.
//
// A packed stamp: high word date ((year - 1980) << 9 | month << 5 | day), low word time
// (hour << 11 | minute << 5 | second / 2); 0 means not set. Tests may fix the wall clock
// with `SetClockOverride`; the monotonic clock is never faked.
#pragma once

#include <cstdint>
#include <optional>

namespace quirls {

struct DateTime {
    int year = 1980;   // full year
    int month = 1;     // 1-12
    int day = 1;       // 1-31
    int weekday = 0;   // 0 Sunday .. 6 Saturday (as DOS reports it)
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
};

// The current local date and time (or the override).
DateTime CurrentDateTime();
// The current local date-time as a packed stamp.
std::uint32_t Now();

std::uint32_t PackDateTime(const DateTime& dt);
// Unpacks a stamp; weekday is computed, hundredths 0. No range checks: a damaged stamp
// gives the fields it holds.
DateTime UnpackDateTime(std::uint32_t stamp);
// Weekday of a date, 0 Sunday .. 6 Saturday.
int DayOfWeek(int year, int month, int day);

// Fixes the wall clock for tests (std::nullopt restores the real one). The override does
// not advance by itself.
void SetClockOverride(std::optional<DateTime> fixed);

// Monotonic milliseconds since an arbitrary start.
std::int64_t MonotonicMs();
// Monotonic hundredths of a second since an arbitrary start.
std::uint32_t Hundredths();
// The BIOS timer tick: 18.2065 ticks a second of the monotonic clock.
std::uint32_t BiosTicks();

// A plain delay (DOS Delay): sleeps, never spins.
void Delay(int milliseconds);

}  // namespace quirls
