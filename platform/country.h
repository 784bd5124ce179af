// Country information: date order, separators and the 12/24-hour switch, as DOS function
// 38h reports them. On this platform they come from the locale at start (`LoadCountryInfo`),
// then the settings record may override them (start-up). Every date, time and number text
// reads the one global `Country`.
#pragma once

#include <cstdint>
#include <string>

namespace quirls {

struct CountryInfo {
    std::uint8_t DateOrder = 0;         // 0 month/day/year, 1 day/month/year, 2 year/month/day
    char DateSeparator = '/';           // CP437 characters
    char TimeSeparator = ':';
    char ThousandsSeparator = ',';
    char DecimalSeparator = '.';
    std::uint8_t Clock24 = 0;           // nonzero: 24-hour time
};

// The one instance; holds the defaults above until `LoadCountryInfo` runs.
extern CountryInfo Country;

// Reads the locale (setlocale(LC_ALL, "") then nl_langinfo and localeconv) into `Country`.
void LoadCountryInfo();

// The rule behind `LoadCountryInfo`, on the locale's texts (UTF-8): D_FMT and T_FMT as
// nl_langinfo gives them, the thousands and decimal separators as localeconv gives them.
CountryInfo CountryFromLocaleTexts(const std::string& dateFormat, const std::string& timeFormat,
                                   const std::string& thousands, const std::string& decimal);

// The settings record's "Override DOS country info": the date order from its choice
// (a choice above 2 counts as 0), separators "/", ":", ",", "." and 24-hour time.
void OverrideCountry(std::uint8_t dateFormat);

}  // namespace quirls
