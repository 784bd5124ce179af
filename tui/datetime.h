// Dates and times: packed date-time stamps, their texts, and calendar arithmetic.
//
// A stamp is the DOS directory format: bits 25-31 year - 1980, 21-24 month, 16-20 day,
// 11-15 hour, 5-10 minute, 0-4 seconds / 2; 0 means no date. It is held unsigned so that
// stamps compare in time order for every year up to 2107 (a signed value turns negative
// from 2044 on). The parser's "invalid text" answer is InvalidDate (all bits set, the -1
// of the 32-bit stamp), which no stored value ever is.
//
// Every text follows the country's date order and separators in force (platform/country.h),
// so a text written under one order reads back correctly only under the same one. The short
// form carries the year modulo 100: 80-99 are 1980-1999, 00-79 are 2000-2079, so every year
// the calendar accepts (1980 to 2079) formats into 14 characters and parses back unchanged.
//
// No screen code lives here: the monitors and the recovery tool link these texts too.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/text.h"

namespace quirls {

using DateStamp = std::uint32_t;

inline constexpr DateStamp NoDate = 0;
inline constexpr DateStamp InvalidDate = 0xFFFFFFFFu;

// The first and last year the calendar, the picker and the short texts accept.
inline constexpr int FirstYear = 1980;
inline constexpr int LastYear = 2079;

// The stamp packing, DateTime, Now and the weekday of a date come from the platform clock
// (platform/clock.h): DayOfWeek(year, month, day) there is the one weekday
// function (0 = Sunday).

// The 14-character short form, "06/15/92 09:05" in date order 0: three two-digit date fields
// joined by the date separator, a blank, hours, the time separator and minutes (always the
// 24-hour clock). 0 is formatted like any other stamp ("00/00/80 00:00"); callers that show
// "no date" as an empty text test for 0 themselves.
Text FormatDateTime(DateStamp stamp);

// Reads five two-character fields at positions 1, 4, 7, 10 and 13 of the text (the
// characters between them are not looked at). An empty text gives NoDate; a field that is
// not a number, a day that does not exist, an hour above 23 or a minute above 59 gives
// InvalidDate. Seconds are 0.
DateStamp ParseDateTime(const Text& text);

// Fills in what a short form leaves out from the date `now`: a bare number is a day of the
// current month; two numbers are month and day (orders 0 and 2) or day and month (order 1)
// of the current year; a missing time is midnight; single-digit date fields get a leading
// zero. Never fails, but the result may not parse.
void CompleteDateTime(Text& text);
void CompleteDateTime(Text& text, DateStamp now);

// The pattern shown beside date fields: "M/D/YY HH:MM" in order 0 with the default separators.
Text DateTimeHint();

// "June 15, 1992, Monday" (orders 0 and 2) or "15 June 1992, Monday" (order 1).
Text LongDate(DateStamp stamp);

// The stamp the editor inserts: " 5 Jun 1992  09:05"; empty for 0.
Text StampText(DateStamp stamp);

// A day that exists, in the years 1980 to 2079.
bool IsValidDate(int month, int day, int year);
// The last day of the month (February by the leap-year rule).
int DaysInMonth(int month, int year);
// The remainder of a / b rounded towards minus infinity: never negative for a positive b.
int FloorMod(int a, int b);

// Month and weekday names as the program spells them (months 1-12, weekdays 0 = Sunday).
Text ShortMonthName(int month);
Text LongMonthName(int month);
Text ShortDayName(int weekday);
Text LongDayName(int weekday);

}  // namespace quirls
