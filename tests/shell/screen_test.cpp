// quirls in tmux: the main screen cell by cell, every pull-down, hot letters, shortcuts,
// clicks, help, the exit handler and the reminder run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/screenlib/screentest.h"
#include "tui/palette.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

std::string Quirls(const std::string& args = "") { return screentest::BuildPath("shell/quirls") + args; }

// A new data file's "Colors:" setting is Force Mono, so the screen shows the palette's
// monochrome attributes.
unsigned char Entry(int entry) { return Palette[entry].mono; }

// The pull-downs as the user sees them: title key, column of the frame, items shown.
struct MenuSpec {
    const char* altKey;
    int col;
    std::vector<std::string> items;
};

const std::vector<MenuSpec>& Menus() {
    static const std::vector<MenuSpec> menus = {
        {"M-e", 2, {"Mark a block of text                  F10", "Delete marked block               Alt-F10",
                    "Copy marked block to clipboard   Ctrl-F10", "Paste from clipboard to cursor   Shft-F10",
                    "Write marked block to text file...       ", "View clipboard                           ",
                    "Import text file at cursor...          F5", "Insert Now date/time at cursor           ",
                    "Find text within this Quirl...           "}},
        {"M-f", 10, {"Find quirl by word...                 F3", "Find quirl by word at Cursor...   Alt-F3",
                     "Find by Date range ...                  ", "Find reminders for Now                  ",
                     "Load All quirls                  Ctrl-F3"}},
        {"M-r", 18, {"Save quirl                 F2", "Delete quirl               F4", "Set Reminder date... Shift-F2",
                     "Settings...           Ctrl-F2", "Print quirl                  "}},
        {"M-g", 26, {"+ Next quirl in group        Gray +", "- Previous quirl in group    Gray -",
                     "Jump to New quirl         Alt-Space", "Reject quirl from group            ",
                     "Import group from text file...     ", "Export group to text file...       ",
                     "Delete all quirls in group...      ", "List quirls in group             F6",
                     "Clear group                        ", "Select this quirl only             ",
                     "Override settings...               "}},
        {"M-t", 34, {"Monthly calendar    ", "Calculator          ", "Phone Dialer        ", "DOS Shell           ",
                     "ToDo List           ", "Launch Application  ", "Appointment Calendar"}},
        {"M-u", 42, {"Setup Quirls...     Shift-F1", "Setup Country...            ", "Setup Dialer...             ",
                     "Setup Security...           ", "Printer setup...            ", "Project names edit...       ",
                     "Active projects edit...     "}},
        {"M-q", 49, {"Quit Quirls    Alt-X"}},
        {"M-h", 58, {"Basic Skills  ", "Editor keys   ", "Dialogue boxes", "Menus         ", "Glossary      ",
                     "Hints         ", "Using Help    ", "About Quirls  "}},
    };
    return menus;
}

// The characters of row `row` from column `col` (1-based), `n` cells.
std::string CellsAt(TmuxSession& s, int col, int row, int n) {
    std::vector<std::vector<std::string>> cells = s.Cells();
    std::string out;
    for (int c = col; c < col + n; ++c) out += cells[row - 1][c - 1].empty() ? " " : cells[row - 1][c - 1];
    return out;
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu"));
    }
    // Opens a pull-down and waits for its first item.
    void Open(const MenuSpec& m) {
        s.SendKeys(m.altKey);
        ASSERT_TRUE(s.WaitForTextAt(m.col + 2, 3, m.items[0])) << m.altKey << "\n" << s.Text();
    }
    void Escape() {
        s.SendKeys("Escape");
        ASSERT_TRUE(s.WaitUntil([&] { return s.Line(3).find("\u2502") == std::string::npos; })) << s.Text();
    }
    TmuxSession s{Quirls()};
};

