// The main screen: menu bar with the clock in its right corner, the status line with the
// group position, the editor window, and the key line with its labels and marks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "tui/window.h"

namespace quirls {

// The key line's commands, each drawn and clicked from this one table: the key name at
// `col` (palette entry PaletteKeyLineKey), its text after it (PaletteKeyLineText, with the
// separator that follows), the columns a click on it takes, and what the click does.
struct KeyLineEntry {
    int col;
    const char* key;
    const char* text;
    int clickFrom, clickTo;
    void (*command)();
};
const std::vector<KeyLineEntry>& KeyLineEntries();
// The entry a click at column `col` of the key line takes; null between entries.
const KeyLineEntry* KeyLineEntryAt(int col);

// Makes the key line (bottom row) and draws it; the editor is created over it.
void MakeKeyLine();
ScreenArea* TheKeyLine();
ScreenArea* TheStatusLine();

// Start-up's drawing of the screen: key line, status line, menu bar, clock; installs the
// clock as the idle procedure of the dialogs, menus, help viewer and date picker.
void DrawMainScreen();
void DisposeMainScreen();
// The terminal has a new size: the main screen is taken down, the screen remade at
// `cols` x `rows` and the main screen built again there (the text, the group and the
// marks as they were). Only between turns of the main loop, with nothing else open.
void ResizeMainScreen(int cols, int rows);

void ShowInsertMark();                 // "Ins" or "Ovr" at column 77 of the key line
void ShowModifiedMark(bool modified);  // "*" or a blank at column 76
// Status line: the position right-aligned in columns 69-75 ("New" for 0), then "/" and the
// size from column 76 (blanks for an empty group); the rest of the row is blank.
void ShowGroupPosition(std::uint16_t groupSize, std::uint16_t position);

// The idle procedure: redraws the clock when the second has changed; on even seconds runs
// the due-reminder check when the settings ask for alarms.
void UpdateClock();
// Forgets the second last shown, so the next update draws.
void ResetClock();
// The due-reminder check UpdateClock runs; none until the reminders install it.
void SetDueReminderCheck(void (*check)());

// Whether the resident alarm answered at start-up (the About box says so).
extern bool ResidentAlarmLoaded;
void ShowAbout();

// The clock's six cells for a time, as UpdateClock writes them: hour right-aligned in 2,
// the separator (blank on even seconds), minutes, and "a"/"p" for 12-hour time. With a
// 24-hour clock the sixth cell is not written and comes back as '\0'.
Text ClockCells(int hour, int minute, int second, bool clock24, char separator);

}  // namespace quirls
