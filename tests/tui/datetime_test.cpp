// Date and time texts: the short form both ways, completion of what the user types, the
// long forms and the calendar rules, under each of the three date orders.
#include "tui/datetime.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/country.h"
#include "tests/tui/datestamp.h"

namespace quirls {
namespace {

// Exercises the date and time functions by comparing their results with fixed texts and packed
// stamps. The text functions take their field order and separators from the global Country, so
// each test in this fixture calls UseOrder before converting anything. SetUp keeps a copy of the
// global and TearDown puts it back, so one test's settings don't reach the next. The Calendar
// tests at the end set no country and do without the fixture.
class DateTexts : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Country; }
    void TearDown() override { Country = saved_; }
    // Order 0 is month first, 1 day first, 2 year first. Leaving out the separators resets them to
    // '/' and ':', so a plain UseOrder(0) also undoes an earlier call with '.'.
    void UseOrder(int order, char ds = '/', char ts = ':') {
        Country.DateOrder = static_cast<std::uint8_t>(order);
        Country.DateSeparator = ds;
        Country.TimeSeparator = ts;
    }

private:
    CountryInfo saved_;
};

TEST_F(DateTexts, FormatFollowsDateOrderAndSeparators) {
    struct Case {
        int order;
        char ds, ts;
        const char* expected;
    } cases[] = {
        {0, '/', ':', "06/15/92 09:05"},
        {1, '/', ':', "15/06/92 09:05"},
        {2, '/', ':', "92/06/15 09:05"},
        {1, '.', '.', "15.06.92 09.05"},
        {2, '-', ':', "92-06-15 09:05"},
    };
    for (const Case& c : cases) {
        UseOrder(c.order, c.ds, c.ts);
        // The stamp has 30 seconds but the expected texts stop at the minute: the short form drops
        // seconds.
        EXPECT_EQ(FormatDateTime(Stamp(1992, 6, 15, 9, 5, 30)), Text(c.expected)) << "order " << c.order;
    }
}

TEST_F(DateTexts, EveryYearOfTheCalendarRoundTripsInFourteenCharacters) {
    for (int order = 0; order <= 2; ++order) {
        UseOrder(order);
        for (int year = FirstYear; year <= LastYear; ++year) {
            for (int month : {1, 2, 12}) {
                // Day 31 exists in January and December, and day 28 in each February, so no year
                // needs a leap-year case. Seconds stay 0 because the text can't carry them, and
                // any other value would be lost on the way back.
                DateStamp s = Stamp(year, month, month == 2 ? 28 : 31, 23, 59);
                Text text = FormatDateTime(s);
                // Eight characters of date, a space and five of time. ASSERT stops at the first
                // bad year instead of reporting hundreds.
                ASSERT_EQ(text.size(), 14u) << year;
                ASSERT_EQ(ParseDateTime(text), s) << ToUtf8(text) << " order " << order;
            }
        }
    }
}

// Two-digit years 80 to 99 mean 1980 to 1999, and 00 to 79 mean 2000 to 2079.
TEST_F(DateTexts, TwoDigitYearsPivotBetween1999And2000) {
    UseOrder(0);
    EXPECT_EQ(FormatDateTime(Stamp(1999, 12, 31, 23, 59)), Text("12/31/99 23:59"));
    EXPECT_EQ(FormatDateTime(Stamp(2000, 1, 1, 0, 0)), Text("01/01/00 00:00"));
    EXPECT_EQ(ParseDateTime("12/31/99 23:59"), Stamp(1999, 12, 31, 23, 59));
    EXPECT_EQ(ParseDateTime("01/01/00 00:00"), Stamp(2000, 1, 1));
    EXPECT_EQ(ParseDateTime("01/01/80 00:00"), Stamp(1980, 1, 1));
    // 79 is the last year of the window, 2079, not 1979.
    EXPECT_EQ(ParseDateTime("12/31/79 00:00"), Stamp(2079, 12, 31));
    // Stamps compare in time order across the pivot and past 2043.
    EXPECT_LT(Stamp(1999, 12, 31, 23, 59), Stamp(2000, 1, 1));
    EXPECT_LT(Stamp(2043, 12, 31), Stamp(2044, 1, 1));
    // InvalidDate sorts after the last minute of the calendar, so it can't equal a real stamp.
    EXPECT_LT(Stamp(2079, 12, 31, 23, 59), InvalidDate);
}