TEST_F(Screen, MainScreenCellByCell) {
    // Titles at 8 (i - 1) + 2, hot letters in palette entry 5, the rest in entry 1.
    struct Title { int col; const char* text; int hotCol; } titles[] = {
        {2, "Edit", 2}, {10, "Find", 10}, {18, "Quirl", 21}, {26, "Group", 26},
        {34, "Tools", 34}, {42, "SetUp", 45}, {50, "Quit", 50}, {58, "Help", 58},
    };
    for (const Title& t : titles) {
        std::string text = t.text;
        EXPECT_EQ(CellsAt(s, t.col, 1, static_cast<int>(text.size())), text);
        for (int c = t.col; c < t.col + static_cast<int>(text.size()); ++c)
            EXPECT_EQ(s.AttrAt(c, 1), c == t.hotCol ? Entry(5) : Entry(1)) << t.text << " column " << c;
    }
    EXPECT_EQ(s.AttrAt(1, 1), Entry(1));
    EXPECT_EQ(s.AttrAt(70, 1), Entry(1));
    // The clock: hour, separator or blank, two minute digits in 70h; 24-hour in the C locale.
    std::string clock = CellsAt(s, 74, 1, 6);
    EXPECT_TRUE(isdigit(static_cast<unsigned char>(clock[1])) && isdigit(static_cast<unsigned char>(clock[3])) &&
                isdigit(static_cast<unsigned char>(clock[4])))
        << clock;
    EXPECT_TRUE(clock[2] == ':' || clock[2] == ' ') << clock;
    for (int c = 74; c <= 78; ++c) EXPECT_EQ(s.AttrAt(c, 1), 0x70) << c;
    // The separator blinks.
    EXPECT_TRUE(s.WaitUntil([&] { return CellsAt(s, 76, 1, 1) == ":"; }));
    EXPECT_TRUE(s.WaitUntil([&] { return CellsAt(s, 76, 1, 1) == " "; }));

    EXPECT_EQ(CellsAt(s, 73, 2, 3), "New");
    EXPECT_EQ(s.AttrAt(73, 2), 0x07);

    struct Label { int col; const char* text; int attr; } labels[] = {
        {2, "Alt+letter=Menu\u2551", Entry(2)}, {18, "F2", Entry(16)}, {20, "=Save\u2502", Entry(2)}, {26, "F3", Entry(16)},
        {28, "=Find\u2502", Entry(2)}, {34, "F4", Entry(16)}, {36, "=Delete\u2502", Entry(2)}, {44, "F6", Entry(16)},
        {46, "=List\u2502", Entry(2)}, {52, "Alt-X", Entry(16)}, {57, "=Exit\u2551", Entry(2)}, {64, "<+>", Entry(16)},
        {69, "<->", Entry(16)}, {77, "Ins", Entry(2)},
    };
    for (const Label& l : labels) {
        std::vector<std::string> glyphs;
        std::string text = l.text;
        // Count cells, not bytes: the frame characters are one cell of three bytes.
        int cells = 0;
        for (unsigned char ch : text) cells += (ch & 0xC0) != 0x80;
        EXPECT_EQ(CellsAt(s, l.col, 25, cells), text) << l.col;
        for (int c = l.col; c < l.col + cells; ++c) EXPECT_EQ(s.AttrAt(c, 25), l.attr) << l.text << " " << c;
    }
    EXPECT_EQ(s.AttrAt(1, 25), Entry(2));
    EXPECT_EQ(s.AttrAt(80, 25), Entry(2));
}

TEST_F(Screen, EveryPullDownShowsItsItemsAndStepsThroughThem) {
    for (const MenuSpec& m : Menus()) {
        SCOPED_TRACE(m.altKey);
        Open(m);
        for (std::size_t i = 0; i < m.items.size(); ++i) {
            int row = 3 + static_cast<int>(i);
            EXPECT_EQ(CellsAt(s, m.col + 2, row, static_cast<int>(m.items[i].size())), m.items[i]);
        }
        // The frame closes under the last item.
        EXPECT_EQ(CellsAt(s, m.col, 3 + static_cast<int>(m.items.size()), 1), "\u2514");
        // Down moves the highlight (entry 8) row by row and wraps to the first. The last
        // cell of an item's text is never a hot letter.
        int probe = m.col + 1 + static_cast<int>(m.items[0].size());
        for (std::size_t i = 0; i <= m.items.size(); ++i) {
            int row = 3 + static_cast<int>(i % m.items.size());
            ASSERT_TRUE(s.WaitUntil([&] { return s.AttrAt(probe, row) == Entry(8); })) << "item " << i << "\n" << s.Text();
            if (m.items.size() > 1) {
                int other = 3 + static_cast<int>((i + 1) % m.items.size());
                EXPECT_EQ(s.AttrAt(probe, other), Entry(6));
            }
            s.SendKeys("Down");
        }
        Escape();
    }
}

