// A generator of data files for the benchmarks: N quirls of random words from a small
// vocabulary, one quirl in a thousand holding the rare phrase "zephyr quokka". The same
// texts can be written as one plain file, for comparing with GNU grep.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quirls::bench {

inline const char* const RarePhrase = "zephyr quokka";

// The lines of quirl `index` (deterministic for a seed).
std::vector<Text> QuirlLines(std::uint32_t seed, int index);

// The settings of quirl `index`: created on a day between 1990 and 2019, one in three
// modified later, one in ten with a reminder.
void QuirlDates(int index, std::uint32_t& created, std::uint32_t& modified, std::uint32_t& activate);

// Creates `dataFile` holding `count` quirls; when `textFile` is not empty the same texts go
// there too, one line per quirl line; when `datesFile` is not empty each quirl's three
// packed dates go there as one line "created,modified,activate" (for sqlite3's .import).
// Leaves the data file closed.
void GenerateDataFile(const std::string& dataFile, const std::string& textFile, int count,
                      std::uint32_t seed = 1, const std::string& datesFile = "");

}  // namespace quirls::bench
