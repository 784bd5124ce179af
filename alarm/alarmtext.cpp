// The alarm's date-time text; see alarmtext.h.
#include "alarm/alarmtext.h"

#include "platform/clock.h"

namespace quirls {
namespace {

// Builds the alarm's display text from a packed date-time: the stamp is unpacked, each field
// becomes two digits, and the country information gives the order and separators.
Text TwoDigits(int value) {
    // The remainder keeps only the last two digits of a year, so 2079 gives "79".
    value %= 100;
    Text t;
    t += static_cast<char>('0' + value / 10);
    t += static_cast<char>('0' + value % 10);
    return t;
}

}  // namespace

Text AlarmTimeText(std::int32_t time, const CountryInfo& country) {
    DateTime dt = UnpackDateTime(static_cast<std::uint32_t>(time));
    Text month = TwoDigits(dt.month), day = TwoDigits(dt.day), year = TwoDigits(dt.year);
    char s = country.DateSeparator;
    Text date;
    switch (country.DateOrder) {
        case 1: date = day + s + month + s + year; break;
        case 2: date = year + s + month + s + day; break;
        default: date = month + s + day + s + year; break;
    }
    return date + ' ' + TwoDigits(dt.hour) + country.TimeSeparator + TwoDigits(dt.minute);
}

}  // namespace quirls
