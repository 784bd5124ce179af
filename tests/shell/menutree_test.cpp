// The program's menu tree: which item each hot letter and shortcut reaches, where two items
// share a letter, and the keys that are nobody's. Choosing only records the item here.
#include <gtest/gtest.h>

#include "platform/headless.h"
#include "shell/menutree.h"

namespace quirls {
namespace {

class MenuTree : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        BuildMenuTree();
        for (int i = 0; i < 8; ++i) TheMenu(i).ExecuteOnChoose = false;
        TheHelpPopup().ExecuteOnChoose = false;
    }
    void TearDown() override { DisposeMenuTree(); }
    static std::string Chosen(PullDown& menu) {
        return menu.Chosen ? std::string(menu.Chosen->Text.bytes()) : std::string("(none)");
    }
};

TEST_F(MenuTree, HotLettersChooseTheFirstItemThatHasThem) {
    struct Case { int menu; const char* key; const char* chosen; } cases[] = {
        {0, "f", "~Find text within this Quirl...           "},
        {1, "f", "~Find quirl by word...                 F3"},
        {3, "d", "~Delete all quirls in group...      "},
        {3, "s", "~Select this quirl only             "},
        {3, "+", "~+ Next quirl in group        Gray +"},
        {2, "e", "S~ettings...           Ctrl-F2"},
        {2, "r", "Set ~Reminder date... Shift-F2"},
        {5, "u", "Setup Co~untry...            "},
        {7, "a", "~About Quirls  "},
    };
    for (const Case& c : cases) {
        PullDown& menu = TheMenu(c.menu);
        menu.Chosen = nullptr;
        QueueKeys(c.key);
        KeyText key;
        RunPopup(key, menu);
        EXPECT_EQ(Chosen(menu), c.chosen) << c.menu << " " << c.key;
    }
    QueueKeys("r");
    KeyText key;
    RunPopup(key, TheHelpPopup());
    EXPECT_EQ(Chosen(TheHelpPopup()), "Help about Qui~rls     ");
}

// What a menu shows as an item's letter is the key that chooses it: no item marks a letter
// that another item of its menu takes first.
TEST_F(MenuTree, EveryItemsMarkedLetterChoosesIt) {
    std::vector<PullDown*> menus;
    for (int i = 0; i < 8; ++i) menus.push_back(&TheMenu(i));
    menus.push_back(&TheHelpPopup());
    for (PullDown* menu : menus) {
        for (const MenuItem& item : menu->Items) {
            std::string text(item.Text.bytes());
            EXPECT_EQ(HotKeyOf(item.Text), item.HotKey) << text;
            menu->Chosen = nullptr;
            std::string letter(1, static_cast<char>(std::tolower(static_cast<unsigned char>(item.HotKey.bytes()[0]))));
            QueueKeys(Text::FromBytes(letter));
            KeyText key;
            RunPopup(key, *menu);
            EXPECT_EQ(Chosen(*menu), text) << "the letter " << letter;
        }
    }
}

TEST_F(MenuTree, AltKeysAndShortcutsReachTheirMenusFromTheEditor) {
    struct Case { KeyText key; std::vector<KeyText> then; int menu; const char* chosen; } cases[] = {
        {ExtendedKey(0x13), {"\r"}, 2, "~Save quirl                 F2"},          // Alt+R: Quirl
        {ExtendedKey(0x10), {"\r"}, 6, "~Quit Quirls    Alt-X"},                  // Alt+Q: Quit
        {ExtendedKey(0x3C), {}, 2, "~Save quirl                 F2"},             // F2
        {ExtendedKey(0x54), {}, 5, "~Setup Quirls...     Shift-F1"},              // Shift+F1
        {ExtendedKey(0x2D), {}, 6, "~Quit Quirls    Alt-X"},                      // Alt+X
        {ExtendedKey(0x60), {}, 1, "Load ~All quirls                  Ctrl-F3"},  // Ctrl+F3
        {ExtendedKey(0x67), {}, 0, "~Copy marked block to clipboard   Ctrl-F10"}, // Ctrl+F10
        {ExtendedKey(0x40), {}, 3, "~List quirls in group             F6"},       // F6
        // Alt+H, then Right wraps to Edit, which reopens on the item last highlighted.
        {ExtendedKey(0x23), {ExtendedKey(ScanRight), "\r"}, 0, "~Copy marked block to clipboard   Ctrl-F10"},
        {ExtendedKey(0x23), {ExtendedKey(ScanRight), ExtendedKey(ScanHome), "\r"}, 0, "~Mark a block of text                  F10"},
    };
    for (const Case& c : cases) {
        PullDown& menu = TheMenu(c.menu);
        menu.Chosen = nullptr;
        for (const KeyText& k : c.then) QueueKey(k);
        KeyText key = c.key;
        MenuBarKey(key, TheMenuBar());
        EXPECT_EQ(Chosen(menu), c.chosen) << c.chosen;
        EXPECT_FALSE(menu.IsOpen());
    }
}

TEST_F(MenuTree, AltSpaceAndUnboundKeysAreNobodysShortcut) {
    // Nothing is queued: a key that opened a menu would wait for input and throw.
    for (KeyText key : {KeyText(" "), ExtendedKey(0x3B), ExtendedKey(0x44 + 1), KeyText("x"), KeyText()}) {
        MenuBarKey(key, TheMenuBar());
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(TheMenu(i).Chosen, nullptr) << i;
}

}  // namespace
}  // namespace quirls
