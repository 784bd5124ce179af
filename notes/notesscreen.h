// The screen form of the group's and the finders' questions: dialogs, boxes and the group
// list window, on the program's dialogs (tui/) and windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "notes/notesui.h"
#include "tui/messages.h"
#include "tui/window.h"

namespace quirls {

class ScreenNotesUi : public NotesUi {
public:
    void OpenStatus(const Text& text) override;
    void CloseStatus() override;
    void OpenProgress(const Text& title, std::int32_t total) override;
    void Progress(std::int32_t done) override;
    void CloseProgress() override;
    void Inform(const Text& message) override;
    void ShowGroupStatus(std::uint16_t memberCount, std::uint16_t currentIndex) override;
    void AskReminder() override;
    bool ConfirmDelete() override;
    bool AskDeleteAll(std::uint16_t groupSize, bool& confirmEach, OnProtected& onProtected) override;
    EachDeleteAnswer AskEachDelete() override;
    bool AskDeleteProtected() override;
    bool EscapeWaiting() override;
    std::optional<std::uint16_t> RunGroupList(Group& group, const Text& message) override;
    std::optional<Text> AskFindWords(const Text& text, FindHistory& history) override;
    bool AskDateRanges(DateRanges& ranges) override;

    // The status line's group position (the main screen installs it).
    std::function<void(std::uint16_t size, std::uint16_t position)> showPosition;

private:
    std::vector<std::unique_ptr<Window>> status_;
    std::unique_ptr<ProgressBox> progress_;
};

// Installs the screen form as the notes layer's user interface and the alarm queue as the
// due-reminder search's alarm list.
ScreenNotesUi& InstallNotesScreen();

// --- The list window's bar, apart from its drawing ---------------------------------------

// Which member the bar is on and which is the first line shown, for `count` members in
// `rows` lines. Moving the bar scrolls by one line at the edges.
struct ListBar {
    std::uint16_t count = 0;
    int rows = 1;
    std::uint16_t bar = 1;   // 1-based
    std::uint16_t top = 1;   // first member shown

    // The bar on `current`; the first line shown is current - 10, but not before 1.
    void Start(std::uint16_t current);
    // Moves the bar to `target` (clamped to 1..count) and keeps it in view.
    void MoveTo(int target);
};

}  // namespace quirls
