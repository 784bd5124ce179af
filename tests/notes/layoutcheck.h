// An independent check of a data file's quirl and appointment layout, written from the file format alone
// (its own byte reading and its own CRC), so that it does not share a fault with the code
// it checks. Returns the problems found; an empty list means the layout is sound.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quirls::testing {

struct LayoutReport {
    std::vector<std::string> problems;
    int quirls = 0;       // records in the quirl list
    int freeBlocks = 0;   // blocks on the free chain
    int appointmentMonths = 0;   // months in the appointment index
    int appointmentDays = 0;     // day records reached from them
    int toDoEntries = -1; // entries of the ToDo record at ToDoPos; -1 when there is none
    std::vector<std::int32_t> freeChain;   // the free blocks in chain order
};

// `afterCrash`: the file was left by a program that stopped without closing it (a fatal
// error, a killed process), so the settings record's QuirlCount, written at close, may
// still hold the count of the last close; everything else must hold as always.
LayoutReport CheckLayout(const std::vector<std::uint8_t>& file, bool afterCrash = false);

}  // namespace quirls::testing
