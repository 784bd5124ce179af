// The log of deleted ToDo entries, "todo.txt" beside the data file: it only grows.
//
// A new log starts with four heading lines; every deletion appends the entry's print line,
// "Completed: " with the date and time of the deletion, and an empty line. The file is
// UTF-8 with LF line ends, created with mode 0600, and a symbolic link or anything but a
// regular file at its path is refused rather than followed.
#pragma once

#include <cstdint>
#include <string>

#include "tools/todorecord.h"

namespace quirls {

inline constexpr char ToDoLogName[] = "todo.txt";

// "todo.txt" in the directory of the open data file.
std::string ToDoLogPath();

// Appends the entry's three lines (with the headings first when the file is new). False
// when the log cannot be opened or written; nothing is then known to have been logged.
bool LogDeletedEntry(const std::string& path, const ToDoEntry& entry, std::uint32_t now);

}  // namespace quirls
