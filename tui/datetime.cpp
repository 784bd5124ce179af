// Dates and times: the short form, its completion and parsing, long forms, the calendar.
//
// Text positions in the completion rules are 1-based, as the rules are stated; the helpers
// At and InsertAt keep that numbering so each rule reads as one line.
#include "tui/datetime.h"

#include "platform/country.h"

namespace quirls {

namespace {

const char* const ShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const LongMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
const char* const ShortDays[7] = {"Sun", "Mon", "Tue", "Wen", "Thu", "Fri", "Sat"};
const char* const LongDays[7] = {"Sunday", "Monday", "Tuesday", "Wensday", "Thursday", "Friday", "Saturday"};
// The 29 for February is not read: DaysInMonth answers for month 2 before it gets to this table.
const int MonthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The date order and separators in force, read once per text so one text never mixes two.
struct DateConventions {
    int order;
    char dateSep;
    char timeSep;
};

DateConventions CurrentDateConventions() {
    return DateConventions{Country.DateOrder, Country.DateSeparator, Country.TimeSeparator};
}

Text TwoDigits(int value) { return PadLeft(NumberToText(value), 2, '0'); }

// The character at 1-based position `pos`, or 0 past the end.
char At(const Text& text, std::size_t pos) {
    return pos >= 1 && pos <= text.size() ? static_cast<char>(text[pos - 1]) : '\0';
}

// Inserts at 1-based position `pos`; past the end it appends.
void InsertAt(Text& text, std::size_t pos, const Text& what) {
    std::size_t at = pos < 1 ? 0 : pos - 1;
    if (at > text.size()) at = text.size();
    text.insert(at, what);
}

std::size_t Count(const Text& text, char c) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<char>(text[i]) == c) ++n;
    return n;
}

Text ZeroPad(const Text& text) { return PadLeft(text, 2, '0'); }

// A field of the short form as a decimal integer: leading blanks and one sign allowed,
// at least one digit, nothing after the digits.
bool FieldValue(const Text& text, std::size_t pos, int& value) {
    // The field is the two characters from `pos`, cut at the end of the text; a field that lies
    // wholly past the end has no digits and fails below.
    std::size_t i = pos - 1, end = pos + 1;
    if (end > text.size()) end = text.size();
    while (i < end && text[i] == ' ') ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= end) return false;
    int v = 0;
    for (; i < end; ++i) {
        // A blank after a digit is refused too, so " 5" reads as 5 but "5 " is no number.
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    // A negative value is passed on as read; the range checks in ParseDateTime refuse it.
    value = negative ? -v : v;
    return true;
}

// A two-digit year: 80-99 are the 1900s, 00-79 the 2000s. Anything else is no year.
int FullYear(int yy) {
    // The -1 lies outside the years IsValidDate accepts, so ParseDateTime needs no separate test
    // for it.
    if (yy < 0 || yy > 99) return -1;
    return yy >= 80 ? 1900 + yy : 2000 + yy;
}

}  // namespace

Text FormatDateTime(DateStamp stamp) {
    DateConventions c = CurrentDateConventions();
    DateTime d = UnpackDateTime(stamp);
    Text year = TwoDigits(d.year % 100), month = TwoDigits(d.month), day = TwoDigits(d.day);
    Text date;
    switch (c.order) {
        case 1: date = day + c.dateSep + month + c.dateSep + year; break;
        case 2: date = year + c.dateSep + month + c.dateSep + day; break;
        // Any order other than 1 and 2 is written month first, and ParseDateTime reads it back the
        // same way.
        default: date = month + c.dateSep + day + c.dateSep + year; break;
    }
    Text text = date + ' ' + TwoDigits(d.hour) + c.timeSep + TwoDigits(d.minute);
    return text.substr(0, 14);
}