// Each field is two characters wide: a space may pad it, as in " 6/ 5/92", but "9:5" without
// padding fails. The separator character isn't compared with the country's, a missing time is an
// error, and text after the fourteenth character is ignored.
TEST_F(DateTexts, ParseAcceptsOnlyRealDatesAndTimes) {
    UseOrder(0);
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"02/29/92 00:00", true},  {"02/29/91 00:00", false}, {"02/29/00 00:00", true},
        {"12/25/91 24:00", false}, {"12/25/91 10:60", false}, {"12/25/91 23:59", true},
        {"13/01/92 00:00", false}, {"00/10/92 00:00", false}, {"04/31/92 00:00", false},
        {"06/15/92", false},       {"06/15/92 9:5", false},   {"06/15/92 ab:00", false},
        {" 6/ 5/92  9: 5", true},  {"06/15/-1 00:00", false}, {"06-15-92 10:30", true},
        {"06/15/92 10:30 and more", true},
    };
    for (const Case& c : cases) {
        DateStamp s = ParseDateTime(c.text);
        if (c.valid) EXPECT_NE(s, InvalidDate) << c.text;
        else EXPECT_EQ(s, InvalidDate) << c.text;
    }
    // Empty input counts as no date, a result distinct from InvalidDate.
    EXPECT_EQ(ParseDateTime(""), NoDate);
    EXPECT_EQ(ParseDateTime(" 6/ 5/92  9: 5"), Stamp(1992, 6, 5, 9, 5));
}

TEST_F(DateTexts, ParseReadsFieldsInTheDateOrder) {
    UseOrder(1);
    EXPECT_EQ(ParseDateTime("04/07/92 00:00"), Stamp(1992, 7, 4));
    UseOrder(2);
    EXPECT_EQ(ParseDateTime("92/07/04 12:30"), Stamp(1992, 7, 4, 12, 30));
}

// A lone number is the day, and two numbers are month and day in the country's order; with year
// first, "5/3" is May 3. A missing month or year comes from today, but a day left out after a
// separator becomes 1, and a missing time becomes 00:00, not today's 14:20. A typed time is kept
// as it stands, so "8:15" gains no zero.
TEST_F(DateTexts, CompletionFillsShortFormsFromToday) {
    const DateStamp june15 = Stamp(1992, 6, 15, 14, 20);
    struct Case {
        int order;
        const char* typed;
        const char* completed;
    } cases[] = {
        {0, "5", "06/05/92 00:00"},
        {0, "7/4", "07/04/92 00:00"},
        {0, "7/4/91", "07/04/91 00:00"},
        {0, "12/25 10:30", "12/25/92 10:30"},
        {0, "  7/4  ", "07/04/92 00:00"},
        {0, "/4", "06/04/92 00:00"},
        {0, "7/", "07/01/92 00:00"},
        {0, "12/25/92 10:30", "12/25/92 10:30"},
        {1, "5", "05/06/92 00:00"},
        {1, "4/7", "04/07/92 00:00"},
        {1, "4/7/93 8:15", "04/07/93 8:15"},
        {2, "5", "92/06/05 00:00"},
        {2, "5/3", "92/05/03 00:00"},
        {2, "5/", "92/05/01 00:00"},
        {2, "/3", "92/06/03 00:00"},
        {2, "93/5/3", "93/05/03 00:00"},
        {2, "5/3 10:30", "92/05/03 10:30"},
    };
    for (const Case& c : cases) {
        UseOrder(c.order);
        Text text = c.typed;
        // Completion rewrites its argument, hence the fresh copy for each case.
        CompleteDateTime(text, june15);
        EXPECT_EQ(text, Text(c.completed)) << "order " << c.order << " typed '" << c.typed << "'";
    }
}

TEST_F(DateTexts, CompletionUsesTheCountrySeparators) {
    UseOrder(1, '.', ':');
    // The slash typed here is replaced by the country's '.', while the time is kept.
    Text text = "4/7 09:30";
    CompleteDateTime(text, Stamp(1992, 6, 15));
    EXPECT_EQ(text, Text("04.07.92 09:30"));
    EXPECT_EQ(ParseDateTime(text), Stamp(1992, 7, 4, 9, 30));
    text = "4.7";
    CompleteDateTime(text, Stamp(1992, 6, 15));
    EXPECT_EQ(text, Text("04.07.92 00:00"));
    EXPECT_EQ(ParseDateTime(text), Stamp(1992, 7, 4));
}

