// Pull-down menus and the menu bar, driven by queued keys and clicks on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "tui/menu.h"

namespace quirls {
namespace {

std::vector<std::string> ran;

const KeyText kDown = ExtendedKey(ScanDown), kUp = ExtendedKey(ScanUp);
const KeyText kPgDn = ExtendedKey(ScanPgDn), kPgUp = ExtendedKey(ScanPgUp);
const KeyText kHome = ExtendedKey(ScanHome), kEnd = ExtendedKey(ScanEnd);
const KeyText kLeft = ExtendedKey(ScanLeft), kRight = ExtendedKey(ScanRight);

constexpr std::uint8_t kNormal = 0x07, kSelect = 0x1F, kHot = 0x0F;

MenuAction Record(std::string name) {
    return [name] { ran.push_back(name); };
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        ran.clear();
    }
    // A menu at row 2, column 5 with items "~Alpha", "~Beta", "Bad~ge", "plain" (no hot
    // letter, shortcut F4), "~Delta" (shortcut F2).
    std::unique_ptr<PullDown> Sample() {
        auto menu = NewPullDown(2, 5, kNormal, kSelect, kHot);
        AddItem("A", "~Alpha  ", NoShortcut, Record("alpha"), "HA", *menu);
        AddItem("B", "~Beta   ", NoShortcut, Record("beta"), "HB", *menu);
        AddItem("G", "Bad~ge  ", NoShortcut, Record("badge"), "HG", *menu);
        AddItem(KeyText(), "plain   ", ExtendedKey(0x3E), Record("plain"), "HP", *menu);
        AddItem("D", "~Delta  ", ExtendedKey(0x3C), Record("delta"), "HD", *menu);
        return menu;
    }
    std::unique_ptr<PullDown> Numbered(int count, int visible) {
        auto menu = NewScrollingPullDown(2, 5, kNormal, kSelect, kHot, visible);
        for (int i = 1; i <= count; ++i) {
            Text text = PadLeft(NumberToText(i), 3);
            AddPickItem(KeyText(), text, i, "H", *menu);
        }
        menu->ExecuteOnChoose = false;
        return menu;
    }
    // The item text on interior row `row` of a menu at row 2, column 5.
    std::string RowText(int row, int width) { return std::string(ScreenRowText(2 + row).substr(6, width).bytes()); }
};

TEST_F(Menus, SizesFollowTheLongestTextAndTheItemCount) {
    auto menu = Sample();
    EXPECT_EQ(menu->Count, 5);
    EXPECT_EQ(menu->Height, 7);
    EXPECT_EQ(menu->Width, 11);
    EXPECT_EQ(menu->Items[2].Index, 3);
}

TEST_F(Menus, HotLetterIsDrawnInItsColourWithoutTheTilde) {
    auto menu = Sample();
    OpenPullDown(*menu);
    // Frame at row 2; "Bad~ge" on interior row 3 (screen row 5), text from interior column 2.
    EXPECT_EQ(ScreenRowText(2).substr(4, 3), Text::FromBytes("\xDA\xC4\xC4"));
    EXPECT_EQ(ScreenRowText(5).substr(6, 8), Text("Badge   "));
    std::vector<unsigned char> attrs = ScreenRowAttrs(5);
    EXPECT_EQ(attrs[6], kNormal);   // "B"
    EXPECT_EQ(attrs[9], kHot);      // "g"
    EXPECT_EQ(attrs[10], kNormal);  // "e"
    // The first item is current: its text is highlighted, its hot letter stays hot.
    EXPECT_EQ(ScreenRowAttrs(3)[6], kHot);
    EXPECT_EQ(ScreenRowAttrs(3)[7], kSelect);
    EXPECT_EQ(ScreenRowText(6).substr(6, 8), Text("plain   "));
    ClosePullDown(*menu);
    EXPECT_EQ(ScreenRowUtf8(2), "");   // the screen is given back
}

TEST_F(Menus, KeysChooseByHotLetterCaseFreeOrShortcut) {
    struct Case { std::vector<KeyText> keys; std::string ran; } cases[] = {
        {{"b"}, "beta"},
        {{"B"}, "beta"},
        {{"g"}, "badge"},
        {{ExtendedKey(0x3E)}, "plain"},           // only by shortcut: it has no hot letter
        {{kDown, kDown, kDown, "\r"}, "plain"},
        {{ExtendedKey(0x3C)}, "delta"},
        {{kUp, "\r"}, "delta"},                     // Up from the first wraps to the last
        {{"x", "z", "\r"}, "alpha"},                // keys of nobody leave the highlight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran);
        ran.clear();
        auto menu = Sample();
        for (const KeyText& k : c.keys) QueueKey(k);
        KeyText key;
        RunPopup(key, *menu);
        EXPECT_EQ(key, EnterKey);
        EXPECT_EQ(ran, std::vector<std::string>{c.ran});
        EXPECT_FALSE(menu->IsOpen());
    }
}

TEST_F(Menus, EscapeOrRightClickCloseWithoutRunning) {
    auto menu = Sample();
    QueueKey(EscapeKey);
    KeyText key;
    RunPopup(key, *menu);
    EXPECT_EQ(key, EscapeKey);
    QueueMouseClick(70, 20, /*right=*/true);
    RunPopup(key, *menu);
    EXPECT_EQ(key, EscapeKey);
    EXPECT_EQ(RightClicks, 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(Menus, ClickOnAnItemRowChoosesItAndTheFrameDoesNot) {
    auto menu = Sample();
    // Bottom frame row is screen row 2 + 6 = 8: not an item.
    QueueMouseClick(8, 8);
    QueueMouseClick(8, 5);   // "Badge"
    KeyText key;
    RunPopup(key, *menu);
    EXPECT_EQ(ran, std::vector<std::string>{"badge"});
}

TEST_F(Menus, ScrolledMenuTakesClicksOnlyOnTheRowsItShows) {
    // 30 items showing 10: the frame closes on screen row 13. Row 14 lies under it, where
    // item 11 would stand if every item were shown; clicking there chooses nothing.
    auto menu = Numbered(30, 10);
    QueueMouseClick(7, 14);
    QueueMouseClick(7, 13);
    QueueMouseClick(7, 12);   // the tenth row: item 10
    KeyText key;
    RunPopup(key, *menu);
    ASSERT_NE(menu->Chosen, nullptr);
    EXPECT_EQ(menu->Chosen->Value, 10);
}

TEST_F(Menus, ClickOutsideAPopupIsDroppedNotKeptPending) {
    // The click comes alone; Escape only once the menu waits idle again. A click left
    // pending would be offered to the menu turn after turn without a pause (the idle
    // procedure never runs, so this test would not end) and then reach whatever lies under
    // it once the menu closed.
    auto menu = Sample();
    QueueMouseClick(70, 20);
    SetMenuIdle([] { QueueKey(EscapeKey); });
    KeyText key;
    RunPopup(key, *menu);
    SetMenuIdle(nullptr);
    EXPECT_EQ(key, EscapeKey);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(LeftClicks, 0);
}

TEST_F(Menus, ScrollingMenuPagesAndWraps) {
    auto menu = Numbered(30, 10);
    OpenPullDown(*menu);
    struct Step { KeyText key; int current; int firstShown; } steps[] = {
        {kPgDn, 10, 1}, {kPgDn, 19, 10}, {kPgUp, 10, 10}, {kEnd, 30, 21}, {kDown, 1, 1},
        {kUp, 30, 21},  {kHome, 1, 1},   {kUp, 30, 21},  {kUp, 29, 21},
    };
    for (const Step& s : steps) {
        KeyText key = s.key;
        PullDownKey(key, *menu);
        EXPECT_EQ(menu->Current + 1, static_cast<std::size_t>(s.current));
        EXPECT_EQ(menu->Top + 1, s.firstShown);
        // Row 1 shows the first item shown; the highlighted row holds the current item.
        EXPECT_EQ(RowText(1, 3), PadLeft(NumberToText(s.firstShown), 3).bytes());
        int row = s.current - s.firstShown + 1;
        EXPECT_EQ(ScreenRowAttrs(2 + row)[6], kSelect);
    }
    // Down past the last shown row scrolls one line at a time.
    KeyText key = kHome;
    PullDownKey(key, *menu);
    for (int i = 0; i < 10; ++i) {
        key = kDown;
        PullDownKey(key, *menu);
    }
    EXPECT_EQ(menu->Current + 1, 11u);
    EXPECT_EQ(menu->Top, 1);
    EXPECT_EQ(RowText(10, 3), " 11");
    ClosePullDown(*menu);
}

TEST_F(Menus, PickListReportsTheChoiceAndRunsNothing) {
    auto menu = Numbered(5, 0);
    QueueKey(kDown);
    QueueKey(kDown);
    QueueKey(EnterKey);
    KeyText key;
    RunPopup(key, *menu);
    ASSERT_NE(menu->Chosen, nullptr);
    EXPECT_EQ(menu->Chosen->Value, 3);
    // The menu reopens on the item last highlighted.
    QueueKey(EnterKey);
    RunPopup(key, *menu);
    EXPECT_EQ(menu->Chosen->Value, 3);
}

TEST_F(Menus, ListThatGrowsBetweenOpeningsShowsEveryItem) {
    auto menu = Numbered(3, 0);
    OpenPullDown(*menu);
    EXPECT_EQ(menu->VisibleRows, 3);
    ClosePullDown(*menu);
    AddPickItem(KeyText(), "  4", 4, "H", *menu);
    OpenPullDown(*menu);
    EXPECT_EQ(menu->VisibleRows, 4);
    EXPECT_EQ(RowText(4, 3), "  4");
    ClosePullDown(*menu);
}

TEST_F(Menus, TwoLetterHotKeysTakeTwoKeysInARow) {
    auto menu = NewPullDown(2, 5, kNormal, kSelect, kHot);
    menu->TwoLetterKeys = true;
    AddItem(HotKeyOf("~ABc", true), "~ABc", NoShortcut, Record("ab"), "H", *menu);
    AddItem(HotKeyOf("~ACe", true), "~ACe", NoShortcut, Record("ac"), "H", *menu);
    QueueKeys("ac");
    KeyText key;
    RunPopup(key, *menu);
    EXPECT_EQ(ran, std::vector<std::string>{"ac"});
}

class Bar : public Menus {
protected:
    void SetUp() override {
        Menus::SetUp();
        first = NewPullDown(2, 2, kNormal, kSelect, kHot);
        AddItem("O", "~One", ExtendedKey(0x3C), Record("one"), "H1", *first);
        second = NewPullDown(2, 10, kNormal, kSelect, kHot);
        AddItem("T", "~Two", ExtendedKey(0x3D), Record("two"), "H2", *second);
        AddItem("W", "T~wo more", NoShortcut, Record("two more"), "H2", *second);
        third = NewPullDown(2, 18, kNormal, kSelect, kHot);
        AddItem("H", "T~hree", KeyText(), Record("three"), "H3", *third);
        bar = NewMenuBar(1, 1, 0x1F, 0x1E);
        AddBarItem(ExtendedKey(0x12), "~Edit", *first, *bar);
        AddBarItem(ExtendedKey(0x21), "~Find", *second, *bar);
        AddBarItem(ExtendedKey(0x13), "Qui~rl", *third, *bar);
        DrawMenuBar(*bar);
    }
    std::unique_ptr<PullDown> first, second, third;
    std::unique_ptr<MenuBar> bar;
};

TEST_F(Bar, TitlesStandAtTheirColumnsWithHotLetters) {
    EXPECT_EQ(bar->TitleWidth, 8);
    EXPECT_EQ(ScreenRowUtf8(1), " Edit    Find    Quirl");
    std::vector<unsigned char> attrs = ScreenRowAttrs(1);
    EXPECT_EQ(attrs[1], 0x1E);    // E at column 2
    EXPECT_EQ(attrs[2], 0x1F);
    EXPECT_EQ(attrs[9], 0x1E);    // F at column 10
    EXPECT_EQ(attrs[20], 0x1E);   // r at column 21
    EXPECT_EQ(attrs[19], 0x1F);
    EXPECT_EQ(attrs[79], 0x1F);   // the bar spans the screen
}

TEST_F(Bar, AltLettersShortcutsAndArrowsReachTheirItems) {
    struct Case { std::vector<KeyText> keys; std::string ran; } cases[] = {
        {{ExtendedKey(0x21), "w"}, "two more"},
        {{ExtendedKey(0x3D)}, "two"},                        // shortcut of a closed pull-down
        {{ExtendedKey(0x3C)}, "one"},
        {{ExtendedKey(0x13), kRight, "o"}, "one"},           // Right from the last wraps
        {{ExtendedKey(0x12), kLeft, "h"}, "three"},          // Left from the first wraps
        {{ExtendedKey(0x12), ExtendedKey(0x21), "t"}, "two"}, // another Alt letter moves over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran);
        ran.clear();
        KeyText key = c.keys[0];
        for (std::size_t i = 1; i < c.keys.size(); ++i) QueueKey(c.keys[i]);
        MenuBarKey(key, *bar);
        EXPECT_EQ(ran, std::vector<std::string>{c.ran});
        EXPECT_FALSE(first->IsOpen() || second->IsOpen() || third->IsOpen());
    }
}

TEST_F(Bar, ShortcutRunsBeforeAKeyTypedAfterIt) {
    // Fast typing: the shortcut arrives with the next key already waiting behind it.
    KeyText key = ExtendedKey(0x3D);
    QueueKey(kDown);
    MenuBarKey(key, *bar);
    EXPECT_EQ(ran, std::vector<std::string>{"two"});
    ASSERT_TRUE(KeyWaiting());
    EXPECT_EQ(ReadKey(), kDown);
}

TEST_F(Bar, KeysOfNobodyDoNothingAndReadNoInput) {
    // Nothing is queued: a lookup that opened anything would wait for input and throw.
    for (KeyText key : {KeyText("a"), ExtendedKey(0x44), NoShortcut, KeyText(), MouseKey}) {
        MenuBarKey(key, *bar);
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(Bar, ClickOnATitleThenAnItemRunsIt) {
    QueueMouseClick(12, 1);   // "Find" (click area columns 10-17)
    KeyWaiting();             // the click is applied when the input is next tested
    QueueMouseClick(12, 4);   // second item row of the Find pull-down
    KeyText key = MouseKey;
    MenuBarKey(key, *bar);
    EXPECT_EQ(ran, std::vector<std::string>{"two more"});
}

TEST_F(Bar, RightClickClosesTheOpenPullDown) {
    QueueMouseClick(40, 15, /*right=*/true);
    KeyText key = ExtendedKey(0x12);
    MenuBarKey(key, *bar);
    EXPECT_EQ(key, EscapeKey);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(ScreenRowUtf8(2), "");
}

}  // namespace
}  // namespace quirls