DateStamp ParseDateTime(const Text& full) {
    Text text = full.substr(0, 14);
    // Only a text with no characters means "no date"; one made of blanks fails in FieldValue and
    // gives InvalidDate.
    if (text.empty()) return NoDate;
    int f[5];
    // Fields start every third character, so "06/15/92 09:05" gives 6, 15, 92, 9 and 5, whatever
    // the separators are.
    for (int i = 0; i < 5; ++i)
        if (!FieldValue(text, static_cast<std::size_t>(1 + 3 * i), f[i])) return InvalidDate;
    // The three date fields get their meaning from the order in force now, which must be the one
    // the text was written under.
    int month, day, yy;
    switch (CurrentDateConventions().order) {
        case 1: day = f[0], month = f[1], yy = f[2]; break;
        case 2: yy = f[0], month = f[1], day = f[2]; break;
        default: month = f[0], day = f[1], yy = f[2]; break;
    }
    int year = FullYear(yy);
    if (!IsValidDate(month, day, year)) return InvalidDate;
    if (f[3] < 0 || f[3] > 23 || f[4] < 0 || f[4] > 59) return InvalidDate;
    DateTime when;
    when.year = year;
    when.month = month;
    when.day = day;
    when.hour = f[3];
    when.minute = f[4];
    when.second = 0;
    return PackDateTime(when);
}

void CompleteDateTime(Text& text) { CompleteDateTime(text, Now()); }

// Edits the text in place until the date fills its first 8 characters, then adds a time if there
// is none. The number of date separators tells which fields were typed: none is a bare day, one
// leaves out the year, two is a full date. The examples below take 15 June 1992 as `now` and "/"
// and ":" as separators.
void CompleteDateTime(Text& text, DateStamp now) {
    DateConventions c = CurrentDateConventions();
    const char ds = c.dateSep, ts = c.timeSep;
    Text today = FormatDateTime(now);
    // The fields of `now` in the order in force: t1 is the month in order 0, the day in order 1
    // and the year in order 2.
    Text t1 = today.substr(0, 2), t2 = today.substr(3, 2), t3 = today.substr(6, 2);
    Text midnight = Text(" 00") + ts + "00";

    text = TrimBlanks(text);
    // "/" and ":" are accepted in typed text under any country setting. This has to precede the
    // count below, which looks for the country's own separator.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.at(i) == '/') text.at(i) = ds;
        else if (text.at(i) == ':') text.at(i) = ts;
    }
    std::size_t seps = Count(text, ds);

    if (c.order == 2) {
        if (seps == 0) {
            text = t1 + ds + t2 + ds + ZeroPad(text) + midnight;
        } else {
            if (seps == 1) {
                // "/15" has no month and takes the current one, giving "06/15"; the next rule pads
                // "6/15" to the same text.
                if (At(text, 1) == ds) InsertAt(text, 1, t2);
                if (At(text, 2) == ds) InsertAt(text, 1, "0");
                // Completes the day while the text is still just month and day: "06/" becomes
                // "06/01" and "06/5" becomes "06/05".
                if (text.size() == 3) text += "01";
                else if (text.size() == 4) InsertAt(text, 4, "0");
                // With the year in front the text has the full three-field form, and the rules
                // below treat it like one typed whole.
                text = t1 + ds + text;
            }
            if (At(text, 1) == ds) InsertAt(text, 1, t1);
            if (At(text, 2) == ds) InsertAt(text, 1, "0");
            // Each missing field is tested at the place where its separator would then stand,
            // which holds only because the fields before it already have two digits.
            if (At(text, 4) == ds) InsertAt(text, 4, "01");
            if (At(text, 5) == ds) InsertAt(text, 4, "0");
            // The blank marks the end of the day when no time follows, so the two tests below work
            // in both cases: "92/06/5" becomes "92/06/05" and "92/06/" becomes "92/06/01".
            text += ' ';
            if (At(text, 8) == ' ') InsertAt(text, 7, "0");
            if (At(text, 7) == ' ') InsertAt(text, 7, "01");
        }
    } else {
        if (seps == 0) {
            if (c.order == 0) text = t1 + ds + ZeroPad(text) + ds + t3 + midnight;
            else text = ZeroPad(text) + ds + t2 + ds + t3 + midnight;
        } else {
            if (seps == 1) {
                // The second separator goes after the two typed numbers but before any time: "6/15
                // 09:30" becomes "6/15/ 09:30", and the year is filled in further down.
                std::size_t blank = text.find(' ');
                if (blank == std::string::npos) text += ds;
                else text.insert(blank, Text(1, ds));
                // With one separator a missing first field is taken from `now`; with two typed
                // separators the rule further down uses "01" instead.
                if (At(text, 1) == ds) InsertAt(text, 1, t1);
                if (At(text, 2) == ds) InsertAt(text, 1, "0");
                if (At(text, 4) == ds) InsertAt(text, 4, "01");
                if (At(text, 5) == ds) InsertAt(text, 4, "0");
                // Sends the text on through the block below, which puts in the year.
                seps = 2;
            }
            // A text with more than two separators skips these rules and keeps its date fields as
            // typed.
            if (seps == 2) {
                if (At(text, 1) == ds) InsertAt(text, 1, "01");
                if (At(text, 2) == ds) InsertAt(text, 1, "0");
                if (At(text, 4) == ds) InsertAt(text, 4, "01");
                if (At(text, 5) == ds) InsertAt(text, 4, "0");
                // A missing year shows as a blank at position 7, also when the text ends there:
                // "06/15/" becomes "06/15/92".
                text += ' ';
                if (At(text, 7) == ' ') InsertAt(text, 7, t3);
            }
        }
    }

    while (!text.empty() && text[text.size() - 1] == ' ') text.erase(text.size() - 1);
    // A finished date alone is 8 characters; from 9 on a time is taken to be present. `midnight`
    // brings its own blank, so the sum is the full 14.
    if (text.size() < 9) text += midnight;
    text = text.substr(0, 14);
}

