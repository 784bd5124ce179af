// Group: members, stepping, saving and loading the current quirl, and the group commands.
//
// Saving a blank member deletes it, which removes it from the group and moves on by
// itself; every place that saves before moving re-reads where it stands afterwards.
// lastDeleted_ tells a caller whether the save it just made deleted the quirl.
#include "notes/group.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/notesui.h"
#include "notes/quirl.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"

namespace quirls {

Group::~Group() { ReleaseHeap(titleBytes_); }

Group& Group::operator=(Group&& other) noexcept {
    if (this == &other) return *this;
    ReleaseHeap(titleBytes_);
    members_ = std::move(other.members_);
    positions_ = std::move(other.positions_);
    positionsStale_ = other.positionsStale_;
    other.positionsStale_ = false;
    currentIndex_ = other.currentIndex_;
    groupMode_ = other.groupMode_;
    listing_ = other.listing_;
    lastDeleted_ = other.lastDeleted_;
    titleBytes_ = other.titleBytes_;
    other.titleBytes_ = 0;
    other.members_.clear();
    other.positions_.Clear();
    return *this;
}

void Group::DropTitle(GroupMember& member) {
    if (member.HasTitle) {
        const std::size_t bytes = member.Title.size() + 1;
        ReleaseHeap(bytes);
        titleBytes_ -= std::min(titleBytes_, bytes);
    }
    member.HasTitle = false;
    member.Title.clear();
}

// --- PositionSet ------------------------------------------------------------------------

bool PositionSet::Insert(std::int32_t position) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t i = Slot(position);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i] == position) return false;
        if (slots_[i] == 0) {
            slots_[i] = position;
            ++size_;
            return true;
        }
    }
}

bool PositionSet::Contains(std::int32_t position) const {
    if (slots_.empty() || position == 0) return false;
    for (std::size_t i = Slot(position);; i = (i + 1) & (slots_.size() - 1)) {
        if (slots_[i] == position) return true;
        if (slots_[i] == 0) return false;
    }
}

void PositionSet::Erase(std::int32_t position) {
    if (slots_.empty() || position == 0) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = Slot(position);
    while (slots_[i] != position) {
        if (slots_[i] == 0) return;
        i = (i + 1) & mask;
    }
    // Those after it in its run move back where a search would no longer pass the gap.
    for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = Slot(slots_[j]);
        if (((j - home) & mask) >= ((j - i) & mask)) {
            slots_[i] = slots_[j];
            i = j;
        }
    }
    slots_[i] = 0;
    --size_;
}

void PositionSet::Clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    size_ = 0;
}

void PositionSet::Grow() {
    std::vector<std::int32_t> old = std::move(slots_);
    slots_.assign(std::max<std::size_t>(64, old.size() * 2), 0);
    size_ = 0;
    for (std::int32_t p : old)
        if (p != 0) Insert(p);
}

Group& TheGroup() {
    static Group group;
    return group;
}

bool Group::CurrentChanged() const {
    return TheEditorLink().IsChanged() || CurrentQuirlSettings.dirty;
}

// Empties the editor and starts the quirl settings afresh.
void Group::ResetCurrent() {
    EditorLink& editor = TheEditorLink();
    editor.ClearText();
    editor.SetBodyPosition(0);
    editor.SetChanged(false);
    editor.ResetView();
    editor.SetReadOnly(false);
    CurrentQuirlSettings.Init();
}

bool Group::LoadCurrent() {
    GroupMember& member = members_[currentIndex_ - 1];
    std::int32_t serial = 0;
    bool ok = LoadQuirl(member.Position, serial);
    member.Serial = serial;
    return ok;
}

