// The main screen's key line, status line and clock cells, on the headless screen.
#include <gtest/gtest.h>

#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "shell/mainscreen.h"
#include "shell/menutree.h"
#include "tui/menu.h"
#include "tui/palette.h"

namespace quirls {
namespace {

class MainScreen : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        BuildMenuTree();
        DrawMainScreen();
    }
    void TearDown() override {
        DisposeMainScreen();
        DisposeMenuTree();
    }
    static std::string Cells(int row, int col, int n) { return std::string(ScreenRowText(row).substr(col - 1, n).bytes()); }
};

TEST_F(MainScreen, KeyLineTextsStandAtTheirColumnsInTheirColours) {
    struct Label { int col; const char* text; int entry; } labels[] = {
        {2, "Alt+letter=Menu\xBA", 2}, {18, "F2", 16}, {20, "=Save\xB3", 2}, {26, "F3", 16},
        {28, "=Find\xB3", 2}, {34, "F4", 16}, {36, "=Delete\xB3", 2}, {44, "F6", 16}, {46, "=List\xB3", 2},
        {52, "Alt-X", 16}, {57, "=Exit\xBA ", 2}, {64, "<+>", 16}, {67, " ", 2}, {69, "<->", 16}, {77, "Ins", 2},
    };
    std::vector<unsigned char> attrs = ScreenRowAttrs(25);
    for (const Label& l : labels) {
        std::string text = l.text;
        EXPECT_EQ(Cells(25, l.col, static_cast<int>(text.size())), text) << l.col;
        for (std::size_t i = 0; i < text.size(); ++i) EXPECT_EQ(attrs[l.col - 1 + i], PaletteAttr(l.entry)) << l.col;
    }
    EXPECT_EQ(attrs[0], PaletteAttr(2));
    EXPECT_EQ(attrs[79], PaletteAttr(2));
    InsertMode = false;
    ShowInsertMark();
    EXPECT_EQ(Cells(25, 77, 3), "Ovr");
    ShowModifiedMark(true);
    EXPECT_EQ(Cells(25, 76, 1), "*");
    ShowModifiedMark(false);
    EXPECT_EQ(Cells(25, 76, 1), " ");
}

// A click on the key line takes the command whose label it falls on; between labels none.
TEST(KeyLine, EachColumnClicksTheCommandDrawnThere) {
    const struct {
        int from, to;
        const char* key;   // null: no command
    } ranges[] = {{1, 17, nullptr},  {18, 24, "F2"},  {25, 25, nullptr}, {26, 32, "F3"},  {33, 33, nullptr},
                  {34, 42, "F4"},    {43, 43, nullptr}, {44, 50, "F6"}, {51, 51, nullptr}, {52, 61, "Alt-X"},
                  {62, 63, nullptr}, {64, 66, "<+>"}, {67, 67, nullptr}, {68, 71, "<->"}, {72, 80, nullptr}};
    for (const auto& r : ranges) {
        for (int col = r.from; col <= r.to; ++col) {
            const KeyLineEntry* entry = KeyLineEntryAt(col);
            if (!r.key) {
                EXPECT_EQ(entry, nullptr) << col;
            } else {
                ASSERT_NE(entry, nullptr) << col;
                EXPECT_STREQ(entry->key, r.key) << col;
            }
        }
    }
}

TEST_F(MainScreen, StatusLineShowsThePositionInTheGroup) {
    // Columns 68 to 80: a group size of five digits moves both parts one column left, so
    // that no digit is cut at the end of the row.
    EXPECT_EQ(Cells(2, 68, 13), "     New     ");
    struct Case { int size, position; const char* cells; } cases[] = {
        {12, 3, "       3/12  "},
        {1234, 17, "      17/1234"},
        {1234, 1234, "    1234/1234"},
        {0, 0, "     New     "},   // no digit of 1234 left in front of "New"
        {5, 0, "     New/5   "},
        {999, 999, "     999/999 "},
        {65535, 65535, "  65535/65535"},
        {12345, 1, "      1/12345"},
        {12, 3, "       3/12  "},   // back in place, nothing left of the five digits
        {12345, 0, "    New/12345"},
    };
    // Each case follows the one before, so a shorter figure must leave nothing behind.
    for (const Case& c : cases) {
        ShowGroupPosition(static_cast<std::uint16_t>(c.size), static_cast<std::uint16_t>(c.position));
        EXPECT_EQ(Cells(2, 68, 13), c.cells) << c.size << "/" << c.position;
    }
    EXPECT_EQ(ScreenRowAttrs(2)[70], 0x07);
}