Text DateTimeHint() {
    DateConventions c = CurrentDateConventions();
    switch (c.order) {
        case 0: return Text("M") + c.dateSep + "D" + c.dateSep + "YY HH" + c.timeSep + "MM";
        case 1: return Text("D") + c.dateSep + "M" + c.dateSep + "YY HH" + c.timeSep + "MM";
        case 2: return Text("YY") + c.dateSep + "M" + c.dateSep + "D HH" + c.timeSep + "MM";
        // An order outside 0 to 2 gives no hint, although FormatDateTime would write such a date
        // month first.
        default: return Text();
    }
}

Text LongDate(DateStamp stamp) {
    DateTime d = UnpackDateTime(stamp);
    Text weekday = LongDayName(DayOfWeek(d.year, d.month, d.day));
    switch (CurrentDateConventions().order) {
        case 0:
        case 2:
            return LongMonthName(d.month) + " " + NumberToText(d.day) + ", " + NumberToText(d.year) + ", " + weekday;
        case 1:
            return NumberToText(d.day) + " " + LongMonthName(d.month) + " " + NumberToText(d.year) + ", " + weekday;
        default: return Text();
    }
}

Text StampText(DateStamp stamp) {
    if (stamp == NoDate) return Text();
    DateTime d = UnpackDateTime(stamp);
    // The day is padded with a blank, not a zero, and the month has three letters, so the text is
    // 18 characters long for any valid date.
    return PadLeft(NumberToText(d.day), 2) + " " + ShortMonthName(d.month) + " " + NumberToText(d.year) + "  " +
           TwoDigits(d.hour) + CurrentDateConventions().timeSep + TwoDigits(d.minute);
}

int DaysInMonth(int month, int year) {
    // The 0 for a month outside 1 to 12 lets IsValidDate refuse every day of it without a month
    // test of its own.
    if (month < 1 || month > 12) return 0;
    if (month == 2) {
        bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        return leap ? 29 : 28;
    }
    return MonthDays[month - 1];
}

bool IsValidDate(int month, int day, int year) {
    if (year < FirstYear || year > LastYear) return false;
    return day >= 1 && day <= DaysInMonth(month, year);
}

int FloorMod(int a, int b) {
    // The % operator rounds the quotient towards zero, so the remainder takes the sign of `a`: -1
    // % 7 is -1, and adding 7 gives 6. `b` must not be 0.
    int r = a % b;
    if (r != 0 && ((r < 0) != (b < 0))) r += b;
    return r;
}

// A number out of range gives an empty text here and in the three functions below, so an unchecked
// month or weekday cannot index past a table.
Text ShortMonthName(int month) { return month >= 1 && month <= 12 ? Text(ShortMonths[month - 1]) : Text(); }
Text LongMonthName(int month) { return month >= 1 && month <= 12 ? Text(LongMonths[month - 1]) : Text(); }
Text ShortDayName(int weekday) { return weekday >= 0 && weekday <= 6 ? Text(ShortDays[weekday]) : Text(); }
Text LongDayName(int weekday) { return weekday >= 0 && weekday <= 6 ? Text(LongDays[weekday]) : Text(); }

}  // namespace quirls
