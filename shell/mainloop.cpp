// The main loop and the exit handler. No threads: every action runs to its end inside the
// turn that started it, and its own waiting loops call the same idle procedure.
#include "shell/mainloop.h"

#include "datafile/settings.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "shell/commands.h"
#include "shell/mainscreen.h"
#include "shell/menutree.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/menu.h"

namespace quirls {

bool QuitRequested = false;
bool PointerHidden = false;
std::uint16_t EventsAtHide = 0;

namespace {

const KeyText kHandled = NoShortcut;   // the key nobody handles

bool IsTypingKey(unsigned char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void DispatchKey(KeyText& key) {
    if (key.size() == 1 && ((key[0] == '+' && LastScan == ScanGreyPlus) || (key[0] == '-' && LastScan == ScanGreyMinus))) {
        if (key[0] == '+') CmdNextQuirl(); else CmdPreviousQuirl();
        key = kHandled;
    }
    if (key == Text(" ") && (LastShift & ShiftAlt)) {
        CmdJumpToNew();
        key = kHandled;
    }
    if (key.size() == 1 && IsTypingKey(key[0]) && !PointerHidden) {
        HidePointer();
        EventsAtHide = MouseEvents;
        PointerHidden = true;
    } else if (key.size() == 2 && PointerHidden) {
        ShowPointer();
        PointerHidden = false;
    }
    EditorHandleKey(key);
    MenuBarKey(key, TheMenuBar());
    if (key == MouseKey) KeyLineClick();
    if (key == ExtendedKey(ScanF1)) {
        KeyText popupKey;
        RunPopup(popupKey, TheHelpPopup());
        key = kHandled;
    }
}

void KeyLineClick() {
    if (LeftClicks == 0 || MouseRow != ScreenRows) return;
    LeftClicks = 0;
    int col = MouseCol;
    if (col >= 18 && col <= 24) CmdSaveQuirl();
    else if (col >= 26 && col <= 32) CmdFindByWord();
    else if (col >= 34 && col <= 42) CmdDeleteQuirl();
    else if (col >= 44 && col <= 50) CmdListGroup();
    else if (col >= 52 && col <= 61) ExitHandler();
    else if (col >= 64 && col <= 66) CmdNextQuirl();
    else if (col >= 68 && col <= 71) CmdPreviousQuirl();
    else Beep(220, 200);
}

void MainLoopTurn() {
    UpdateClock();
    if (KeyWaiting() || MouseLeftDown || LeftClicks > 0) {
        KeyText key = KeyWaiting() ? ReadKey() : MouseKey;
        bool heldOnly = key == MouseKey && LeftClicks == 0;
        DispatchKey(key);
        if (LeftClicks > 0) DispatchKey(key);
        if (LeftClicks > 0) {
            LeftClicks = 0;
            Beep(220, 200);
        }
        RightClicks = 0;
        EditorRefresh();
        // A button held with nothing to do must not keep the processor busy.
        if (heldOnly) GiveTimeSlice();
    } else {
        GiveTimeSlice();
    }
    if (PointerHidden && MouseEvents != EventsAtHide) {
        ShowPointer();
        PointerHidden = false;
    }
}

void RunMainLoop() {
    QuitRequested = false;
    while (!QuitRequested) MainLoopTurn();
}

void ExitHandler() {
    GoToNewRecord();
    EditorRefresh();
    if (!EditorIsBlank()) {
        std::uint8_t choice = 2;
        KeyText key;
        {
            Dialog dialog(42, 7);
            dialog.WriteAt(2, 1, "There is text in the New record:");
            dialog.Add(std::make_unique<ButtonBar>(2, 3, choice, 3, " Save it  Junk it  View it ", 9, "Exit1"_help));
            dialog.DrawAll();
            dialog.Run(key);
        }
        if (key == KeyEsc) choice = 2;
        if (choice == 2) return;
        if (choice == 0) {
            CmdSaveQuirl();
            // A save that did not happen (refused, or a full disk) leaves the text in the
            // New record: the program goes on rather than end and lose it.
            if (!EditorIsBlank()) return;
        } else {
            GoToNewRecord();
            EditorClear();
            EditorRefresh();
        }
    }
    QuitRequested = true;
    if (Settings.ExpertMode) return;
    std::uint8_t choice = 0;
    KeyText key;
    Dialog dialog(26, 7);
    dialog.WriteAt(2, 1, "Exit Quirls");
    dialog.AddOkCancel(choice);
    dialog.Run(key);
    QuitRequested = key != KeyEsc && choice == 0;
}

}  // namespace quirls