TEST_F(Screen, HotLettersShortcutsAndArrowsRunTheirItems) {
    // A hot letter, case-free: Help > "g" opens the glossary page.
    Open(Menus()[7]);
    s.SendKeys("g");
    ASSERT_TRUE(s.WaitForText("Glossary")) << s.Text();
    ASSERT_TRUE(s.WaitForText("Help   ")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Glossary") == std::string::npos; })) << s.Text();

    // A tool's hot letter: Tools > "C" opens the calculator.
    Open(Menus()[4]);
    s.SendKeys("C");
    ASSERT_TRUE(s.WaitForText("Calculator Tape")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitForText("Copy Calculator tape to Clipboard?")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Calculator Tape") == std::string::npos; }));

    // A shortcut from the editor: Alt-X is the exit handler's "Exit Quirls".
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Exit Quirls") == std::string::npos; })) << s.Text();
    EXPECT_FALSE(s.Exited());

    // Right and Left step across the titles and wrap at both ends.
    Open(Menus()[0]);
    s.SendKeys("Right");
    ASSERT_TRUE(s.WaitForTextAt(Menus()[1].col + 2, 3, Menus()[1].items[0])) << s.Text();
    s.SendKeys("Left");
    ASSERT_TRUE(s.WaitForTextAt(Menus()[0].col + 2, 3, Menus()[0].items[0])) << s.Text();
    s.SendKeys("Left");
    ASSERT_TRUE(s.WaitForTextAt(Menus()[7].col + 2, 3, Menus()[7].items[0])) << s.Text();
    s.SendKeys("Right");
    ASSERT_TRUE(s.WaitForTextAt(Menus()[0].col + 2, 3, Menus()[0].items[0])) << s.Text();
    Escape();
}

TEST_F(Screen, ClicksOpenTitlesChooseItemsAndARightClickCloses) {
    s.Click(60, 1);   // "Help"
    ASSERT_TRUE(s.WaitForTextAt(60, 3, "Basic Skills")) << s.Text();
    s.Click(62, 7);   // "Glossary", fifth item
    ASSERT_TRUE(s.WaitForText("Quirl        one note")) << s.Text();
    s.Click(40, 20, 2);   // a right click closes the help window
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("one note") == std::string::npos; })) << s.Text();

    s.Click(20, 1);   // "Quirl"
    ASSERT_TRUE(s.WaitForTextAt(20, 3, "Save quirl")) << s.Text();
    s.Click(5, 15, 2);
    ASSERT_TRUE(s.WaitUntil([&] { return s.Line(3).find("Save quirl") == std::string::npos; })) << s.Text();
    EXPECT_FALSE(s.Exited());
}

TEST_F(Screen, F1ShowsTheHighlightedItemsPageAndTheEditorsPopup) {
    Open(Menus()[6]);
    s.SendKeys("F1");
    ASSERT_TRUE(s.WaitForText("Quit Quirls  (Alt-X)")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("(Alt-X)") == std::string::npos; })) << s.Text();
    // The menu goes on after the help closes.
    EXPECT_NE(s.Line(3).find("Quit Quirls    Alt-X"), std::string::npos) << s.Text();
    Escape();

    s.SendKeys("F1");
    ASSERT_TRUE(s.WaitForTextAt(30, 11, "Help about this Editor")) << s.Text();
    EXPECT_EQ(CellsAt(s, 30, 12, 23), "Help about Quirls      ");
    EXPECT_EQ(CellsAt(s, 28, 10, 1), "\u250c");
    s.SendKeys("r");
    ASSERT_TRUE(s.WaitForText("personal information manager")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("personal information") == std::string::npos; }));
}

TEST_F(Screen, AboutBoxNamesTheVersionAndTheFreeMemory) {
    Open(Menus()[7]);
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("Q u i r l s  1.7.05")) << s.Text();
    std::string text = s.Text();
    std::size_t free = text.find(" bytes free");
    ASSERT_NE(free, std::string::npos) << text;
    EXPECT_TRUE(isdigit(static_cast<unsigned char>(text[free - 1]))) << text;
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("1.7.05") == std::string::npos; })) << s.Text();
}

