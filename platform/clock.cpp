// The clock on Linux: local wall time from clock_gettime(CLOCK_REALTIME) and localtime_r,
// everything that measures intervals from CLOCK_MONOTONIC, delays with nanosleep.
#include "platform/clock.h"

#include <time.h>

#include <cerrno>

namespace quirls {

namespace {

std::optional<DateTime> clockOverride;

std::int64_t MonotonicNs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

// Works for proleptic Gregorian dates without checking the day. UnpackDateTime relies on it for
// stamps whose four-bit month may be 0 or 13 to 15.
int DayOfWeek(int year, int month, int day) {
    // Sakamoto's rule; 0 is Sunday.
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // Keeps the table index in range; such a month reports Sunday.
    if (month < 1 || month > 12) return 0;
    // January and February count with the year before, so a leap day affects only the dates after
    // it.
    if (month < 3) year -= 1;
    // 1 March 2024: 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday.
    int w = (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
    return w < 0 ? w + 7 : w;
}

DateTime CurrentDateTime() {
    if (clockOverride) return *clockOverride;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    localtime_r(&ts.tv_sec, &local);
    DateTime dt;
    dt.year = local.tm_year + 1900;
    dt.month = local.tm_mon + 1;
    dt.day = local.tm_mday;
    dt.weekday = local.tm_wday;
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec;
    dt.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return dt;
}

std::uint32_t Now() { return PackDateTime(CurrentDateTime()); }

// Weekday and hundredths are dropped and an odd second is rounded down: 59 is stored as 29 and
// unpacks as 58. The year has seven bits, so 2108 wraps to 1980.
std::uint32_t PackDateTime(const DateTime& dt) {
    std::uint32_t date = (static_cast<std::uint32_t>(dt.year - 1980) & 0x7F) << 9 |
                         (static_cast<std::uint32_t>(dt.month) & 0x0F) << 5 |
                         (static_cast<std::uint32_t>(dt.day) & 0x1F);
    std::uint32_t time = (static_cast<std::uint32_t>(dt.hour) & 0x1F) << 11 |
                         (static_cast<std::uint32_t>(dt.minute) & 0x3F) << 5 |
                         (static_cast<std::uint32_t>(dt.second / 2) & 0x1F);
    // With the date in the high word, stamps of 1980 to 2107 compare as plain unsigned numbers in
    // time order.
    return date << 16 | time;
}

DateTime UnpackDateTime(std::uint32_t stamp) {
    DateTime dt;
    std::uint32_t date = stamp >> 16;
    std::uint32_t time = stamp & 0xFFFF;
    dt.year = 1980 + static_cast<int>(date >> 9);
    dt.month = static_cast<int>((date >> 5) & 0x0F);
    dt.day = static_cast<int>(date & 0x1F);
    dt.hour = static_cast<int>(time >> 11);
    dt.minute = static_cast<int>((time >> 5) & 0x3F);
    dt.second = static_cast<int>(time & 0x1F) * 2;
    dt.weekday = DayOfWeek(dt.year, dt.month, dt.day);
    return dt;
}

void SetClockOverride(std::optional<DateTime> fixed) { clockOverride = fixed; }

std::int64_t MonotonicMs() { return MonotonicNs() / 1000000; }

// The cast wraps after about 497 days; an unsigned difference of two readings stays right across
// one wrap.
std::uint32_t Hundredths() { return static_cast<std::uint32_t>(MonotonicNs() / 10000000); }

std::uint32_t BiosTicks() {
    // 18.2065 ticks per second = 1193182 / 65536.
    long double seconds = static_cast<long double>(MonotonicNs()) / 1e9L;
    // Goes through 64 bits because converting a floating value too large for 32 bits is undefined;
    // the second cast simply wraps. Ten seconds give 182 ticks.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(seconds * 1193182.0L / 65536.0L));
}

void Delay(int milliseconds) {
    if (milliseconds <= 0) return;
    struct timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep leaves the remaining time in ts, so a signal does not shorten or
    // restart the delay.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace quirls
