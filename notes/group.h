// Group: the current set of quirls, and the switch between the New record and its members.
//
// Members keep the order they were added in and no position occurs twice (a set of
// positions answers the duplicate test without walking the group). CurrentIndex counts from
// 1; 0 means the New record is shown. While a member is shown (group mode) the New record's
// lines are put aside in the editor, untouched; its settings are not kept: every switch
// between quirls starts from fresh defaults. A changed quirl is saved before another is shown.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/text.h"

namespace quirls {

struct GroupMember {
    std::int32_t Position = 0;
    std::int32_t Serial = 0;      // filled in when the quirl is loaded
    bool HasTitle = false;        // the title is read when the list window needs it
    Text Title;                   // the first line, at most 80 characters
};

inline constexpr std::size_t MaxTitleLength = 80;

// The members' positions as a set: open addressing over one array (a position is never 0,
// which marks a free slot), so adding a member costs no allocation and clearing a group of
// 65,535 costs one fill.
class PositionSet {
public:
    // False when it was there already.
    bool Insert(std::int32_t position);
    bool Contains(std::int32_t position) const;
    void Erase(std::int32_t position);
    void Clear();
    std::size_t Size() const { return size_; }

private:
    // The slot is taken from a hash whose every bit depends on every bit of the position:
    // quirls' blocks lie at positions with equal low bits (a multiple of the same sizes
    // apart), and a product alone keeps those bits, so the sets' runs grew long.
    std::size_t Slot(std::int32_t position) const {
        std::uint32_t h = static_cast<std::uint32_t>(position);
        h ^= h >> 16;
        h *= 0x85EBCA6Bu;
        h ^= h >> 13;
        h *= 0xC2B2AE35u;
        h ^= h >> 16;
        return h & (slots_.size() - 1);
    }
    void Grow();
    std::vector<std::int32_t> slots_;
    std::size_t size_ = 0;
};

class Group {
public:
    Group() = default;
    // Titles are counted against the heap budget (platform/memory.h) while they are held.
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    Group& operator=(Group&& other) noexcept;

    std::uint16_t MemberCount() const { return static_cast<std::uint16_t>(members_.size()); }
    std::uint16_t CurrentIndex() const { return currentIndex_; }
    bool InGroupMode() const { return groupMode_; }
    bool Listing() const { return listing_; }
    // Member `index` (1-based, at most MemberCount).
    const GroupMember& Member(std::uint16_t index) const { return members_[index - 1]; }
    bool Contains(std::int32_t position) const { return Positions().Contains(position); }

    // Shows member `index`, or the New record for 0.
    void GoToMember(std::uint16_t index);
    // +1 runs New, 1, ..., last, New; -1 runs New, last, ..., 1, New.
    void StepGroup(int direction);
    // Appends a quirl unless it is a member already; the current member stays.
    void AddMember(std::int32_t position);
    // Appends a quirl that a scan of the quirl list map found: the scan visits each quirl
    // once, into a group it cleared, so it is no member yet. The set of the members'
    // positions is filled again when it is next asked (a scan's matches, put into it one
    // by one, found it pushed out of the processor's cache by the scan every time).
    void AddFound(std::int32_t position);
    // Drops the current member from the group (the quirl stays in the file).
    void RejectCurrent();
    // False when the changed quirl shown could not be saved (no room): nothing is cleared.
    bool ClearGroup();
    void SelectCurrentOnly();
    // Saves the current quirl (a blank member is deleted instead). `fromImport` skips the
    // reminder question and the flush. False when the disk had no room: "Ran out of disk
    // space!" is shown, the data file is as before and the text stays in the editor, still
    // changed.
    bool SaveCurrent(bool fromImport = false);
    // Saves what was typed and not saved, asking nothing and showing nothing that waits: a
    // change to the member shown is saved to it (a member emptied of all its text is kept
    // as it was: deleting it would need the user's yes), then text in the New record, shown
    // or put aside, becomes a new quirl; then the file is flushed. For the end of the
    // program without its user.
    void SaveUnsaved();
    // Deletes the quirl shown (not the New record, not a protected quirl).
    void DeleteCurrent(bool ask);
    // The list window over the members; `message` is shown over it before it takes keys.
    void ListGroup(const Text& message = Text());
    void DeleteAllInGroup();
    void UpdateStatus();

    // A member's title, loading the quirl once to read its first line when it has none.
    // False when the quirl could not be loaded.
    bool EnsureTitle(std::uint16_t index);

    // The quirl shown was edited, or its settings were, since it was loaded or saved.
    bool CurrentChanged() const;

private:
    bool LoadCurrent();
    void ResetCurrent();
    void RemoveMember(std::uint16_t index);
    // The index of the member at `position` (0: none), trying `hint` first.
    std::uint16_t IndexOf(std::int32_t position, std::uint16_t hint) const;

    std::deque<GroupMember> members_;
    // The members' positions, as the set of them made up to date.
    PositionSet& Positions() const;
    mutable PositionSet positions_;
    mutable bool positionsStale_ = false;   // members were added by AddFound since
    std::uint16_t currentIndex_ = 0;
    bool groupMode_ = false;
    bool listing_ = false;
    std::int32_t lastDeleted_ = 0;
    std::size_t titleBytes_ = 0;   // charged to the heap budget
    void DropTitle(GroupMember& member);
};

// The one group of the program.
Group& TheGroup();

// The menu and key-line commands on the group.
void SaveQuirlCommand();       // Quirl > Save (F2): always writes
void DeleteQuirlCommand();     // Quirl > Delete (F4): asks unless in expert mode
void NextQuirlCommand();       // Gray +
void PreviousQuirlCommand();   // Gray -
void JumpToNewCommand();       // Alt-Space
void RejectQuirlCommand();
void DeleteAllCommand();
void ListGroupCommand();       // F6
void ClearGroupCommand();
void SelectThisOnlyCommand();

}  // namespace quirls
