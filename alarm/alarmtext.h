// The alarm's own date-time text: "Alarm set for " shows it, and a notify command gets it.
//
// Month, day and the year's last two digits, each of two digits, in the date order of the
// country information with its date separator; a blank; hour and minute on the 24-hour
// clock with the time separator. Two digits hold every year the program uses (1980-2079).
#pragma once

#include <cstdint>

#include "platform/country.h"
#include "platform/text.h"

namespace quirls {

Text AlarmTimeText(std::int32_t time, const CountryInfo& country);

}  // namespace quirls
