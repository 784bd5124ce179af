// The alarm's date-time text in the three date orders, with the country's separators.
#include <gtest/gtest.h>

#include "alarm/alarmtext.h"
#include "platform/clock.h"

namespace quirls {
namespace {

std::int32_t At(int year, int month, int day, int hour, int minute) {
    return static_cast<std::int32_t>(PackDateTime(DateTime{year, month, day, 0, hour, minute, 0, 0}));
}

TEST(AlarmTextTest, DateOrdersSeparatorsAndTwoDigitYears) {
    struct Case {
        std::uint8_t order;
        char dateSeparator, timeSeparator;
        std::int32_t time;
        const char* text;
    };
    const Case cases[] = {
        {0, '/', ':', At(2026, 12, 24, 9, 5), "12/24/26 09:05"},
        {1, '.', ':', At(2026, 12, 24, 9, 5), "24.12.26 09:05"},
        {2, '/', ':', At(1991, 12, 24, 17, 30), "91/12/24 17:30"},
        {2, '-', '.', At(2026, 1, 2, 0, 0), "26-01-02 00.00"},
        {0, '/', ':', At(2079, 12, 31, 23, 59), "12/31/79 23:59"},   // the last year the program knows
        {0, '/', ':', At(2000, 2, 29, 12, 0), "02/29/00 12:00"},
    };
    for (const Case& c : cases) {
        CountryInfo country;
        country.DateOrder = c.order;
        country.DateSeparator = c.dateSeparator;
        country.TimeSeparator = c.timeSeparator;
        country.Clock24 = 0;   // the alarm writes 24-hour time whatever the country says
        EXPECT_EQ(ToUtf8(AlarmTimeText(c.time, country)), c.text);
    }
}

}  // namespace
}  // namespace quirls
