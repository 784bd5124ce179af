// The main screen. The key line and the clock are plain areas written straight to the
// screen; the status line writes through any window that covers it, so a change of group
// position shows when the covering menu or dialog closes.
#include "shell/mainscreen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "datafile/settings.h"
#include "editor/maineditor.h"
#include "notes/group.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/menutree.h"
#include "tui/datepicker.h"
#include "tui/dialog.h"
#include "tui/helpview.h"
#include "tui/menu.h"
#include "tui/palette.h"

namespace quirls {

bool ResidentAlarmLoaded = false;

namespace {

std::unique_ptr<ScreenArea> keyLine;
std::unique_ptr<ScreenArea> statusLine;
std::unique_ptr<ScreenArea> clockArea;
void (*dueCheck)() = nullptr;
// No second is 0xFFFF, so the first update after start always draws.
std::uint16_t lastSecond = 0xFFFF;

constexpr int kModifiedColumn = 76;
constexpr int kInsertColumn = 77;

void DrawKeyLine() {
    const std::uint8_t text = PaletteAttr(PaletteKeyLineText), keys = PaletteAttr(PaletteKeyLineKey);
    keyLine->SetColor(text);
    keyLine->Fill(' ');
    keyLine->WriteAtColor(2, 1, Text::FromBytes("Alt+letter=Menu\xBA"), text);
    for (const KeyLineEntry& entry : KeyLineEntries()) {
        const int at = entry.col + static_cast<int>(std::char_traits<char>::length(entry.key));
        keyLine->WriteAtColor(entry.col, 1, Text::FromBytes(entry.key), keys);
        keyLine->WriteAtColor(at, 1, Text::FromBytes(entry.text), text);
    }
}

}  // namespace

const std::vector<KeyLineEntry>& KeyLineEntries() {
    // The ║ is BAh and the │ B3h. A click on "<->" also takes the blank before it.
    static const std::vector<KeyLineEntry> entries = {
        {18, "F2", "=Save\xB3", 18, 24, CmdSaveQuirl},
        {26, "F3", "=Find\xB3", 26, 32, CmdFindByWord},
        {34, "F4", "=Delete\xB3", 34, 42, CmdDeleteQuirl},
        {44, "F6", "=List\xB3", 44, 50, CmdListGroup},
        {52, "Alt-X", "=Exit\xBA ", 52, 61, ExitHandler},
        {64, "<+>", " ", 64, 66, CmdNextQuirl},
        {69, "<->", "", 68, 71, CmdPreviousQuirl},
    };
    return entries;
}

const KeyLineEntry* KeyLineEntryAt(int col) {
    for (const KeyLineEntry& entry : KeyLineEntries())
        if (col >= entry.clickFrom && col <= entry.clickTo) return &entry;
    return nullptr;
}

void MakeKeyLine() {
    if (keyLine) return;
    keyLine = OpenArea(ScreenRows, 1, ScreenCols, 1);
    DrawKeyLine();
}

ScreenArea* TheKeyLine() { return keyLine.get(); }
ScreenArea* TheStatusLine() { return statusLine.get(); }

void ShowInsertMark() {
    if (keyLine) keyLine->WriteAtColor(kInsertColumn, 1, InsertMode ? "Ins" : "Ovr", PaletteAttr(PaletteKeyLineText));
}

void ShowModifiedMark(bool modified) {
    if (keyLine) keyLine->WriteAtColor(kModifiedColumn, 1, modified ? "*" : " ", PaletteAttr(PaletteKeyLineText));
}

void ShowGroupPosition(std::uint16_t groupSize, std::uint16_t position) {
    if (!statusLine) return;
    // Both parts are padded to the end of the row so that a shorter figure leaves none of
    // a longer one behind. The size starts at column 76; one too long for the row there
    // ("/12345" on 80 columns) moves both parts left, so that no digit is ever cut.
    Text size = groupSize == 0 ? Text() : Text("/") + NumberToText(groupSize);
    int at = std::min(76, ScreenCols - std::max(static_cast<int>(size.size()), 4) + 1);
    statusLine->WriteAt(at - 7, 1, position == 0 ? Text("    New") : PadLeft(NumberToText(position), 7));
    statusLine->WriteAt(at, 1, PadRight(size, static_cast<std::size_t>(ScreenCols - at + 1)));
}

Text ClockCells(int hour, int minute, int second, bool clock24, char separator) {
    Text cells(6, '\0');
    if (!clock24) {
        cells.at(5) = hour > 12 ? 'p' : 'a';
        if (hour > 12) hour -= 12;
    }
    Text h = PadLeft(NumberToText(hour), 2);
    cells.at(0) = static_cast<char>(h[0]);
    cells.at(1) = static_cast<char>(h[1]);
    cells.at(2) = second % 2 == 1 ? separator : ' ';
    Text m = PadLeft(NumberToText(minute), 2, '0');
    cells.at(3) = static_cast<char>(m[0]);
    cells.at(4) = static_cast<char>(m[1]);
    return cells;
}

void UpdateClock() {
    if (!clockArea) return;
    DateTime now = CurrentDateTime();
    if (now.second == lastSecond) return;
    std::uint8_t savedAttr = TextAttr;
    std::uint16_t shape = CursorShape();
    int x = WhereX(), y = WhereY();
    HideCursor();
    Text cells = ClockCells(now.hour, now.minute, now.second, Country.Clock24 != 0, Country.TimeSeparator);
    for (int i = 0; i < 6; ++i)
        if (cells[i] != 0) clockArea->WriteAtColor(i + 1, 1, cells.substr(i, 1), 0x70);
    lastSecond = static_cast<std::uint16_t>(now.second);
    GotoXY(x, y);
    SetCursorShape(shape);
    TextAttr = savedAttr;
    if (now.second % 2 == 0 && Settings.AlarmOnDue && dueCheck) dueCheck();
}

void ResetClock() { lastSecond = 0xFFFF; }

void SetDueReminderCheck(void (*check)()) { dueCheck = check; }

void DrawMainScreen() {
    HideCursor();
    MakeKeyLine();
    ShowInsertMark();
    statusLine = OpenArea(2, 1, ScreenCols, 1);
    statusLine->WriteThrough = true;
    statusLine->SetColor(0x07);
    statusLine->Fill(' ');
    ShowGroupPosition(0, 0);
    DrawMenuBar(TheMenuBar());
    clockArea = OpenArea(1, 74, 6, 1);
    clockArea->SetColor(0x70);
    ResetClock();
    UpdateClock();
    SetDialogIdle(UpdateClock);
    SetMenuIdle(UpdateClock);
    SetHelpIdle(UpdateClock);
    SetDatePickerIdle(UpdateClock);
    RestoreCursor();
}

void DisposeMainScreen() {
    SetDialogIdle(nullptr);
    SetMenuIdle(nullptr);
    SetHelpIdle(nullptr);
    SetDatePickerIdle(nullptr);
    clockArea.reset();
    statusLine.reset();
    keyLine.reset();
}

void ResizeMainScreen(int cols, int rows) {
    // Closed in the reverse order of opening, so each gives back what it covered.
    clockArea.reset();
    TheMenuBar().window.reset();
    statusLine.reset();
    CloseMainView();
    keyLine.reset();
    ResizeScreen(cols, rows);
    MakeKeyLine();
    if (TheMainEditor) TheMainEditor->keyLine = keyLine.get();
    OpenMainView();
    DrawMainScreen();
    ShowGroupPosition(TheGroup().MemberCount(), TheGroup().CurrentIndex());
    ShowModifiedMark(TheQuirlText && TheQuirlText->modified);
    if (TheMainEditor) TheMainEditor->Flush();
}

void ShowAbout() {
    MessageBox box(50, 20);
    box.SetColor(0x70);
    box.WriteAt(10, 3, "Q u i r l s  1.7.05");
    box.WriteAt(10, 5, "A personal information manager");
    box.WriteAt(10, 8, NumberToText(MemAvail()) + " bytes free");
    if (ResidentAlarmLoaded) box.WriteAt(10, 14, "QAlarm loaded");
    box.DrawAll();
    KeyText key;
    box.RunTimed(key);
}

}  // namespace quirls
