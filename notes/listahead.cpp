// Reading the list ahead: a walk from the head into the list map, or, when the map already
// shows the list (a search at start-up walked it), filling in what that walk did not read.
#include "notes/listahead.h"

#include <algorithm>
#include <span>

#include "datafile/blockfile.h"
#include "datafile/blockview.h"
#include "notes/quirl.h"
#include "notes/quirllist.h"
#include "notes/wordindex.h"
#include "platform/clock.h"

namespace quirls {

namespace {

struct ReadingAhead {
    std::uint32_t openCount = 0;   // the opening it belongs to (0: none yet)
    std::uint32_t writes = 0;      // Data.Writes when it started
    bool done = true;
    bool walking = false;          // walking the list, else filling the map's entries
    std::int32_t next = 0;         // walking: the record to read next
    std::int32_t steps = 0;
    // A list that comes back to a record it passed is a loop: the walk notes a record at
    // every power of two of its steps and stops when it meets the one noted last, so a loop
    // ends it within twice its length (the find walks on to its limit, and reports).
    std::int32_t noted = 0;
    std::int32_t noteAt = 1;
    std::size_t index = 0;         // filling: the entry to look at next
};

ReadingAhead ahead;

// Quirls read between two looks at the clock.
constexpr std::size_t ChunkQuirls = 64;

// Keeps in `entry` the word hashes and dates a search would read, from the view: false when
// a block it names is not there, sound.
bool KeepFromView(const BlockView& view, QuirlListMap& map, QuirlListEntry& entry) {
    std::span<const std::uint8_t> bytes;
    if (entry.IndexPos != 0 && entry.Words < 0) {
        if (!view.SoundBlock(entry.IndexPos, bytes)) return false;
        const std::size_t count = StoredWordCount(bytes);
        map.KeepWords(entry, count > 0 ? bytes.data() + 2 : bytes.data(), count);
    }
    if (entry.QuirlSettingsPos > 0 && !entry.DatesKnown) {
        if (!view.SoundBlock(entry.QuirlSettingsPos, bytes, QuirlSettings::Size)) return false;
        QuirlSettings settings;
        settings.DecodeFields(bytes);
        QuirlListMap::KeepDates(entry, settings);
    }
    return true;
}

void Stop() {
    ahead.done = true;
    // A walk of ours that did not reach the end leaves no map.
    if (ahead.walking && !TheQuirlList().ShowsTheList()) TheQuirlList().Clear();
}

void Start() {
    ahead = ReadingAhead{};
    ahead.openCount = Data.OpenCount;
    ahead.writes = Data.Writes;
    QuirlListMap& map = TheQuirlList();
    if (map.ShowsTheList()) {
        ahead.done = false;
    } else if (Data.Header.FirstQuirl != 0) {
        ahead.done = false;
        ahead.walking = true;
        ahead.next = Data.Header.FirstQuirl;
        map.StartWalk();
    }
}

bool Walk(const BlockView& view, QuirlListMap& map, std::size_t quirls) {
    const std::int32_t limit = QuirlListStepLimit();
    for (std::size_t n = 0; n < quirls; ++n) {
        std::span<const std::uint8_t> bytes;
        if (ahead.steps > limit || ahead.next == ahead.noted) return false;
        if (ahead.steps == ahead.noteAt) {
            ahead.noted = ahead.next;
            ahead.noteAt = ahead.noteAt < limit / 2 ? ahead.noteAt * 2 : limit + 1;
        }
        if (!view.SoundBlock(ahead.next, bytes, QuirlRecord::Size)) return false;
        const QuirlRecord record = QuirlRecord::Decode(bytes);
        map.Walked(ahead.next, record);
        if (!KeepFromView(view, map, *map.LastWalked())) return false;
        ++ahead.steps;
        ahead.next = record.NextQuirl;
        if (ahead.next == 0) {
            map.EndWalk();
            ahead.done = true;
            return true;
        }
    }
    return true;
}

bool Fill(const BlockView& view, QuirlListMap& map, std::size_t quirls) {
    const std::size_t end = map.Entries().size();
    for (std::size_t n = 0; n < quirls && ahead.index < end; ++n, ++ahead.index)
        if (!KeepFromView(view, map, map.Entry(ahead.index))) return false;
    if (ahead.index >= end) ahead.done = true;
    return true;
}

}  // namespace

bool ListAheadPending() { return Data.IsOpen && (ahead.openCount != Data.OpenCount || !ahead.done); }

bool ReadListAhead(std::size_t quirls, std::int64_t untilMs) {
    if (!Data.IsOpen) return false;
    if (ahead.openCount != Data.OpenCount) Start();
    if (ahead.done) return false;
    QuirlListMap& map = TheQuirlList();
    // What was read so far holds only while nothing changed the file or walked the list.
    const bool current = Data.Writes == ahead.writes && (ahead.walking ? map.Walking() : map.ShowsTheList());
    if (!current) {
        Stop();
        return false;
    }
    const BlockView& view = BlockView::OfDataFile();
    // A few quirls at a time, with a look at the clock between: on a slow disk (a network
    // home directory, a cold start) each page of the file may take a while to come.
    for (std::size_t left = quirls; left > 0 && !ahead.done;) {
        const std::size_t n = std::min(left, ChunkQuirls);
        if (!(ahead.walking ? Walk(view, map, n) : Fill(view, map, n))) {
            Stop();
            break;
        }
        left -= n;
        if (untilMs >= 0 && MonotonicMs() >= untilMs) break;
    }
    return !ahead.done;
}

}  // namespace quirls
