// Country information from the locale: the date order and separator from D_FMT, the time
// separator and 12/24-hour switch from T_FMT, the number separators from localeconv. Texts
// the locale gives in UTF-8 become CP437 characters; one without a CP437 form becomes a
// blank (the narrow no-break space of some locales) rather than "?".
#include "platform/country.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/text.h"

namespace quirls {

CountryInfo Country;

namespace {

char Cp437Char(const std::string& utf8, char fallback) {
    if (utf8.empty()) return fallback;
    Text t = FromUtf8(utf8);
    if (t.empty()) return fallback;
    if (t[0] == '?' && utf8[0] != '?') return ' ';
    return static_cast<char>(t[0]);
}

// Expands the composite conversions that stand for a whole date or time.
std::string ExpandFormat(const std::string& format) {
    std::string out;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            // Skip the E and O modifiers and glibc's flag characters.
            std::size_t k = i + 1;
            while (k < format.size() && (format[k] == 'E' || format[k] == 'O' || format[k] == '-' ||
                                         format[k] == '_' || format[k] == '0' || format[k] == '^' ||
                                         format[k] == '#'))
                ++k;
            if (k >= format.size()) break;
            c = format[k];
            if (c == 'D') out += "%m/%d/%y";
            else if (c == 'F') out += "%Y-%m-%d";
            else if (c == 'T') out += "%H:%M:%S";
            else if (c == 'R') out += "%H:%M";
            else if (c == 'r') out += "%I:%M:%S %p";
            else { out += '%'; out += c; }
            i = k;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

CountryInfo CountryFromLocaleTexts(const std::string& dateFormat, const std::string& timeFormat,
                                   const std::string& thousands, const std::string& decimal) {
    CountryInfo info;

    // Date: the order in which day, month and year first appear, and the text between the
    // first two fields.
    std::string d = ExpandFormat(dateFormat);
    int dayAt = -1, monthAt = -1, yearAt = -1, seen = 0;
    std::string separator;
    bool collecting = false;
    for (std::size_t i = 0; i < d.size(); ++i) {
        if (d[i] == '%' && i + 1 < d.size()) {
            char c = d[++i];
            int* slot = nullptr;
            if (c == 'd' || c == 'e') slot = &dayAt;
            else if (c == 'm' || c == 'b' || c == 'B' || c == 'h') slot = &monthAt;
            else if (c == 'y' || c == 'Y' || c == 'C' || c == 'G' || c == 'g') slot = &yearAt;
            if (slot && *slot < 0) {
                *slot = seen++;
                collecting = seen == 1;
            }
        } else if (collecting && seen == 1) {
            separator += d[i];
        }
    }
    if (yearAt == 0) info.DateOrder = 2;
    else if (dayAt >= 0 && monthAt >= 0 && dayAt < monthAt) info.DateOrder = 1;
    else info.DateOrder = 0;
    std::string trimmed;
    for (char c : separator)
        if (c != ' ' || separator.find_first_not_of(' ') == std::string::npos) trimmed += c;
    if (!trimmed.empty()) info.DateSeparator = Cp437Char(trimmed, '/');

    // Time: 24-hour when the hour is %H or %k; the separator follows the hour field.
    std::string t = ExpandFormat(timeFormat);
    info.Clock24 = 1;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != '%') continue;
        char c = t[i + 1];
        if (c == 'H' || c == 'k' || c == 'I' || c == 'l') {
            info.Clock24 = (c == 'H' || c == 'k') ? 1 : 0;
            std::size_t after = i + 2;
            std::size_t next = t.find('%', after);
            std::string sep = t.substr(after, next == std::string::npos ? std::string::npos : next - after);
            if (!sep.empty()) info.TimeSeparator = Cp437Char(sep, ':');
            break;
        }
        ++i;
    }
    if (t.empty()) info.Clock24 = 1;

    info.ThousandsSeparator = Cp437Char(thousands, ',');
    info.DecimalSeparator = Cp437Char(decimal, '.');
    if (info.DateOrder > 2) info.DateOrder = 0;
    return info;
}

void LoadCountryInfo() {
    setlocale(LC_ALL, "");
    const char* dfmt = nl_langinfo(D_FMT);
    const char* tfmt = nl_langinfo(T_FMT);
    const struct lconv* lc = localeconv();
    Country = CountryFromLocaleTexts(dfmt ? dfmt : "", tfmt ? tfmt : "",
                                     lc && lc->thousands_sep ? lc->thousands_sep : "",
                                     lc && lc->decimal_point ? lc->decimal_point : "");
}

void OverrideCountry(std::uint8_t dateFormat) {
    Country.DateOrder = dateFormat > 2 ? 0 : dateFormat;
    Country.DateSeparator = '/';
    Country.TimeSeparator = ':';
    Country.ThousandsSeparator = ',';
    Country.DecimalSeparator = '.';
    Country.Clock24 = 1;
}

}  // namespace quirls
