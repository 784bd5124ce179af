// Test helpers of the ToDo list: stamps, entries, a text file read back.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"
#include "tools/todorecord.h"

namespace quirls::testing {

inline std::uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return PackDateTime(DateTime{year, month, day, 0, hour, minute, second, 0});
}

// An entry created on 1 March 2026 at 09:00.
inline ToDoEntry ToDoItem(const char* description, const char* who = "", std::uint32_t due = 0,
                          std::uint8_t priority = 0, std::int32_t attached = 0) {
    ToDoEntry e;
    e.Description = description;
    e.Who = who;
    e.Due = due;
    e.Priority = priority;
    e.AttachedQuirl = attached;
    e.Created = At(2026, 3, 1, 9, 0);
    return e;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace quirls::testing
