// QuirlListMap: the quirl list as the program last saw it whole - each record's position and
// the fields the searches test - so that unlinking a quirl finds the record before it
// without walking the list from its head, and a search need not walk it again.
//
// The program holds the data file alone while it runs, so the list changes only through its
// own saves, updates and deletes, which keep the map up to date; a complete walk of the
// list lays it anew. The map belongs to one opening of the file (DataFile::OpenCount); for
// any other, or when its head is not the file's FirstQuirl, it answers nothing. Unlinking
// never writes on the map's word alone: the caller reads the record the map names and takes
// it only when its NextQuirl is the quirl being unlinked, and walks the list otherwise.
//
// Saves into an empty list start the map: a quirl saved with none after it is the whole list.
//
// Entries are kept oldest first (a new quirl is appended as the new head); a deleted one
// leaves a hole that the search for the live entry after it skips, with the skips shortened
// as they are followed, so deleting every quirl of the list costs little more than one pass
// over it. A search first closes the holes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "notes/quirl.h"

namespace quirls {

// One of 64 bits for a word hash (the top six bits of a multiplicative mix): a quirl whose
// kept hashes do not set the bit of every word of a phrase cannot hold the phrase.
constexpr std::uint64_t WordBit(std::uint16_t hash) {
    return std::uint64_t{1} << (static_cast<std::uint16_t>(hash * 40503u) >> 10);
}

// What the map keeps of a quirl record; Position 0 marks a hole. What a search read of the
// quirl's blocks is kept too, once read (or given by the save that wrote them): its word
// hashes (in the map's pool) and its three dates. A change to the record forgets both.
struct QuirlListEntry {
    std::int32_t Position = 0;
    std::int32_t IndexPos = 0;
    std::int32_t QuirlSettingsPos = 0;
    std::int32_t Serial = 0;
    std::uint8_t HasReminder = 0;
    std::uint8_t Project = 0;
    bool DatesKnown = false;
    std::uint16_t WordCount = 0;
    std::int32_t Words = -1;       // the hashes' place in the pool; -1: not read yet
    std::uint64_t WordBits = 0;    // with Words: WordBit of every kept hash
    PackedDateTime Created = 0, Modified = 0, Activate = 0;

    static QuirlListEntry Of(std::int32_t position, const QuirlRecord& record) {
        QuirlListEntry e;
        e.Position = position;
        e.IndexPos = record.IndexPos;
        e.QuirlSettingsPos = record.QuirlSettingsPos;
        e.Serial = record.Serial;
        e.HasReminder = record.HasReminder;
        e.Project = record.Project;
        return e;
    }
    // The record as the searches see it (NextQuirl and ReservedPos are not kept).
    QuirlRecord Record() const {
        QuirlRecord r;
        r.IndexPos = IndexPos;
        r.QuirlSettingsPos = QuirlSettingsPos;
        r.Serial = Serial;
        r.HasReminder = HasReminder;
        r.Project = Project;
        return r;
    }
};

class QuirlListMap {
public:
    // Forgets everything, and gives back the memory it held.
    void Clear();

    // A walk from the head: StartWalk, Walked for each record in list order, EndWalk once the
    // end of the list was reached. A change made during the walk spoils it.
    void StartWalk();
    void Walked(std::int32_t position, const QuirlRecord& record) {
        if (walking_) walk_.push_back(QuirlListEntry::Of(position, record));
    }
    void EndWalk();
    // True between StartWalk and EndWalk, while no change has spoilt the walk.
    bool Walking() const { return walking_; }

    // A new quirl at the head of the list, with the hashes of the word list it was saved with.
    void AddedAtHead(std::int32_t position, const QuirlRecord& record, std::span<const std::uint16_t> words = {});
    // The record at `position` was rewritten in place.
    void Updated(std::int32_t position, const QuirlRecord& record);
    // The quirl at `position` left the list.
    void Removed(std::int32_t position);

    // The record before `position` in the list: 0 when it is the head, -1 when the map does
    // not know (no map, another opening, out of date, or not in it).
    std::int32_t Predecessor(std::int32_t position);

    // True when the map shows the open file's list; its holes are closed then, and
    // Entries() is the list, oldest first.
    bool ShowsTheList();
    const std::vector<QuirlListEntry>& Entries() const { return order_; }
    std::size_t Size() const { return live_; }
    // The memory the map holds, in bytes.
    std::size_t HeldBytes() const;

    // The entry a search examines: Entries()[index], or the last one walked.
    QuirlListEntry& Entry(std::size_t index) { return order_[index]; }
    QuirlListEntry* LastWalked() { return walking_ && !walk_.empty() ? &walk_.back() : nullptr; }
    // Keeps `count` stored hashes (little-endian, as in the word list block) for `entry`;
    // nothing when the pool is full.
    void KeepWords(QuirlListEntry& entry, const std::uint8_t* stored, std::size_t count);
    // The kept hashes of `entry` as stored bytes, and how many bytes may be read from there
    // (the pool ends in a few zero hashes, so eight can always be read at once).
    const std::uint8_t* KeptWords(const QuirlListEntry& entry, std::size_t& readable) const {
        const std::size_t at = static_cast<std::size_t>(entry.Words);
        readable = 2 * (pool_.size() - at);
        return reinterpret_cast<const std::uint8_t*>(pool_.data() + at);
    }
    static void KeepDates(QuirlListEntry& entry, const QuirlSettings& settings) {
        entry.Created = settings.Created;
        entry.Modified = settings.Modified;
        entry.Activate = settings.Activate;
        entry.DatesKnown = true;
    }
    // At most this many hashes are kept (8 MiB); beyond, word lists are read each time.
    static constexpr std::size_t PoolLimit = 4u * 1024 * 1024;

private:
    // Keeps `count` hashes, hashAt(i) giving each, as KeepWords does.
    template <class HashAt>
    void Keep(QuirlListEntry& entry, std::size_t count, const HashAt& hashAt);
    bool Current();
    // The entry of `position`, about to change, with its kept hashes let go; null when the
    // map is not known, or forgotten because the position is not in it.
    QuirlListEntry* Changing(std::int32_t position);
    // The index of `position` (-1 when absent), trying the entries near the last one found.
    std::int64_t IndexOf(std::int32_t position);
    // The first live index at or after `i` (order_.size() when none).
    std::size_t LiveFrom(std::size_t i);
    std::int32_t Head() const { return order_.empty() ? 0 : order_.back().Position; }

    bool known_ = false;
    bool walking_ = false;
    std::uint32_t openCount_ = 0;       // the opening of the file the map shows
    std::vector<QuirlListEntry> walk_;   // head first, as walked
    std::vector<QuirlListEntry> order_;  // oldest first
    std::vector<std::uint32_t> skip_;    // for a hole: an index at or before the next live one
    std::vector<std::uint16_t> pool_;    // kept hashes, PoolPadding zeros at the end
    std::size_t poolLive_ = 0;           // hashes of live entries in the pool
    std::size_t live_ = 0;
    std::size_t hint_ = 0;               // the index last found
};

// The map of the open data file's quirl list.
QuirlListMap& TheQuirlList();

}  // namespace quirls
