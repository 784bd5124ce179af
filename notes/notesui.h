// NotesUi: the boxes and dialogs the group and the finders open.
//
// The group and the finders decide what to ask and what to do with the answer; how a
// question is drawn and answered is the user interface's. The program installs the screen
// form (notes/notesscreen.cpp, on the dialogs and windows of tui/); tests install scripted
// answers. The base class answers every question the safe way (cancel, keep) and shows
// nothing, so nothing is lost if a question is asked before the screen form is installed.
#pragma once

#include <cstdint>
#include <optional>

#include "notes/quirl.h"
#include "platform/text.h"

namespace quirls {

class Group;
class FindHistory;

// "On Protected Quirls" of the delete-all dialog.
enum class OnProtected : std::uint8_t { AlwaysDelete = 0, NeverDelete = 1, Ask = 2 };
enum class EachDeleteAnswer { Delete, Keep, Abort };

// The six bounds of the date search, packed date-times compared as unsigned numbers.
struct DateRanges {
    PackedDateTime CreatedFrom = 0, CreatedTo = 0;
    PackedDateTime ModifiedFrom = 0, ModifiedTo = 0;
    PackedDateTime ReminderFrom = 0, ReminderTo = 0;
};

class NotesUi {
public:
    virtual ~NotesUi() = default;

    // A status box ("Saving...", "Loading...") shown until CloseStatus.
    virtual void OpenStatus(const Text& /*text*/) {}
    virtual void CloseStatus() {}
    // The "Scanning..." progress box over `total` quirls.
    virtual void OpenProgress(const Text& /*title*/, std::int32_t /*total*/) {}
    virtual void Progress(std::int32_t /*done*/) {}
    virtual void CloseProgress() {}
    // An information box ("Found 1 matching quirl.").
    virtual void Inform(const Text& /*message*/) {}
    // The group's size and position for the status line.
    virtual void ShowGroupStatus(std::uint16_t /*memberCount*/, std::uint16_t /*currentIndex*/) {}

    // The reminder date dialog asked when a New record is saved.
    virtual void AskReminder() {}
    // "Delete this quirl:" with OK and Cancel, after discarding pending keys and clicks.
    virtual bool ConfirmDelete() { return false; }
    // The delete-all dialog; false for Escape or Cancel.
    virtual bool AskDeleteAll(std::uint16_t /*groupSize*/, bool& /*confirmEach*/,
                              OnProtected& /*onProtected*/) { return false; }
    // "Delete this quirl:" with Delete, Keep and Abort; Escape is Abort.
    virtual EachDeleteAnswer AskEachDelete() { return EachDeleteAnswer::Abort; }
    // "Protected Quirl!" with Delete and Keep; Escape is Keep. True for Delete.
    virtual bool AskDeleteProtected() { return false; }
    // Reads a waiting key, if any; true when it was Escape.
    virtual bool EscapeWaiting() { return false; }

    // The list window over the group: returns the member index chosen with Enter or a
    // double click, or nothing for Escape or the right button. A `message` (the finder's
    // "Found ..." line) is shown over the window once it is drawn, before it takes keys.
    virtual std::optional<std::uint16_t> RunGroupList(Group& /*group*/, const Text& message) {
        if (!message.empty()) Inform(message);
        return std::nullopt;
    }

    // The word dialog, starting with `text`; UpArrow in its field brings back older texts of
    // the history (the finder adds the confirmed text). Nothing when cancelled.
    virtual std::optional<Text> AskFindWords(const Text& /*text*/, FindHistory& /*history*/) {
        return std::nullopt;
    }
    // The date dialog, editing `ranges` in place; false when cancelled.
    virtual bool AskDateRanges(DateRanges& /*ranges*/) { return false; }
};

NotesUi& Ui();
// Installs the user interface (null: the silent base form).
void SetNotesUi(NotesUi* ui);

}  // namespace quirls
