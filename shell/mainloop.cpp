// The main loop and the exit handler. No threads: every action runs to its end inside the
// turn that started it, and its own waiting loops call the same idle procedure.
#include "shell/mainloop.h"

#include "datafile/settings.h"
#include "notes/listahead.h"
#include "platform/clock.h"
#include "platform/keydecoder.h"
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

// Quirls read ahead in one turn of the main loop, well under a millisecond from memory,
// and the time a turn may take for them when the file's pages are slow to come.
constexpr std::size_t ListAheadSlice = 1024;
constexpr std::int64_t ListAheadSliceMs = 2;

bool IsTypingKey(unsigned char c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Esc then a letter or digit is Alt with it, for the terminals where Alt does not reach the
// program (xterm's eight-bit Alt under tmux or screen, a terminal that keeps Alt letters
// for its own menus). The letter must follow within this time, so an Esc pressed long
// before does not turn typing into commands.
constexpr std::uint32_t EscAltHundredths = 150;
bool escWaiting = false;
std::uint32_t escAt = 0;

void JoinEscAndLetter(KeyText& key) {
    bool joined = escWaiting && key.size() == 1 && Hundredths() - escAt <= EscAltHundredths;
    escWaiting = false;
    if (!joined) return;
    unsigned char c = static_cast<unsigned char>(key[0]);
    std::uint8_t scan = 0;
    if (std::uint8_t letter = AltLetterScan(static_cast<char>(c))) scan = letter;
    else if (c >= '1' && c <= '9') scan = static_cast<std::uint8_t>(0x78 + (c - '1'));
    else if (c == '0') scan = 0x81;
    if (scan == 0) return;
    key = ExtendedKey(scan);
    LastScan = 0;
    LastShift = static_cast<std::uint8_t>(LastShift | ShiftAlt);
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
    if (const KeyLineEntry* entry = KeyLineEntryAt(MouseCol)) entry->command();
    else Beep(220, 200);
}

void MainLoopTurn() {
    // The layout follows the terminal's size here, where nothing but the main screen is
    // open; a dialog open at a resize is drawn cut to the window until it closes.
    int cols = 0, rows = 0;
    if (NewScreenSize(cols, rows)) ResizeMainScreen(cols, rows);
    UpdateClock();
    if (KeyWaiting() || MouseLeftDown || LeftClicks > 0) {
        KeyText key = KeyWaiting() ? ReadKey() : MouseKey;
        bool heldOnly = key == MouseKey && LeftClicks == 0;
        if (key != MouseKey) JoinEscAndLetter(key);
        // An Esc that nobody uses (one that ends the marking of a block is used) waits for
        // a letter.
        bool esc = key == KeyEsc && !EditorMarking();
        DispatchKey(key);
        if (esc && key == KeyEsc) {
            escWaiting = true;
            escAt = Hundredths();
        }
        if (LeftClicks > 0) DispatchKey(key);
        if (LeftClicks > 0) {
            LeftClicks = 0;
            Beep(220, 200);
        }
        RightClicks = 0;
        EditorRefresh();
        // A button held with nothing to do must not keep the processor busy.
        if (heldOnly) GiveTimeSlice();
    } else if (ListAheadPending()) {
        // Nothing to do but read the quirl list ahead of the first search: a slice a turn,
        // the screen shown first; the next turn looks at the input before the next slice.
        Flush();
        ReadListAhead(ListAheadSlice, MonotonicMs() + ListAheadSliceMs);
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