TEST_F(MainScreen, PositionChangedUnderAMenuShowsWhenItCloses) {
    // The Help pull-down (column 58, 18 wide) covers columns 69-75 of the status line.
    PullDown& help = TheMenu(7);
    OpenPullDown(help);
    std::string covered = Cells(2, 69, 7);
    ShowGroupPosition(12, 3);
    EXPECT_EQ(Cells(2, 69, 7), covered);
    ClosePullDown(help);
    EXPECT_EQ(Cells(2, 69, 11), "      3/12 ");
}

TEST(ClockCells, TwelveAndTwentyFourHourForms) {
    struct Case { int h, m, s; bool clock24; const char* cells; } cases[] = {
        {13, 5, 1, false, " 1:05p"},
        {13, 5, 2, false, " 1 05p"},   // the separator blinks off on even seconds
        {12, 30, 1, false, "12:30a"},
        {0, 7, 1, false, " 0:07a"},
        {23, 59, 59, false, "11:59p"},
        {13, 5, 1, true, "13:05\0"},   // the sixth cell is not written
    };
    for (const Case& c : cases) {
        Text cells = ClockCells(c.h, c.m, c.s, c.clock24, ':');
        EXPECT_EQ(cells, Text::FromBytes(std::string_view(c.cells, 6))) << c.h << ":" << c.m;
    }
    EXPECT_EQ(ClockCells(9, 0, 3, true, '.'), Text::FromBytes(std::string_view(" 9.00\0", 6)));
}

int dueChecks = 0;
void CountDueCheck() { ++dueChecks; }

TEST_F(MainScreen, ClockFollowsTheCountryAndRunsTheDueCheckOnEvenSeconds) {
    CountryInfo saved = Country;
    Country.Clock24 = 0;
    Country.TimeSeparator = '.';
    Settings.AlarmOnDue = 1;
    SetDueReminderCheck(CountDueCheck);
    dueChecks = 0;
    ResetClock();   // the real second drawn at start-up may be one of the steps' seconds
    struct Step { int h, m, s; const char* cells; int checks; } steps[] = {
        {13, 5, 1, " 1.05p", 0},
        {13, 5, 1, " 1.05p", 0},   // the same second again: nothing is drawn or checked
        {13, 5, 2, " 1 05p", 1},
        {0, 7, 3, " 0.07a", 1},
        {12, 30, 4, "12 30a", 2},
    };
    for (const Step& st : steps) {
        SetClockOverride(DateTime{2026, 12, 20, 0, st.h, st.m, st.s, 0});
        UpdateClock();
        EXPECT_EQ(Cells(1, 74, 6), st.cells) << st.h << ":" << st.m << ":" << st.s;
        EXPECT_EQ(dueChecks, st.checks);
    }
    // A 24-hour clock leaves the sixth cell as it was.
    Country.Clock24 = 1;
    SetClockOverride(DateTime{2026, 12, 20, 0, 13, 5, 5, 0});
    UpdateClock();
    EXPECT_EQ(Cells(1, 74, 6), "13.05a");
    SetClockOverride(std::nullopt);
    SetDueReminderCheck(nullptr);
    Settings.AlarmOnDue = 0;
    Country = saved;
}

TEST_F(MainScreen, ClockSitsInTheBarsCornerInReverse) {
    std::vector<unsigned char> attrs = ScreenRowAttrs(1);
    for (int col = 74; col <= 78; ++col) EXPECT_EQ(attrs[col - 1], 0x70) << col;
    std::string hour = Cells(1, 74, 2);
    EXPECT_TRUE(hour[1] >= '0' && hour[1] <= '9') << hour;
}

}  // namespace
}  // namespace quirls
