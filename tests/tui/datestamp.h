// A packed date-time from its parts, for the tests of dates and the date picker.
#pragma once

#include "tui/datetime.h"

namespace quirls {

inline DateStamp Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    DateTime d;
    d.year = year;
    d.month = month;
    d.day = day;
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    return PackDateTime(d);
}

}  // namespace quirls
