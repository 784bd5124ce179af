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
// Entries are kept oldest first (a new quirl is appended as the new head); a deleted one
// leaves a hole that the search for the live entry after it skips, with the skips shortened
// as they are followed, so deleting every quirl of the list costs little more than one pass
// over it. A search first closes the holes.
#pragma once

#include <cstdint>
#include <vector>

#include "notes/quirl.h"

namespace quirls {

// What the map keeps of a quirl record; Position 0 marks a hole.
struct QuirlListEntry {
    std::int32_t Position = 0;
    std::int32_t IndexPos = 0;
    std::int32_t QuirlSettingsPos = 0;
    std::int32_t Serial = 0;
    std::uint8_t HasReminder = 0;
    std::uint8_t Project = 0;

    static QuirlListEntry Of(std::int32_t position, const QuirlRecord& record) {
        return {position, record.IndexPos, record.QuirlSettingsPos, record.Serial, record.HasReminder, record.Project};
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
    // Forgets everything.
    void Clear();

    // A walk from the head: StartWalk, Walked for each record in list order, EndWalk once the
    // end of the list was reached. A change made during the walk spoils it.
    void StartWalk();
    void Walked(std::int32_t position, const QuirlRecord& record) {
        if (walking_) walk_.push_back(QuirlListEntry::Of(position, record));
    }
    void EndWalk();

    // A new quirl at the head of the list.
    void AddedAtHead(std::int32_t position, const QuirlRecord& record);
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

private:
    bool Current();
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
    std::size_t live_ = 0;
    std::size_t hint_ = 0;               // the index last found
};

// The map of the open data file's quirl list.
QuirlListMap& TheQuirlList();

}  // namespace quirls
