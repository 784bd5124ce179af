// The launcher's program list: its entries and the record that stores them (block type 12,
// found through the header's LauncherPos; 0 until a list is saved).
//
// Record: entry size (16 bits, written as 169), entry count N (16 bits), then N stored
// entries. A stored entry is the 163 bytes of an entry's fields followed by 6 bytes that
// carry nothing (written as zeros, never read):
//   0  31  name shown in the menu (length byte, up to 30 characters)
//  31  65  program: the command line given to the command interpreter (up to 64)
//  96  65  directory to run in (up to 64), never ending in a separator
// 161   2  the two menu keys, capital letters; a key is byte 0 when unset
// Reading trusts nothing of the record: the count is cut to what its block holds and to
// MaxStoredPrograms, a shorter entry size is read as far as it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace quirls {

inline constexpr std::size_t ProgramFieldsSize = 163;
inline constexpr std::size_t StoredProgramSize = 169;
inline constexpr std::size_t MaxStoredPrograms = 255;
// The launcher menu holds the programs and its three lines in one pick list.
inline constexpr std::size_t MaxMenuPrograms = 252;

struct ProgramEntry {
    Text Name;        // at most 30 characters as typed
    Text Program;     // the command line
    Text Directory;   // "" runs it in the current directory
    Text Keys;        // up to two capital letters

    friend bool operator==(const ProgramEntry&, const ProgramEntry&) = default;
};

void EncodeProgramEntry(const ProgramEntry& entry, std::uint8_t out[StoredProgramSize]);
ProgramEntry DecodeProgramEntry(const std::uint8_t in[ProgramFieldsSize]);

struct LauncherList {
    std::vector<ProgramEntry> Entries;   // in menu order
    std::int32_t Position = 0;           // of the record it was read from; 0: none
};

// Reads the list the data file holds (an empty one when LauncherPos is 0).
LauncherList LoadLauncherList();
// Writes the list as a new record, and only once that is safely on disk points LauncherPos at
// it and frees the previous record; FlushDataFile at the end.
void WriteLauncherList(LauncherList& list);

// The change dialog's rules on OK: the keys in capitals, one trailing "/" or "\" taken from the
// directory (but "/" itself stays the root).
void TidyProgramEntry(ProgramEntry& entry);
// An entry worth adding: it has a name, a program and keys.
bool IsCompleteProgramEntry(const ProgramEntry& entry);

}  // namespace quirls