void Group::GoToMember(std::uint16_t index) {
    if (index == currentIndex_ || currentIndex_ > MemberCount()) return;
    EditorLink& editor = TheEditorLink();
    if (groupMode_) {
        if (!listing_ && CurrentChanged()) {
            const std::uint16_t before = currentIndex_;
            const std::int32_t shown = members_[before - 1].Position;
            // A save that found no room keeps the quirl shown, its changes in the editor.
            if (!SaveCurrent()) return;
            // A blank member is deleted by its save, and the group moves on to the member
            // after it, which then stands at the deleted one's place: the index alone does
            // not tell, the position shown does.
            if (!groupMode_ || currentIndex_ != before || members_[currentIndex_ - 1].Position != shown) {
                // Those after the deleted member now stand one place earlier.
                if (index > before) --index;
                GoToMember(index);
                return;
            }
        }
        currentIndex_ = index != 0 ? std::min(index, MemberCount()) : 0;
        ResetCurrent();
        if (currentIndex_ == 0) {
            editor.RestoreNewRecord();
            groupMode_ = false;
        } else if (!listing_ && !LoadCurrent()) {
            ReportWarning("Not enough memory to load page!");
            GoToMember(0);
            return;
        }
        UpdateStatus();
        editor.Redraw();
    } else if (MemberCount() > 0) {
        groupMode_ = true;
        editor.PutAsideNewRecord();
        ResetCurrent();
        currentIndex_ = std::min(index, MemberCount());
        UpdateStatus();
        if (!listing_ && !LoadCurrent()) {
            ReportWarning("Not enough memory to load page!");
            GoToMember(0);
            return;
        }
        editor.Redraw();
    }
}

void Group::StepGroup(int direction) {
    int target = static_cast<int>(currentIndex_) + (direction < 0 ? -1 : 1);
    if (target < 0) target = MemberCount();
    if (target > MemberCount()) target = 0;
    GoToMember(static_cast<std::uint16_t>(target));
}

void Group::AddMember(std::int32_t position) {
    if (position == 0) return;
    if (members_.size() >= 0xFFFF) return;   // CurrentIndex and MemberCount are 16-bit
    if (!Positions().Insert(position)) return;
    GroupMember member;
    member.Position = position;
    members_.push_back(member);
}

void Group::AddFound(std::int32_t position) {
    if (position == 0 || members_.size() >= 0xFFFF) return;
    GroupMember member;
    member.Position = position;
    members_.push_back(member);
    positionsStale_ = true;
}

PositionSet& Group::Positions() const {
    if (positionsStale_) {
        positions_.Clear();
        for (const GroupMember& member : members_) positions_.Insert(member.Position);
        positionsStale_ = false;
    }
    return positions_;
}

void Group::RemoveMember(std::uint16_t index) {
    DropTitle(members_[index - 1]);
    if (!positionsStale_) positions_.Erase(members_[index - 1].Position);
    members_.erase(members_.begin() + (index - 1));
    if (currentIndex_ > index) --currentIndex_;
}

std::uint16_t Group::IndexOf(std::int32_t position, std::uint16_t hint) const {
    if (hint >= 1 && hint <= MemberCount() && members_[hint - 1].Position == position) return hint;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].Position == position) return static_cast<std::uint16_t>(i + 1);
    return 0;
}

void Group::RejectCurrent() {
    if (!groupMode_ || currentIndex_ == 0) return;
    const std::uint16_t rejected = currentIndex_;
    const std::int32_t position = members_[rejected - 1].Position;
    StepGroup(+1);
    // A save on the way that found no room stays on the member: nothing is rejected.
    if (groupMode_ && currentIndex_ == rejected && members_[rejected - 1].Position == position) return;
    // Saving on the way may already have removed it (a blank member is deleted).
    if (std::uint16_t at = IndexOf(position, rejected); at != 0) RemoveMember(at);
    UpdateStatus();
}

bool Group::ClearGroup() {
    if (groupMode_ && currentIndex_ != 0 && CurrentChanged() && !SaveCurrent()) return false;
    GoToMember(0);
    if (titleBytes_ > 0)   // some members hold a title (each counts at least one byte)
        for (GroupMember& member : members_) DropTitle(member);
    members_.clear();
    positions_.Clear();
    positionsStale_ = false;
    currentIndex_ = 0;
    UpdateStatus();
    return true;
}