TEST_F(DateTexts, CompletionAfterThePivotYear) {
    UseOrder(0);
    Text text = "3/1";
    // March is already past on December 20, yet the year filled in is the current one, not the
    // next.
    CompleteDateTime(text, Stamp(2026, 12, 20, 22, 0));
    EXPECT_EQ(text, Text("03/01/26 00:00"));
    EXPECT_EQ(ParseDateTime(text), Stamp(2026, 3, 1));
}

TEST_F(DateTexts, HintNamesTheFieldsInOrder) {
    UseOrder(0);
    EXPECT_EQ(DateTimeHint(), Text("M/D/YY HH:MM"));
    UseOrder(1, '.', '.');
    EXPECT_EQ(DateTimeHint(), Text("D.M.YY HH.MM"));
    UseOrder(2, '-');
    EXPECT_EQ(DateTimeHint(), Text("YY-M-D HH:MM"));
    // An order outside 0 to 2 gives an empty hint.
    UseOrder(7);
    EXPECT_EQ(DateTimeHint(), Text());
}

// Only order 1 puts the day first in the long date; orders 0 and 2 share the month-first form.
// StampText is day first under both orders tried, pads the day to two columns and takes just the
// time separator from the country.
TEST_F(DateTexts, LongDateAndStamp) {
    UseOrder(0);
    EXPECT_EQ(LongDate(Stamp(1992, 6, 15)), Text("June 15, 1992, Monday"));
    EXPECT_EQ(LongDate(Stamp(2000, 1, 5)), Text("January 5, 2000, Wensday"));
    UseOrder(2);
    EXPECT_EQ(LongDate(Stamp(1992, 6, 15)), Text("June 15, 1992, Monday"));
    UseOrder(1, '.', '.');
    EXPECT_EQ(LongDate(Stamp(1992, 6, 5)), Text("5 June 1992, Friday"));
    EXPECT_EQ(StampText(Stamp(1992, 6, 5, 9, 5)), Text(" 5 Jun 1992  09.05"));
    UseOrder(0);
    EXPECT_EQ(StampText(Stamp(2031, 11, 25, 17, 45)), Text("25 Nov 2031  17:45"));
    EXPECT_EQ(StampText(NoDate), Text());
}

// Weekdays count from 0 for Sunday to 6 for Saturday.
TEST(Calendar, WeekdaysOfKnownDates) {
    EXPECT_EQ(DayOfWeek(1992, 6, 15), 1);   // Monday
    EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);    // Saturday
    EXPECT_EQ(DayOfWeek(1992, 2, 28), 5);   // Friday
    EXPECT_EQ(DayOfWeek(1980, 1, 1), 2);    // Tuesday
    EXPECT_EQ(DayOfWeek(2079, 12, 31), 0);  // Sunday
}

// IsValidDate takes month, day, year, unlike DayOfWeek, which takes the year first. It accepts
// 1980 to 2079 only, whereas DaysInMonth also answers for 2100.
TEST(Calendar, ValidDatesAndLeapYears) {
    EXPECT_TRUE(IsValidDate(2, 29, 1992));
    EXPECT_FALSE(IsValidDate(2, 29, 1991));
    EXPECT_TRUE(IsValidDate(2, 29, 2000));   // divisible by 400
    EXPECT_FALSE(IsValidDate(1, 1, 1979));
    EXPECT_TRUE(IsValidDate(1, 1, 1980));
    EXPECT_TRUE(IsValidDate(12, 31, 2079));
    EXPECT_FALSE(IsValidDate(1, 1, 2080));
    EXPECT_FALSE(IsValidDate(0, 1, 1990));
    EXPECT_FALSE(IsValidDate(13, 1, 1990));
    EXPECT_FALSE(IsValidDate(4, 31, 1990));
    EXPECT_FALSE(IsValidDate(4, 0, 1990));
    EXPECT_EQ(DaysInMonth(2, 2100), 28);     // not a leap year, by the hundred rule
}

// The built-in % truncates toward zero, so -8 % 7 is -1; FloorMod rounds the quotient down to -2
// and leaves -8 + 14 = 6.
TEST(Calendar, FloorModNeverNegativeForPositiveDivisor) {
    EXPECT_EQ(FloorMod(-1, 7), 6);
    EXPECT_EQ(FloorMod(-7, 7), 0);
    EXPECT_EQ(FloorMod(-8, 7), 6);
    EXPECT_EQ(FloorMod(8, 7), 1);
    EXPECT_EQ(FloorMod(0, 7), 0);
}

}  // namespace
}  // namespace quirls
