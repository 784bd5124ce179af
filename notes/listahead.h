// Reading the quirl list ahead of the first search.
//
// While the program waits for the user after opening the data file, the list map is filled
// a slice at a time with what a search reads of every quirl (its record, its word hashes
// and its dates), so that the first search reads no block. None of it shows: the blocks are
// taken from the data file's view alone, and anything amiss - a block that is damaged or
// lies outside the view, a list longer than the file could hold - ends the reading quietly,
// leaving the list to the search, which reads it the ordinary way and reports what it
// finds. A write to the file ends it too, as does a walk of the list made meanwhile. It runs
// once for each opening of the file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quirls {

// True while there is more to read ahead for the file open now.
bool ListAheadPending();
// Reads at most `quirls` quirls more, stopping sooner once the monotonic clock (MonotonicMs)
// reaches `untilMs` when that is given; true while there is more to read.
bool ReadListAhead(std::size_t quirls, std::int64_t untilMs = -1);

}  // namespace quirls
