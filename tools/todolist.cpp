// The ToDo list's texts, sort, find and print selection.
#include "tools/todolist.h"

#include <utility>

#include "platform/clock.h"
#include "platform/country.h"
#include "tui/datetime.h"

namespace quirls {

namespace {

constexpr unsigned char AttachedMark = 0xFE;   // ■

Text TwoDigits(int n) { return PadLeft(NumberToText(n), 2, '0'); }

// The priority as shown and printed: byte 0 (none) is a blank, never a NUL character.
char PriorityChar(const ToDoEntry& e) { return e.Priority == 0 ? ' ' : static_cast<char>(e.Priority); }

Text HourMinute(const DateTime& d) { return TwoDigits(d.hour) + Country.TimeSeparator + TwoDigits(d.minute); }

// The day right-aligned in two places and the month's abbreviation (three blanks for a month
// that is not one), or five blanks without a due date.
Text DueDay(const ToDoEntry& e, const DateTime& d) {
    if (!e.HasDueDate()) return Text(5, ' ');
    return PadLeft(NumberToText(d.day), 2) + PadRight(ShortMonthName(d.month), 3);
}

char OverdueMark(const ToDoEntry& e, std::uint32_t now) { return e.HasDueDate() && now >= e.Due ? '!' : ' '; }

Text Fitted(const Text& text, std::size_t width) { return PadRight(text.substr(0, width), width); }

}  // namespace

Text ToDoListLine(const ToDoEntry& entry, std::uint32_t now) {
    const DateTime d = UnpackDateTime(entry.Due);
    Text line(1, entry.AttachedQuirl != 0 ? static_cast<char>(AttachedMark) : ' ');
    line += Fitted(entry.Description, 57);
    line += Fitted(entry.Who, 3) + "  ";
    line += d.hour == 0 && d.minute == 0 ? Text(5, ' ') : HourMinute(d);
    line += ' ';
    line += DueDay(entry, d);
    line += OverdueMark(entry, now);
    line += PriorityChar(entry);
    line += ' ';
    return line;
}

Text ToDoEndLine() { return PadRight("--end", ToDoListLineWidth, '-'); }

Text ToDoPrintLine(const ToDoEntry& entry, std::uint32_t now) {
    const DateTime d = UnpackDateTime(entry.Due);
    Text line = Fitted(entry.Description, 57);
    line += Fitted(entry.Who, 3) + " ";
    line += d.hour != 0 || d.minute != 0 ? HourMinute(d) + " " : Text(6, ' ');
    line += DueDay(entry, d);
    line += OverdueMark(entry, now);
    line += ' ';
    line += PriorityChar(entry);
    line += ' ';
    return line;
}

Text ToDoPrintHeading() { return Text(" Description") + Text(45, ' ') + "|Who  |Time|When|O|P"; }
Text ToDoLogHeading() { return Text("Description") + Text(44, ' ') + "|Who  |Time|When|O|P"; }

namespace {

// The due date's key: the stamp taken unsigned and shifted right by one, in decimal. The
// digits are padded with zeros to ten places so that a stamp of more digits (every date from
// 2040 on has ten) does not sort before a stamp of fewer; undated entries still come first.
Text DueKey(const ToDoEntry& e) { return PadLeft(NumberToText(e.Due >> 1), 10, '0'); }

Text SortKeyOf(const ToDoEntry& e, std::uint8_t key, bool primary) {
    switch (key) {
        case SortByPriority: {
            Text t(1, static_cast<char>(e.Priority));
            return primary ? PadRight(t, 3) : t;
        }
        case SortByDueDate: return DueKey(e);
        case SortByWho: {
            Text t = UpperCase(e.Who);
            return primary ? PadRight(t, 3) : t;
        }
        case SortByDescription:
        default: {
            Text t = UpperCase(e.Description);
            return primary ? PadRight(t, 80) : t;
        }
    }
}

struct Keyed {
    Text key;
    ToDoEntry entry;
};

// The quicksort of the list over places lo..hi, the middle entry as the pivot.
void QuickSort(std::vector<Keyed>& items, int lo, int hi) {
    while (lo < hi) {
        const Text pivot = items[static_cast<std::size_t>((lo + hi) / 2)].key;
        int i = lo, j = hi;
        do {
            while (items[static_cast<std::size_t>(i)].key < pivot) ++i;
            while (pivot < items[static_cast<std::size_t>(j)].key) --j;
            if (i <= j) {
                std::swap(items[static_cast<std::size_t>(i)], items[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller part recursively, the larger one in this loop: the depth stays small.
        if (j - lo < hi - i) {
            if (lo < j) QuickSort(items, lo, j);
            lo = i;
        } else {
            if (i < hi) QuickSort(items, i, hi);
            hi = j;
        }
    }
}

}  // namespace

Text ToDoSortText(const ToDoEntry& entry, std::uint8_t primary, std::uint8_t secondary) {
    return SortKeyOf(entry, primary, true) + SortKeyOf(entry, secondary, false);
}

void SortToDoEntries(std::vector<ToDoEntry>& entries, std::uint8_t primary, std::uint8_t secondary) {
    if (entries.size() < 2) return;
    std::vector<Keyed> items;
    items.reserve(entries.size());
    for (ToDoEntry& e : entries) items.push_back({ToDoSortText(e, primary, secondary), std::move(e)});
    QuickSort(items, 0, static_cast<int>(items.size()) - 1);
    for (std::size_t i = 0; i < items.size(); ++i) entries[i] = std::move(items[i].entry);
}

std::optional<std::size_t> FindToDoEntry(const std::vector<ToDoEntry>& entries, std::size_t from, const Text& text) {
    const Text sought = UpperCase(text);
    for (std::size_t i = from + 1; i < entries.size(); ++i)
        if (UpperCase(entries[i].Description).find(sought) != std::string::npos) return i;
    return std::nullopt;
}

std::vector<std::size_t> ToDoPrintSelection(const std::vector<ToDoEntry>& entries, ToDoPrintRange range,
                                            std::size_t bar, std::uint32_t today) {
    std::vector<std::size_t> chosen;
    const std::size_t n = entries.size();
    std::size_t first = 0, last = n;   // [first, last)
    if (range == ToDoPrintRange::TopToBar) last = std::min(n, bar + 1);
    if (range == ToDoPrintRange::BarToBottom) first = std::min(n, bar);
    DateTime endOfDay = UnpackDateTime(today);
    endOfDay.hour = 23;
    endOfDay.minute = 59;
    endOfDay.second = 0;
    const std::uint32_t limit = PackDateTime(endOfDay);
    for (std::size_t i = first; i < last; ++i) {
        if (range == ToDoPrintRange::TodayOrEarlier && entries[i].Due > limit) continue;
        chosen.push_back(i);
    }
    return chosen;
}

}  // namespace quirls