// Every item of every pull-down and of the editor's help popup, chosen by its place (Home,
// Down, Enter), opens what it names or does what it says; none is a placeholder. The steps
// run in an order that gives each item something to act on: text to mark and copy, two
// saved quirls for the group's commands.
TEST(ScreenMenuWalk, EveryItemOpensWhatItNames) {
    constexpr int kPopup = -1;   // F1 in the editor: "Help about this Editor", "Help about Quirls"
    constexpr int kPopupItems = 2;
    struct Step {
        int menu;                          // index into Menus(), or kPopup
        int item;
        std::vector<std::string> before;   // tmux key names; "=text" is literal text
        std::string shows;                 // text the item puts on the screen ("" = none)
        std::vector<std::string> close;    // keys that close what it opened
        std::string position;              // the group position shown afterwards ("" = any)
    };
    const std::vector<Step> steps = {
        // Edit, over the New record "walker ".
        {0, 0, {"=walker "}, "BLOCKING:", {"Escape"}, "New"},
        {0, 1, {}, "No block marked!", {"Enter"}, ""},
        {0, 2, {}, "No block marked!", {"Enter"}, ""},
        {0, 3, {}, "Clipboard empty!", {"Enter"}, ""},
        {0, 4, {}, "No block marked!", {"Enter"}, ""},
        {0, 6, {}, "Import text file to cursor", {"Escape"}, ""},
        {0, 7, {}, "", {}, ""},   // Insert Now: checked below
        {0, 8, {}, "Find text within this Quirl", {"Escape"}, ""},
        {0, 5, {"Home", "F10", "End", "C-F10"}, "\u2551walker ", {"Escape"}, ""},
        // Find.
        {1, 1, {"Home"}, "\u2502 walker ", {"Escape"}, ""},
        {1, 0, {}, "Find words:", {"Escape"}, ""},
        {1, 2, {}, "Find quirls by dates", {"Escape"}, ""},
        {1, 3, {}, "Found no matching quirls.", {"Enter"}, ""},
        // Quirl: its dialogs, then two saves.
        {2, 2, {}, "Set reminder date for quirl", {"Escape"}, ""},
        {2, 3, {}, "Activate at:", {"Escape"}, ""},
        {2, 4, {}, "Prepare printer.", {"Escape"}, ""},
        {2, 0, {}, "Set reminder date for quirl", {"Escape"}, "New/1"},
        {2, 0, {"=second quirl"}, "Set reminder date for quirl", {"Escape"}, "New/2"},
        {1, 4, {}, "Found 2 matching quirls.", {"Enter"}, "1/2"},
        // Group.
        {3, 7, {}, "\u2502walker ", {"Escape"}, "1/2"},
        {3, 0, {}, "", {}, "2/2"},
        {3, 1, {}, "", {}, "1/2"},
        {3, 2, {}, "", {}, "New/2"},
        {3, 10, {}, "Override settings for whole group", {"Escape"}, ""},
        {3, 5, {}, "Export Group to text file:", {"Escape"}, ""},
        {3, 4, {}, "Import Group from text file:", {"Escape"}, ""},
        {3, 6, {}, "This will physically DELETE 2 Quirls!", {"Escape"}, "New/2"},
        {3, 9, {"KP+"}, "", {}, "1/1"},
        {2, 1, {}, "Delete this quirl:", {"Escape"}, "1/1"},
        {3, 3, {}, "", {}, "New"},
        {1, 4, {}, "Found 2 matching quirls.", {"Enter"}, "1/2"},
        {3, 8, {}, "", {}, "New"},
        // Tools.
        {4, 0, {}, "Sun  Mon  Tue  Wen", {"Escape"}, ""},
        {4, 1, {}, "Calculator Tape", {"Escape", "Escape"}, ""},
        {4, 2, {}, "SetUp Dialer first!", {"Enter"}, ""},
        {4, 3, {}, "Shelling to DOS - type EXIT to return", {"=exit", "Enter"}, ""},
        {4, 4, {}, "V View attached quirl", {"Escape"}, ""},
        {4, 5, {}, "Select program to run", {"Escape"}, ""},
        {4, 6, {}, "Sun    \u2502   Mon", {"Escape"}, ""},
        // SetUp, Quit, Help.
        {5, 0, {}, "Quirls program SetUp options", {"Escape"}, ""},
        {5, 1, {}, "Country setup", {"Escape"}, ""},
        {5, 2, {}, "Auto-Dialer setup", {"Escape"}, ""},
        {5, 3, {}, "Setup security", {"Escape"}, ""},
        {5, 4, {}, "Setup printer", {"Escape"}, ""},
        {5, 5, {}, "Edit project names", {"Escape"}, ""},
        {5, 6, {}, "Edit Active Project", {"Escape"}, ""},
        {6, 0, {}, "Exit Quirls", {"Escape"}, ""},
        {7, 0, {}, "\u2551 Basic skills ", {"Escape"}, ""},
        {7, 1, {}, "\u2551 Editor keys ", {"Escape"}, ""},
        {7, 2, {}, "\u2551 Dialogue boxes ", {"Escape"}, ""},
        {7, 3, {}, "\u2551 Menus ", {"Escape"}, ""},
        {7, 4, {}, "\u2551 Glossary ", {"Escape"}, ""},
        {7, 5, {}, "\u2551 Hints ", {"Escape"}, ""},
        {7, 6, {}, "\u2551 Using Help ", {"Escape"}, ""},
        {7, 7, {}, "A personal information manager", {"Enter"}, ""},
        {kPopup, 0, {}, "\u2551 Editor keys ", {"Escape"}, ""},
        {kPopup, 1, {}, "\u2551 Quirls ", {"Escape"}, ""},
    };
    std::set<std::pair<int, int>> walked;
    for (const Step& step : steps) walked.insert({step.menu, step.item});
    for (int m = 0; m < static_cast<int>(Menus().size()); ++m)
        for (int i = 0; i < static_cast<int>(Menus()[m].items.size()); ++i)
            EXPECT_TRUE(walked.contains({m, i})) << Menus()[m].items[i] << " is not walked";
    for (int i = 0; i < kPopupItems; ++i) EXPECT_TRUE(walked.contains({kPopup, i})) << "popup item " << i;

    screentest::SessionOptions options;
    options.env = {{"COMSPEC", "/bin/sh"}, {"QUIRLS_LPT1", "/dev/null"}};
    TmuxSession s(Quirls(), options);
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu"));
    auto send = [&](const std::string& key) {
        if (key.starts_with("=")) s.SendText(key.substr(1));
        else s.SendKeys(key);
    };
    auto atPosition = [&](const std::string& position) {
        std::string line = s.Line(2);
        return line.ends_with(" " + position);
    };
    for (const Step& step : steps) {
        const std::string name = step.menu == kPopup ? "F1 popup item " + std::to_string(step.item)
                                                     : Menus()[step.menu].items[step.item];
        SCOPED_TRACE(name);
        for (const std::string& key : step.before) send(key);
        std::string before3 = s.Line(3);
        s.SendKeys(step.menu == kPopup ? "F1" : Menus()[step.menu].altKey);
        ASSERT_TRUE(s.WaitForText(step.menu == kPopup ? "Help about this Editor" : Menus()[step.menu].items[0]))
            << s.Text();
        s.SendKeys("Home");
        for (int i = 0; i < step.item; ++i) s.SendKeys("Down");
        s.SendKeys("Enter");
        if (!step.shows.empty()) {
            ASSERT_TRUE(s.WaitForText(step.shows)) << s.Text();
        }
        if (step.menu == 0 && step.item == 7) {
            // Insert Now: the date and time follow "walker " on the first line.
            ASSERT_TRUE(s.WaitUntil([&] {
                std::string line = s.Line(3);
                return line.size() > 12 && line.starts_with("walker ") && isdigit(static_cast<unsigned char>(line[7]));
            })) << before3 << "\n" << s.Text();
        }
        for (const std::string& key : step.close) send(key);
        if (!step.shows.empty()) {
            ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find(step.shows) == std::string::npos; })) << s.Text();
        }
        if (!step.position.empty()) {
            ASSERT_TRUE(s.WaitUntil([&] { return atPosition(step.position); })) << s.Text();
        }
        // Back at the editor, the menu closed.
        ASSERT_TRUE(s.WaitUntil([&] {
            return s.Line(25).find("Alt+letter=Menu") != std::string::npos && s.Line(3).find("\u2502") == std::string::npos;
        })) << s.Text();
    }
    EXPECT_FALSE(s.Exited());
}