void Group::SelectCurrentOnly() {
    if (!groupMode_ || currentIndex_ == 0) return;
    const std::int32_t position = members_[currentIndex_ - 1].Position;
    lastDeleted_ = 0;
    if (!ClearGroup()) return;
    if (lastDeleted_ == position) return;   // it was blank and its save deleted it
    AddMember(position);
    if (MemberCount() > 0) GoToMember(1);
}

bool Group::SaveCurrent(bool fromImport) {
    EditorLink& editor = TheEditorLink();
    Ui().OpenStatus("Saving...");
    bool saved = true;
    if (groupMode_ && currentIndex_ != 0) {
        if (editor.IsBlank() && !listing_) {
            Ui().CloseStatus();
            DeleteCurrent(!Settings.ExpertMode);
            if (!fromImport) FlushDataFile();
            return true;
        }
        GroupMember& member = members_[currentIndex_ - 1];
        DropTitle(member);
        saved = TryUpdateQuirl(member.Position);
        Ui().CloseStatus();
    } else if (!groupMode_ && !editor.IsBlank()) {
        if (!fromImport && !Settings.NoReminderPrompt) Ui().AskReminder();
        std::int32_t position = TrySaveNewQuirl();
        saved = position != 0;
        if (saved) {
            AddMember(position);
            ResetCurrent();
            editor.Redraw();
            UpdateStatus();
        }
        // The box keeps what was under it, the old text: the empty editor is drawn again
        // once the box is gone.
        Ui().CloseStatus();
        if (saved) editor.Redraw();
    } else {
        Ui().CloseStatus();
    }
    // A save that found no room writes nothing more: the blocks it took are freed by the next
    // commit, when there may be room again. The text stays in the editor.
    if (!saved) {
        ReportWarning("Ran out of disk space!");
        return false;
    }
    if (!fromImport) FlushDataFile();
    return true;
}

void Group::SaveUnsaved() {
    EditorLink& editor = TheEditorLink();
    if (groupMode_ && currentIndex_ != 0 && !listing_ && CurrentChanged() && !editor.IsBlank()) {
        GroupMember& member = members_[currentIndex_ - 1];
        DropTitle(member);
        UpdateQuirl(member.Position);
        editor.SetChanged(false);
        CurrentQuirlSettings.dirty = false;
    }
    if (groupMode_) {
        // Back to the New record without saving anything more: the member is done with.
        editor.SetChanged(false);
        CurrentQuirlSettings.dirty = false;
        listing_ = false;
        GoToMember(0);
    }
    if (!editor.IsBlank()) SaveCurrent(/*fromImport=*/true);
    FlushDataFile();
}

void Group::DeleteCurrent(bool ask) {
    if (!groupMode_ || currentIndex_ == 0) return;
    if (CurrentQuirlSettings.IsProtected()) {
        ReportWarning("Protected quirl, cannot delete!");
        return;
    }
    if (ask && !Ui().ConfirmDelete()) return;
    const std::int32_t position = members_[currentIndex_ - 1].Position;
    TheEditorLink().SetChanged(false);
    CurrentQuirlSettings.dirty = false;
    RejectCurrent();
    DeleteQuirl(position);
    lastDeleted_ = position;
}

bool Group::EnsureTitle(std::uint16_t index) {
    if (index == 0 || index > MemberCount()) return false;
    GroupMember& member = members_[index - 1];
    if (member.HasTitle) return true;
    // The first line is read straight from the body, leaving the editor as it is.
    QuirlRecord record = ReadQuirlRecord(member.Position);
    QuirlSettings settings;
    settings.Load(record.QuirlSettingsPos);
    member.Serial = record.Serial;
    member.Title = Text();
    BlockReader reader;
    reader.Init(record.BodyPos);
    if (!reader.AtEnd() && reader.Used() > 0) {
        std::uint8_t length = 0;
        reader.Get(&length, 1);
        std::size_t n = std::min<std::size_t>({length, static_cast<std::size_t>(reader.Used() - 1), MaxTitleLength});
        std::string chars(n, '\0');
        if (n > 0) reader.Get(chars.data(), n);
        if (settings.IsEncrypted())
            for (char& c : chars) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ ScrambleMask);
        member.Title = Text::FromBytes(chars);
    }
    member.HasTitle = true;
    ForceChargeHeap(member.Title.size() + 1);
    titleBytes_ += member.Title.size() + 1;
    return true;
}

