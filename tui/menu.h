// Pull-down menus and the menu bar.
//
// A MenuItem shows its Text with "~" before the hot letter (the "~" is never drawn). A
// PullDown is a framed window of items that scrolls when it shows fewer rows than it has
// items; with ExecuteOnChoose clear it is a pick list whose caller reads Chosen. The
// MenuBar turns Alt letters, shortcut keys and clicks on its row into the item they name.
//
// Invariants: Count == Items.size(); Height == Count + 2; 0 <= Top <= Count - VisibleRows
// once open; Current indexes Items (0-based) whenever Count > 0. A pull-down is open only
// inside RunPopup, MenuBarKey or a caller's own loop, and the current item and Top survive
// closing, so a menu reopens where it was left.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"
#include "tui/window.h"

namespace quirls {

class PullDown;
using MenuAction = std::function<void()>;
using IdleProc = void (*)();

struct MenuItem {
    quirls::Text Text;
    MenuAction Action;            // the procedure a chosen item runs (none for a pick item)
    PullDown* Submenu = nullptr;  // the pull-down IsSubmenu opens (owned by the caller)
    std::intptr_t Value = 0;      // what a pick list reports for this item
    std::uint8_t Index = 0;       // from 1
    KeyText HotKey;               // upper-case letter(s); Alt key for a bar title
    bool IsSubmenu = false;
    quirls::Text HelpKey;
    KeyText Shortcut;             // "\0" (code 0) or empty: none
};

class PullDown {
public:
    PullDown(int row, int col, std::uint8_t normal, std::uint8_t select, std::uint8_t hot, int visibleRows = 255);
    ~PullDown();
    PullDown(const PullDown&) = delete;
    PullDown& operator=(const PullDown&) = delete;

    bool IsOpen() const { return window != nullptr; }
    MenuItem& CurrentItem() { return Items[Current]; }
    // Rows shown while open (VisibleRows once open, else what it will be).
    int ShownRows() const;

    std::vector<MenuItem> Items;
    std::size_t Current = 0;
    std::unique_ptr<Window> window;
    std::uint8_t Row, Col, Width = 1, Height = 2, Count = 0;
    std::uint8_t NormalColor, SelectColor, HotColor;
    std::uint8_t VisibleRows;     // 255: all items; set to the rows shown when the menu opens
    // The rows asked for when the menu was made (255: all), kept so that a list that gains
    // items between openings shows them.
    std::uint8_t RequestedRows;
    std::uint8_t Top = 0;
    const MenuItem* Chosen = nullptr;  // the item last chosen
    bool ExecuteOnChoose = true;
    bool TwoLetterKeys = false;
};

std::unique_ptr<PullDown> NewPullDown(int row, int col, std::uint8_t normal, std::uint8_t select, std::uint8_t hot);
// Shows at most `visibleRows` rows (0: all).
std::unique_ptr<PullDown> NewScrollingPullDown(int row, int col, std::uint8_t normal, std::uint8_t select,
                                               std::uint8_t hot, int visibleRows);

// A command item.
void AddItem(const KeyText& hotKey, const Text& text, const KeyText& shortcut, MenuAction action,
             const Text& helpKey, PullDown& menu);
// An item that opens `submenu` as a popup.
void AddSubmenuItem(const KeyText& hotKey, const Text& text, const KeyText& shortcut, PullDown& submenu,
                    const Text& helpKey, PullDown& menu);
// A pick-list item reporting `value` through Chosen.
void AddPickItem(const KeyText& hotKey, const Text& text, std::intptr_t value, const Text& helpKey, PullDown& menu);

// The hot key an item text marks: the upper-cased character after "~" (two with
// `twoLetters`); empty when there is no "~".
KeyText HotKeyOf(const Text& text, bool twoLetters = false);
inline const KeyText NoShortcut = Text(1, '\0');

void OpenPullDown(PullDown& menu);
void ClosePullDown(PullDown& menu);
void DrawPullDown(PullDown& menu);
void PullDownKey(KeyText& key, PullDown& menu);
void RunPullDown(KeyText& key, PullDown& menu);
void RunPopup(KeyText& key, PullDown& menu);

class MenuBar {
public:
    MenuBar(int row, int col, std::uint8_t normal, std::uint8_t hot);
    ~MenuBar();

    std::vector<MenuItem> Items;
    std::unique_ptr<Window> window;
    std::uint8_t Row, Col;
    std::uint8_t NormalColor, HotColor;
    std::uint8_t TitleWidth = 0;
    bool FoundByShortcut = false;
};

std::unique_ptr<MenuBar> NewMenuBar(int row, int col, std::uint8_t normal, std::uint8_t hot);
void AddBarItem(const KeyText& altKey, const Text& title, PullDown& menu, MenuBar& bar);
void AddBarCommand(const KeyText& altKey, const Text& title, MenuAction action, MenuBar& bar);
void DrawMenuBar(MenuBar& bar);
void MenuBarKey(KeyText& key, MenuBar& bar);

// The idle procedure every menu waiting loop calls; none by default.
void SetMenuIdle(IdleProc proc);
void MenuIdle();

inline const KeyText EnterKey = "\r";
inline const KeyText EscapeKey = "\x1b";

}  // namespace quirls