TEST(ScreenExit, BlankNewRecordAsksExitQuirlsThenEnds) {
    TmuxSession s(Quirls());
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu"));
    s.Click(55, 25);   // the "Alt-X=Exit" label
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    EXPECT_EQ(s.Text().find("There is text"), std::string::npos);
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_TRUE(s.WaitForText("Thank you for using Quirls.")) << s.Text();
}

TEST(ScreenExit, TextInTheNewRecordIsViewedOrJunked) {
    TmuxSession s(Quirls());
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu"));
    s.SendText("hello there");
    ASSERT_TRUE(s.WaitForText("hello there")) << s.Text();

    // " View it " (its hot letter) keeps the program running with the text.
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("There is text in the New record:")) << s.Text();
    std::string box = s.Text();
    for (const char* button : {"\u2551 Save it \u2551", "\u2502 Junk it \u2502", "\u2502 View it \u2502"})
        EXPECT_NE(box.find(button), std::string::npos) << button << "\n" << box;
    s.SendKeys("v");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("There is text") == std::string::npos; })) << s.Text();
    EXPECT_TRUE(s.WaitForText("hello there"));
    EXPECT_FALSE(s.Exited());

    // Escape counts as " View it " too.
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("There is text in the New record:")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("There is text") == std::string::npos; })) << s.Text();
    EXPECT_TRUE(s.WaitForText("hello there"));
    EXPECT_FALSE(s.Exited());

    // " Junk it " throws the text away and asks "Exit Quirls"; Cancel keeps running, empty.
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("There is text in the New record:")) << s.Text();
    s.SendKeys("j");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Exit Quirls") == std::string::npos; })) << s.Text();
    EXPECT_EQ(s.Text().find("hello there"), std::string::npos) << s.Text();
    EXPECT_FALSE(s.Exited());
    EXPECT_EQ(s.Line(25).substr(s.Line(25).size() - 4), " Ins") << s.Line(25);
}