void Group::ListGroup(const Text& message) {
    if (MemberCount() == 0) {
        ReportWarning("Group Empty!");
        return;
    }
    if (currentIndex_ == 0) GoToMember(1);
    else if (CurrentChanged() && !SaveCurrent()) return;
    if (MemberCount() == 0 || currentIndex_ == 0) {   // the save deleted the only member
        if (!message.empty()) Ui().Inform(message);
        return;
    }
    const std::uint16_t opened = currentIndex_;
    listing_ = true;
    std::optional<std::uint16_t> chosen = Ui().RunGroupList(*this, message);
    if (chosen && *chosen >= 1 && *chosen <= MemberCount()) GoToMember(*chosen);
    listing_ = false;
    if (currentIndex_ != opened) {
        if (!LoadCurrent()) {
            ReportWarning("Not enough memory to load page!");
            GoToMember(0);
            return;
        }
        TheEditorLink().Redraw();
    }
    UpdateStatus();
}

void Group::DeleteAllInGroup() {
    if (MemberCount() == 0) {
        ReportWarning("Group Empty!");
        return;
    }
    bool confirmEach = !Settings.ExpertMode;
    OnProtected onProtected = OnProtected::Ask;
    if (!Ui().AskDeleteAll(MemberCount(), confirmEach, onProtected)) return;
    LongWork work;
    GoToMember(1);
    bool escaped = false;
    std::int32_t previous = 0;
    CommitPacer commits;
    while (MemberCount() > 0 && groupMode_ && currentIndex_ != 0) {
        const std::int32_t shown = members_[currentIndex_ - 1].Position;
        if (shown == previous) break;   // no progress
        previous = shown;
        if (Ui().EscapeWaiting()) {
            escaped = true;
            break;
        }
        TheEditorLink().Redraw();
        EachDeleteAnswer answer = confirmEach ? Ui().AskEachDelete() : EachDeleteAnswer::Delete;
        if (answer == EachDeleteAnswer::Abort) break;
        if (answer == EachDeleteAnswer::Keep) {
            StepGroup(+1);
            continue;
        }
        if (CurrentQuirlSettings.IsProtected()) {
            bool remove = onProtected == OnProtected::AlwaysDelete ||
                          (onProtected == OnProtected::Ask && Ui().AskDeleteProtected());
            if (!remove) {
                StepGroup(+1);
                continue;
            }
            CurrentQuirlSettings.Flags &= static_cast<std::uint8_t>(~ProtectedFlag);
        }
        DeleteCurrent(false);
        // Committed now and then: the blocks let go of go to the free chain, and a stop
        // leaves at most the last moment's deletes undone or their room unused.
        commits.Changed();
    }
    if (escaped) ReportWarning("Keyboard ESC abort!");
    UpdateStatus();
    FlushDataFile();
}

void Group::UpdateStatus() { Ui().ShowGroupStatus(MemberCount(), currentIndex_); }

// --- Commands ---------------------------------------------------------------------------

void SaveQuirlCommand() {
    TheEditorLink().SetChanged(true);
    CurrentQuirlSettings.dirty = true;
    TheGroup().SaveCurrent(false);
}

void DeleteQuirlCommand() {
    TheGroup().DeleteCurrent(!Settings.ExpertMode);
    FlushDataFile();
}

void NextQuirlCommand() { TheGroup().StepGroup(+1); }
void PreviousQuirlCommand() { TheGroup().StepGroup(-1); }
void JumpToNewCommand() { TheGroup().GoToMember(0); }
void RejectQuirlCommand() { TheGroup().RejectCurrent(); }
void DeleteAllCommand() { TheGroup().DeleteAllInGroup(); }
void ListGroupCommand() { TheGroup().ListGroup(); }
void ClearGroupCommand() { TheGroup().ClearGroup(); }
void SelectThisOnlyCommand() { TheGroup().SelectCurrentOnly(); }

}  // namespace quirls
