// Pull-down menus and the menu bar: drawing, the highlight, hot letters, shortcuts, clicks.
#include "tui/menu.h"

#include <algorithm>

#include "platform/mouse.h"
#include "tui/helpview.h"

namespace quirls {

namespace {

// Draws pull-down menus and the menu bar, and turns keys and mouse state into a chosen item. The
// Add functions fill a menu, OpenPullDown gives it a window, and RunPullDown feeds it input
// through PullDownKey until the key is Enter or Escape. The key is passed by reference throughout
// and carries the outcome: a hot letter, shortcut or click that picks an item comes back as
// EnterKey. MenuBarKey drives the same PullDownKey, with FindTitle and Enter switching between the
// bar's pull-downs. The click counters are shared global state, so whoever acts on a click must
// clear it.
IdleProc menuIdle = nullptr;

const KeyText kF1 = ExtendedKey(ScanF1);

bool IsKey(const KeyText& key, std::uint8_t scan) { return IsExtended(key) && key[1] == scan; }

// A key that can name an item: not the "none" key (code 0 alone) and not empty.
bool IsRealKey(const KeyText& key) { return !key.empty() && !(key.size() == 1 && key[0] == 0); }

// The position of the first "~", which marks the hot letter after it, or -1 when the text has
// none.
int Tilde(const Text& text) {
    std::size_t p = text.find('~');
    return p == std::string::npos ? -1 : static_cast<int>(p);
}

MenuItem MakeItem(const KeyText& hotKey, const Text& text, const KeyText& shortcut, const Text& helpKey,
                  PullDown& menu) {
    MenuItem item;
    item.Text = text;
    item.HotKey = hotKey;
    item.Shortcut = shortcut;
    item.HelpKey = helpKey;
    // Counted from 1 and taken from the present size, so the item must be appended before the next
    // one is made.
    item.Index = static_cast<std::uint8_t>(menu.Items.size() + 1);
    return item;
}

void Append(MenuItem item, PullDown& menu) {
    // The width only grows, to the longest text plus 3; the "~" is counted although it is not
    // drawn. The limit of 255 comes before the cast, so a very long text cannot wrap to a narrow
    // menu.
    menu.Width = static_cast<std::uint8_t>(std::min<std::size_t>(255, std::max<std::size_t>(menu.Width, item.Text.size() + 3)));
    menu.Items.push_back(std::move(item));
    menu.Count = static_cast<std::uint8_t>(menu.Items.size());
    menu.Height = static_cast<std::uint8_t>(menu.Count + 2);
}

// The hit rectangle, taken strictly: the interior rows and the columns right of the left
// frame. The bottom is that of the window as shown, so a scrolled menu's hidden items
// cannot be clicked below its frame.
bool StrictlyInside(const PullDown& menu, int col, int row) {
    // With Row 3 and five rows shown, bottom is 9 and rows 4 to 8 count as inside.
    int bottom = menu.Row + menu.ShownRows() + 1;
    return col > menu.Col && col < menu.Col + menu.Width && row > menu.Row && row < bottom;
}

void DrawItem(PullDown& menu, std::size_t i, std::uint8_t color) {
    // `i` counts from 0, `index` from 1, and Top is the number of items scrolled off above. With
    // Top 2 and five rows shown, items 3 to 7 appear in window rows 1 to 5; others are not drawn.
    int index = static_cast<int>(i) + 1;
    if (!menu.window || index <= menu.Top || index > menu.Count || index - menu.Top > menu.ShownRows()) return;
    const Text& text = menu.Items[i].Text;
    int y = index - menu.Top;
    int p = Tilde(text);
    if (p < 0) {
        menu.window->WriteAtColor(2, y, text, color);
        return;
    }
    std::size_t hot = menu.TwoLetterKeys ? 2 : 1;
    // The "~" takes no cell. "Save ~As" has it at position 5: "Save " goes to column 2, the hot
    // "A" to column 7 and "s" to column 8.
    menu.window->WriteAtColor(2, y, text.substr(0, p), color);
    menu.window->WriteAtColor(p + 2, y, text.substr(p + 1, hot), menu.HotColor);
    if (static_cast<std::size_t>(p) + 1 + hot < text.size())
        menu.window->WriteAtColor(p + 2 + static_cast<int>(hot), y, text.substr(p + 1 + hot), color);
}

void PlaceCursor(PullDown& menu) {
    if (menu.window && menu.Count > 0) menu.window->GotoXY(2, static_cast<int>(menu.Current) + 1 - menu.Top);
}

// The largest Top that still fills the window: 12 items with 5 shown give 7, and a menu shown
// whole gives 0.
int MaxTop(const PullDown& menu) { return std::max(0, menu.Count - menu.ShownRows()); }

// Brings Top in line after the highlight has jumped, scrolling no further than needed to show it.
// With 12 items, 5 shown and Top 0, a jump to the ninth item gives Top 4, so items 5 to 9 are
// shown. The first and last items pull the list to its very start or end.
void RecomputeTop(PullDown& menu) {
    int index = static_cast<int>(menu.Current) + 1;
    int top = menu.Top;
    if (index == 1) top = 0;
    while (index - top > menu.ShownRows() && top < MaxTop(menu)) ++top;
    if (index == menu.Count) top = MaxTop(menu);
    while (index < top + 1 && top > 0) --top;
    menu.Top = static_cast<std::uint8_t>(top);
}

// One key of the movement table; keys outside it do nothing.
void MoveHighlight(const KeyText& key, PullDown& menu) {
    if (menu.Count == 0 || !IsExtended(key)) return;
    std::size_t last = menu.Count - 1;
    // A page is one row less than is shown, so one row carries over; a menu with a single row
    // still moves by 1.
    std::size_t step = static_cast<std::size_t>(std::max(1, menu.ShownRows() - 1));
    std::size_t old = menu.Current;
    // Tells whether the whole list must be drawn again. A plain step up or down without scrolling
    // repaints just the old and the new row.
    bool redraw = true;
    switch (key[1]) {
        case ScanDown:
            // Down on the last item wraps to the first, and Up on the first wraps to the last,
            // with Top set to the matching end.
            if (menu.Current == last) {
                menu.Current = 0;
                menu.Top = 0;
            } else {
                ++menu.Current;
                redraw = false;
                while (static_cast<int>(menu.Current) + 1 - menu.Top > menu.ShownRows() && menu.Top < MaxTop(menu)) {
                    ++menu.Top;
                    redraw = true;
                }
            }
            break;
        case ScanUp:
            if (menu.Current == 0) {
                menu.Current = last;
                menu.Top = static_cast<std::uint8_t>(MaxTop(menu));
            } else {
                --menu.Current;
                redraw = false;
                while (static_cast<int>(menu.Current) + 1 <= menu.Top && menu.Top > 0) {
                    --menu.Top;
                    redraw = true;
                }
            }
            break;
        case ScanPgDn: menu.Current = std::min(last, menu.Current + step); RecomputeTop(menu); break;
        // Compared before subtracting because Current is unsigned and would wrap below 0.
        case ScanPgUp: menu.Current = menu.Current > step ? menu.Current - step : 0; RecomputeTop(menu); break;
        case ScanHome: menu.Current = 0; RecomputeTop(menu); break;
        case ScanEnd: menu.Current = last; RecomputeTop(menu); break;
        default: return;
    }
    if (redraw) {
        DrawPullDown(menu);
    } else {
        DrawItem(menu, old, menu.NormalColor);
        DrawItem(menu, menu.Current, menu.SelectColor);
    }
}

void MakeCurrent(PullDown& menu, std::size_t i) {
    if (i == menu.Current) {
        DrawItem(menu, i, menu.SelectColor);
        return;
    }
    // The old row must be repainted before Current changes, as Current is the only record of which
    // row is highlighted.
    DrawItem(menu, menu.Current, menu.NormalColor);
    menu.Current = i;
    DrawItem(menu, menu.Current, menu.SelectColor);
}

// The title a key or a click on the bar names; -1 when none.
int FindTitle(const KeyText& key, MenuBar& bar) {
    // A title matches by its own key, by a click on its columns, or by the shortcut of an item
    // directly in its pull-down; the first match from the left wins. FoundByShortcut marks the
    // third case, so that MenuBarKey hands the same key on to the pull-down it opens.
    bar.FoundByShortcut = false;
    for (std::size_t t = 0; t < bar.Items.size(); ++t) {
        const MenuItem& title = bar.Items[t];
        bool match = IsRealKey(key) && key == title.HotKey;
        if (!match && LeftClicks > 0 && LeftReleaseRow == bar.Row) {
            // All titles have equal width. With bar.Col 1 and TitleWidth 8, the first title takes
            // columns 2 to 9 and the second 10 to 17.
            int first = bar.Col + bar.TitleWidth * static_cast<int>(t) + 1;
            int last = bar.Col + bar.TitleWidth * static_cast<int>(t + 1);
            if (LeftReleaseCol >= first && LeftReleaseCol <= last) {
                // The click is used up here, so the pull-down about to open does not see it again.
                LeftClicks = 0;
                match = true;
            }
        }
        if (!match && title.IsSubmenu && title.Submenu && IsRealKey(key)) {
            for (const MenuItem& item : title.Submenu->Items) {
                if (IsRealKey(item.Shortcut) && item.Shortcut == key) {
                    bar.FoundByShortcut = true;
                    match = true;
                    break;
                }
            }
        }
        if (match) return static_cast<int>(t);
    }
    return -1;
}

// Opens title t's pull-down, or runs its procedure (the key then becomes Enter); returns
// the pull-down now open.
PullDown* Enter(int t, KeyText& key, MenuBar& bar) {
    MenuItem& title = bar.Items[t];
    if (title.IsSubmenu && title.Submenu) {
        OpenPullDown(*title.Submenu);
        return title.Submenu;
    }
    if (title.Action) title.Action();
    // Enter is what ends the loop in MenuBarKey, so a title that runs a procedure finishes the
    // bar's work.
    key = EnterKey;
    return nullptr;
}

}  // namespace

// --- Pull-downs ----------------------------------------------------------------------------

PullDown::PullDown(int row, int col, std::uint8_t normal, std::uint8_t select, std::uint8_t hot, int visibleRows)
    : Row(static_cast<std::uint8_t>(row)), Col(static_cast<std::uint8_t>(col)), NormalColor(normal),
      SelectColor(select), HotColor(hot), VisibleRows(static_cast<std::uint8_t>(visibleRows)),
      RequestedRows(static_cast<std::uint8_t>(visibleRows)) {}

PullDown::~PullDown() { ClosePullDown(*this); }

int PullDown::ShownRows() const {
    // Both 0 and 255 mean no limit. Otherwise the smaller number counts: 5 rows requested for 3
    // items shows 3.
    if (RequestedRows == 255 || RequestedRows == 0) return Count;
    return std::min<int>(RequestedRows, Count);
}

std::unique_ptr<PullDown> NewPullDown(int row, int col, std::uint8_t normal, std::uint8_t select, std::uint8_t hot) {
    return std::make_unique<PullDown>(row, col, normal, select, hot);
}

std::unique_ptr<PullDown> NewScrollingPullDown(int row, int col, std::uint8_t normal, std::uint8_t select,
                                               std::uint8_t hot, int visibleRows) {
    // Zero or a negative number of rows becomes 255, which ShownRows takes as "show every item".
    return std::make_unique<PullDown>(row, col, normal, select, hot, visibleRows <= 0 ? 255 : visibleRows);
}

void AddItem(const KeyText& hotKey, const Text& text, const KeyText& shortcut, MenuAction action,
             const Text& helpKey, PullDown& menu) {
    MenuItem item = MakeItem(hotKey, text, shortcut, helpKey, menu);
    item.Action = std::move(action);
    Append(std::move(item), menu);
}

void AddSubmenuItem(const KeyText& hotKey, const Text& text, const KeyText& shortcut, PullDown& submenu,
                    const Text& helpKey, PullDown& menu) {
    MenuItem item = MakeItem(hotKey, text, shortcut, helpKey, menu);
    // Only the address is kept, so the submenu must live as long as this menu can be used.
    item.Submenu = &submenu;
    item.IsSubmenu = true;
    Append(std::move(item), menu);
}

// The item has no action. The choice is read afterwards from the menu's Chosen, whose Value tells
// the items apart.
void AddPickItem(const KeyText& hotKey, const Text& text, std::intptr_t value, const Text& helpKey, PullDown& menu) {
    MenuItem item = MakeItem(hotKey, text, NoShortcut, helpKey, menu);
    item.Value = value;
    Append(std::move(item), menu);
}

// "Save ~As" gives "A", or "AS" with two letters. A text without "~" gives an empty key, which
// IsRealKey rejects, so it never matches a key press.
KeyText HotKeyOf(const Text& text, bool twoLetters) {
    int p = Tilde(text);
    if (p < 0) return KeyText();
    return UpperCase(text.substr(p + 1, twoLetters ? 2 : 1));
}

void OpenPullDown(PullDown& menu) {
    if (menu.window) return;
    menu.VisibleRows = static_cast<std::uint8_t>(menu.ShownRows());
    // Current and Top stay from the last time, so a menu reopens where it was left; both are
    // brought back into range in case they no longer fit the items.
    if (menu.Current >= menu.Items.size()) menu.Current = 0;
    if (menu.Top > MaxTop(menu)) menu.Top = static_cast<std::uint8_t>(MaxTop(menu));
    // Two rows are added for the frame. The height comes from ShownRows, not from Height, which
    // counts every item even in a scrolling menu.
    menu.window = OpenWindow(menu.Row, menu.Col, menu.Width, menu.ShownRows() + 2);
    if (!menu.window) return;
    Register(menu.window.get());
    menu.window->SetColor(menu.NormalColor);
    menu.window->Fill(' ');
    menu.window->Border(SingleFrame);
    DrawPullDown(menu);
}

void ClosePullDown(PullDown& menu) {
    // Closing a closed menu does nothing. Several paths rely on that: PullDownKey may close the
    // menu before RunPopup, MenuBarKey or the destructor does so again.
    if (!menu.window) return;
    // Must come before the reset, while the pointer still names a live window.
    Unregister(menu.window.get());
    menu.window.reset();
}

void DrawPullDown(PullDown& menu) {
    if (!menu.window) return;
    menu.window->SetColor(menu.NormalColor);
    menu.window->Fill(' ');
    for (int i = menu.Top; i < menu.Top + menu.ShownRows() && i < menu.Count; ++i)
        DrawItem(menu, static_cast<std::size_t>(i), menu.NormalColor);
    // Drawn last, over its own row from the loop, so that the highlight shows.
    if (menu.Count > 0) DrawItem(menu, menu.Current, menu.SelectColor);
    PlaceCursor(menu);
}

// Handles one key, or the present mouse state, for an open menu. On return EnterKey means an item
// was chosen and, when ExecuteOnChoose is set, already carried out. An empty menu leaves the key
// as it was.
void PullDownKey(KeyText& key, PullDown& menu) {
    if (menu.Count == 0) return;
    if (key == kF1) ShowHelp(menu.CurrentItem().HelpKey);

    bool clickTaken = false;
    if (LeftClicks > 0 && StrictlyInside(menu, LeftReleaseCol, LeftReleaseRow)) {
        // Cleared at once so that the click is not offered again; clickTaken remembers it for the
        // item search below, which still uses the release row.
        LeftClicks = 0;
        clickTaken = true;
    } else {
        // HotKeyOf gives upper case, so a typed "s" has to become "S" to match.
        if (key.size() == 1) key = UpperCase(key);
        // A held button inside the menu moves the highlight to the row under the pointer.
        if (MouseLeftDown && StrictlyInside(menu, MouseCol, MouseRow)) {
            // With Row 3, Top 2 and the pointer on row 5, this is 5 - 3 - 1 + 2 = 3, the fourth
            // item.
            std::size_t under = static_cast<std::size_t>(MouseRow - menu.Row - 1 + menu.Top);
            if (under < menu.Items.size()) MakeCurrent(menu, under);
        }
        MoveHighlight(key, menu);
    }

    // The test for EnterKey does two things: it ends the search at the first match, and it skips
    // the search when Enter was pressed, so that the highlighted item is taken.
    for (std::size_t i = 0; i < menu.Items.size() && key != EnterKey; ++i) {
        const MenuItem& item = menu.Items[i];
        bool match = IsRealKey(key) && (key == item.HotKey || (IsRealKey(item.Shortcut) && key == item.Shortcut));
        // Both sides are window rows: a release on row 5 with Row 3 gives 2, and so does the item
        // with Index 4 when Top is 2.
        if (!match && clickTaken) match = LeftReleaseRow - menu.Row == item.Index - menu.Top;
        if (match) {
            MakeCurrent(menu, i);
            key = EnterKey;
        }
    }
    PlaceCursor(menu);

    if (key != EnterKey) return;
    MenuItem& chosen = menu.CurrentItem();
    // Set before the ExecuteOnChoose test, so a caller that carries out the choice itself can read
    // it here.
    menu.Chosen = &chosen;
    if (!menu.ExecuteOnChoose) return;
    if (chosen.IsSubmenu && chosen.Submenu) {
        // The submenu gets a key of its own. The outer key stays EnterKey, so this menu's loop
        // ends too, even when the submenu was left with Escape.
        KeyText inner;
        RunPopup(inner, *chosen.Submenu);
    } else {
        // The menu's window is gone before the action starts, so the action does not run
        // underneath it.
        ClosePullDown(menu);
        // The action may rebuild menus; keep it alive for the call.
        MenuAction action = chosen.Action;
        if (action) action();
    }
}

// Runs until Enter or Escape. It neither opens nor closes the window itself; RunPopup does both
// around it.
void RunPullDown(KeyText& key, PullDown& menu) {
    do {
        if (KeyWaiting() || LeftClicks > 0 || MouseLeftDown) {
            // A waiting key goes before the mouse. MouseKey stands in when there is only a click
            // or a held button to act on.
            key = KeyWaiting() ? ReadKey() : MouseKey;
            // Waits for the second letter, so "a" then "s" becomes "AS". A right click ends the
            // wait. Escape or an extended key as the second key is read but not joined, and the
            // first letter goes on alone.
            if (menu.TwoLetterKeys && key.size() == 1 && key != EnterKey && key != EscapeKey) {
                while (!KeyWaiting() && RightClicks == 0) {
                    GiveTimeSlice();
                    MenuIdle();
                }
                if (KeyWaiting()) {
                    KeyText second = ReadKey();
                    if (second.size() == 1 && second != EscapeKey) key = UpperCase(key + second);
                }
            }
            bool mouseOnly = key == MouseKey && LeftClicks == 0;
            PullDownKey(key, menu);
            // A held button with nothing else to do must not spin.
            if (mouseOnly && key == MouseKey) GiveTimeSlice();
            // A click the menu did not take lay outside it and chooses nothing. Left pending,
            // it would be offered again at once, turn after turn, keeping the processor busy.
            if (LeftClicks > 0 && key != EnterKey && key != EscapeKey) LeftClicks = 0;
        } else {
            GiveTimeSlice();
            MenuIdle();
        }
        // A right click counts as Escape. It is cleared here so that it does not also close the
        // menu beneath.
        if (RightClicks > 0) {
            key = EscapeKey;
            RightClicks = 0;
        }
    } while (key != EnterKey && key != EscapeKey);
}

void RunPopup(KeyText& key, PullDown& menu) {
    OpenPullDown(menu);
    // RunPullDown tests the key after each turn, and a turn without input leaves it unchanged. An
    // Enter left over from the caller would therefore end the menu at once.
    key = NoShortcut;
    RunPullDown(key, menu);
    ClosePullDown(menu);
}

// --- The menu bar --------------------------------------------------------------------------

MenuBar::MenuBar(int row, int col, std::uint8_t normal, std::uint8_t hot)
    : Row(static_cast<std::uint8_t>(row)), Col(static_cast<std::uint8_t>(col)), NormalColor(normal), HotColor(hot) {}

MenuBar::~MenuBar() {
    // Runs before the members are destroyed, so the window still exists when it is unregistered.
    if (window) Unregister(window.get());
}

std::unique_ptr<MenuBar> NewMenuBar(int row, int col, std::uint8_t normal, std::uint8_t hot) {
    return std::make_unique<MenuBar>(row, col, normal, hot);
}

void AddBarItem(const KeyText& altKey, const Text& title, PullDown& menu, MenuBar& bar) {
    MenuItem item;
    item.Text = title;
    item.HotKey = altKey;
    // The bar keeps just the address; the pull-down stays the caller's and must outlive its use
    // here.
    item.Submenu = &menu;
    item.IsSubmenu = true;
    item.Shortcut = NoShortcut;
    item.Index = static_cast<std::uint8_t>(bar.Items.size() + 1);
    bar.Items.push_back(std::move(item));
    // One width serves all titles, the longest text plus 2, counting the "~". "~File" and
    // "~Options" give 10 columns each, and FindTitle works out clicks from the same number.
    bar.TitleWidth = static_cast<std::uint8_t>(std::max<std::size_t>(bar.TitleWidth, title.size() + 2));
}

void AddBarCommand(const KeyText& altKey, const Text& title, MenuAction action, MenuBar& bar) {
    MenuItem item;
    item.Text = title;
    item.HotKey = altKey;
    item.Action = std::move(action);
    item.Shortcut = NoShortcut;
    item.Index = static_cast<std::uint8_t>(bar.Items.size() + 1);
    bar.Items.push_back(std::move(item));
    bar.TitleWidth = static_cast<std::uint8_t>(std::max<std::size_t>(bar.TitleWidth, title.size() + 2));
}

void DrawMenuBar(MenuBar& bar) {
    // The first call opens the window; later calls repaint it.
    if (!bar.window) {
        bar.window = OpenWindow(bar.Row, bar.Col, ScreenCols, 1);
        if (!bar.window) return;
        Register(bar.window.get());
    }
    bar.window->SetColor(bar.NormalColor);
    bar.window->Fill(' ');
    for (std::size_t t = 0; t < bar.Items.size(); ++t) {
        const Text& text = bar.Items[t].Text;
        int base = bar.TitleWidth * static_cast<int>(t);
        int p = Tilde(text);
        if (p < 0) {
            bar.window->WriteAtColor(base + 1, 1, text, bar.NormalColor);
            continue;
        }
        if (p > 0) bar.window->WriteAtColor(base + 2, 1, text.substr(0, p), bar.NormalColor);
        // With TitleWidth 10, the second title has base 10, so for "~Edit" the hot "E" goes to
        // column 12 and "dit" to column 13.
        bar.window->WriteAtColor(base + p + 2, 1, text.substr(p + 1, 1), bar.HotColor);
        if (static_cast<std::size_t>(p) + 2 < text.size())
            bar.window->WriteAtColor(base + p + 3, 1, text.substr(p + 2), bar.NormalColor);
    }
}

void MenuBarKey(KeyText& key, MenuBar& bar) {
    // Drops a right click from before, which would otherwise end the loop below before it began.
    RightClicks = 0;
    int t = FindTitle(key, bar);
    // No title answers to this key or click, so the key goes back to the caller unchanged.
    if (t < 0) return;
    PullDown* open = Enter(t, key, bar);
    if (!open) return;

    while (key != EnterKey && key != EscapeKey && RightClicks == 0) {
        bool heldInside = MouseLeftDown && open && StrictlyInside(*open, LeftReleaseCol, LeftReleaseRow);
        bool heldOnMenu = MouseLeftDown && open && StrictlyInside(*open, MouseCol, MouseRow);
        // Idles only when there is nothing to handle. A shortcut that has just opened a title goes
        // straight on, as its key still has to reach the pull-down.
        if (!KeyWaiting() && !bar.FoundByShortcut && LeftClicks == 0 && !heldInside && !heldOnMenu) {
            GiveTimeSlice();
            MenuIdle();
            continue;
        }
        if (bar.FoundByShortcut) {
            // The shortcut that opened this title is handled before any key typed after
            // it; reading on would lose the shortcut and swallow the next key.
        } else if (KeyWaiting()) {
            key = ReadKey();
        } else {
            key = MouseKey;
            // Gives a pressed button up to 50 * 10 = 500 ms to become a click, and goes on sooner
            // once it is released. A longer hold is passed on as a held button, which moves the
            // highlight.
            for (int i = 0; i < 50 && MouseLeftDown && LeftClicks == 0; ++i) WaitMs(10);
        }
        // The pull-down sees the key before the bar does. If an item is chosen the key is now
        // EnterKey, and the loop ends after this turn.
        if (open) PullDownKey(key, *open);

        bool left = IsKey(key, ScanLeft), right = IsKey(key, ScanRight);
        if (!left && !right) {
            int match = FindTitle(key, bar);
            if (match >= 0) {
                if (open) ClosePullDown(*open);
                open = Enter(match, key, bar);
            } else {
                // Neither the pull-down nor the bar took this click; left pending, it would keep
                // the loop from idling.
                LeftClicks = 0;
                bar.FoundByShortcut = false;
            }
        } else {
            if (open) ClosePullDown(*open);
            int n = static_cast<int>(bar.Items.size());
            // Adding n - 1 steps left without going negative. With 4 titles, Left from 0 gives 3
            // and Right from 3 gives 0.
            t = (t + (right ? 1 : n - 1)) % n;
            open = Enter(t, key, bar);
        }
        // The title whose pull-down is open is the one Left and Right step from.
        for (std::size_t i = 0; i < bar.Items.size(); ++i)
            if (open && bar.Items[i].Submenu == open) t = static_cast<int>(i);
    }
    // The loop stops on a right click without changing the key, so it is turned into Escape here
    // for the caller.
    if (RightClicks > 0) {
        key = EscapeKey;
        RightClicks = 0;
    }
    if (open) ClosePullDown(*open);
}

// Passing a null pointer switches the idle procedure off, since MenuIdle tests it before calling.
void SetMenuIdle(IdleProc proc) { menuIdle = proc; }

void MenuIdle() {
    if (menuIdle) menuIdle();
}

}  // namespace quirls