TEST(ScreenReminderRun, NothingDueEndsByItself) {
    TmuxSession s(Quirls(" x/rx"));
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 0);
    // The user's screen is back (the alternate screen is left) with the goodbye on it.
    EXPECT_TRUE(s.WaitForText("Thank you for using Quirls.")) << s.Text();
    EXPECT_EQ(s.Text().find("Alt+letter=Menu"), std::string::npos) << s.Text();
}

TEST(ScreenStart, HeldDataFileIsRetriedAfterTheMultitaskersWaitThenRefused) {
    // The program waits for a go-ahead file so that the data file is held before it starts;
    // it runs in tmux, which is the multitasker it looks for.
    // A short data directory, so that the warning's whole text fits its box.
    std::filesystem::path dataHome =
        std::filesystem::temp_directory_path() / ("qsh" + std::to_string(std::random_device{}() % 1000000));
    screentest::SessionOptions options;
    options.env = {{"XDG_DATA_HOME", dataHome.string()}};
    TmuxSession s("sh -c 'while [ ! -e \"$HOME/go\" ]; do sleep 0.05; done; exec " + Quirls() + "'", options);
    ASSERT_TRUE(s.Started());
    std::filesystem::path dir = dataHome / "quirls";
    std::filesystem::create_directories(dir);
    std::string data = (dir / "QUIRLS.DAT").string();
    { std::ofstream(data) << "held by another program"; }
    FileHandle held;
    ASSERT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, held), DosOk);

    auto start = std::chrono::steady_clock::now();
    { std::ofstream(s.Home() + "/go") << "go"; }
    ASSERT_TRUE(s.WaitForText("Access to ", 20000)) << s.Text();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Two opens with their half-second retry around the 2,500 ms wait; a plain 1,000 ms
    // delay would have answered after about two seconds.
    EXPECT_GE(seconds, 3.0);
    EXPECT_NE(s.Text().find("QUIRLS.DAT denied!"), std::string::npos) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 1) << "a refusal";
    CloseFile(held);
    // Nothing of the held file was changed.
    std::ifstream in(data);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "held by another program");
    std::filesystem::remove_all(dataHome);
}

}  // namespace
}  // namespace quirls
