// The ToDo list's texts and orderings, apart from any screen: the line an entry shows in the
// list, the line it prints (and logs), the sort on two keys, the find, and which entries a
// printout takes.
//
// Column widths are fixed: a list line is 77 characters, a print line 76, so the columns
// line up under their headings. Times use the country's time separator; an entry is overdue
// ("!") when it has a due date and the current date and time is not below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text.h"
#include "tools/todorecord.h"

namespace quirls {

inline constexpr std::size_t ToDoListLineWidth = 77;

// The sort keys as the settings store them (ToDoSort1, ToDoSort2).
enum ToDoSortKey : std::uint8_t {
    SortByDescription = 0,
    SortByPriority = 1,
    SortByDueDate = 2,
    SortByWho = 3,
};

// "■" for an attached quirl, description, who, due time and day, "!" when overdue, priority.
Text ToDoListLine(const ToDoEntry& entry, std::uint32_t now);
// The closing line after the last entry: "--end" filled with "-".
Text ToDoEndLine();
// Description, who, due time and day, "!" when overdue, priority.
Text ToDoPrintLine(const ToDoEntry& entry, std::uint32_t now);

// The headings above the printed list and above the deleted-entries log.
Text ToDoPrintHeading();
Text ToDoLogHeading();

// The text an entry sorts by: the primary key's text followed by the secondary key's.
Text ToDoSortText(const ToDoEntry& entry, std::uint8_t primary, std::uint8_t secondary);
// Sorts the entries by those texts as byte strings (equal keys keep no particular order).
void SortToDoEntries(std::vector<ToDoEntry>& entries, std::uint8_t primary, std::uint8_t secondary);

// The index of the first entry after `from` (0-based; entries from+1 on are tried) whose
// description holds `text`, both taken in capitals; nothing when none does.
std::optional<std::size_t> FindToDoEntry(const std::vector<ToDoEntry>& entries, std::size_t from, const Text& text);

// What a printout takes.
enum class ToDoPrintRange : std::uint8_t { All = 0, TopToBar = 1, BarToBottom = 2, TodayOrEarlier = 3 };
// The indices (0-based) of the entries printed, `bar` being the highlighted entry's index
// (0-based; the closing line is entries.size()) and `today` any stamp of the current day.
std::vector<std::size_t> ToDoPrintSelection(const std::vector<ToDoEntry>& entries, ToDoPrintRange range,
                                            std::size_t bar, std::uint32_t today);

}  // namespace quirls
