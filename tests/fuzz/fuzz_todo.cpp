// Decodes an arbitrary byte string as the data of a ToDo record and works the entries the
// way the list does: survival, list and print lines, both sort keys of every pair, a find,
// the print ranges, and a round trip through the encoder. Failures are crashes, hangs,
// leaks, and an entry that does not come back from its own bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/todolist.h"
#include "tools/todorecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirls;
    const ToDoRecordHeader header = DecodeToDoRecordHeader(data, size);
    std::vector<ToDoEntry> entries = DecodeToDoEntries(data, size);
    if (entries.size() > MaxToDoEntries || entries.size() > header.Count) std::abort();
    const std::uint32_t now = size >= 7 ? static_cast<std::uint32_t>(data[3] | (data[4] << 8) | (data[5] << 16)) |
                                              (static_cast<std::uint32_t>(data[6]) << 24)
                                        : 0;
    for (const ToDoEntry& e : entries) {
        if (ToDoListLine(e, now).size() != ToDoListLineWidth) std::abort();
        if (ToDoPrintLine(e, now).size() != ToDoListLineWidth - 1) std::abort();
        (void)e.Survives();
    }
    const std::vector<std::uint8_t> again = EncodeToDoRecord(entries);
    if (DecodeToDoEntries(again.data(), again.size()) != entries) std::abort();
    for (std::uint8_t primary = 0; primary < 4; ++primary) {
        std::vector<ToDoEntry> sorted = entries;
        SortToDoEntries(sorted, primary, static_cast<std::uint8_t>((primary + 1) % 4));
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (ToDoSortText(sorted[i], primary, (primary + 1) % 4) < ToDoSortText(sorted[i - 1], primary, (primary + 1) % 4))
                std::abort();
    }
    if (!entries.empty()) (void)FindToDoEntry(entries, 0, entries.back().Description.substr(0, 3));
    for (std::uint8_t range = 0; range < 4; ++range)
        (void)ToDoPrintSelection(entries, static_cast<ToDoPrintRange>(range), entries.size() / 2, now);
    return 0;
}
