// Warning, information, status and progress boxes, and the fatal exit, on the headless screen.
#include "tui/messages.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/headless.h"
#include "platform/report.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

// The idle procedure runs while a box waits: the test looks at the open box there and then
// types the key that closes it, as a user would after seeing it.
std::vector<Text> snapshot;
std::vector<std::vector<unsigned char>> snapshotAttrs;
int idleCalls = 0;
KeyText answer = "\r";
void LookThenAnswer() {
    ++idleCalls;
    snapshot.clear();
    snapshotAttrs.clear();
    for (int row = 1; row <= ScreenRows; ++row) {
        snapshot.push_back(ScreenRowText(row));
        snapshotAttrs.push_back(ScreenRowAttrs(row));
    }
    QueueKey(answer);
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        snapshot.clear();
        idleCalls = 0;
        answer = KeyEnter;
        SetDialogIdle(&LookThenAnswer);
    }
    void TearDown() override { SetDialogIdle(nullptr); }
};

TEST_F(MessagesTest, WarningIgnoresKeysTypedBeforeItAppeared) {
    QueueKey(KeyEnter);
    QueueKey(KeyEsc);
    QueueMouseClick(40, 12);
    Warning("File not found");
    // The box waited for a key after it was shown: the typed-ahead ones did not close it.
    EXPECT_EQ(idleCalls, 1);
    ASSERT_FALSE(snapshot.empty());
    EXPECT_NE(ToUtf8(snapshot[11]).find("File not found"), std::string::npos);
}

TEST_F(MessagesTest, InformTakesAKeyTypedAhead) {
    QueueKey(KeyEnter);
    Inform("Done");
    EXPECT_EQ(idleCalls, 0);
}

TEST_F(MessagesTest, WarningOfSeventyTwoCharactersGetsABoxOfSeventySix) {
    const Text text(72, 'w');
    Warning(text);
    ASSERT_FALSE(snapshot.empty());
    // Width 76, height 9, centred: left 40 - 38 = 2, top 12 - 4 + 1 = 9.
    const Text& top = snapshot[8];
    EXPECT_EQ(top[1], 0xDA);
    EXPECT_EQ(top[76], 0xBF);
    EXPECT_EQ(top[0], ' ');
    EXPECT_EQ(snapshot[9].substr(3, 8), Text("Warning:"));
    EXPECT_EQ(snapshot[11].substr(3, 72), text);
    // Yellow on red inside, frame included, on a colour screen.
    EXPECT_EQ(snapshotAttrs[11][3], 0x4E);
    EXPECT_EQ(snapshotAttrs[8][1], 0x4E);
    // The OK button at (76/2 - 3, 9 - 4) of the frame, its hot letter bright white.
    // Rows 14-16, columns 37-42: " OK " inside, 'O' at column 39.
    EXPECT_EQ(snapshot[14][38], 'O');
    EXPECT_EQ(snapshotAttrs[14][38], 0x0F);
    // The button stands in the box's colours, not in the grey of other dialogs.
    EXPECT_EQ(snapshot[13][36], 0xC9);
    EXPECT_EQ(snapshotAttrs[13][36], 0x4E);
    EXPECT_EQ(snapshotAttrs[14][39], 0x4E);
    // Closed: the screen is blank again.
    EXPECT_EQ(ScreenRowText(12), Text(80, ' '));
}

TEST_F(MessagesTest, WarningOnMonochromeIsGreyBox) {
    IsColor = 0;
    Warning("Access denied");
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(ToUtf8(snapshot[11]).find("Access denied") != std::string::npos, true);
    std::size_t col = ToUtf8(snapshot[11]).find("Access denied");
    EXPECT_EQ(snapshotAttrs[11][col], 0x70);
}

TEST_F(MessagesTest, StatusBoxIsCentredAndClosesCleanly) {
    Text before = ScreenRowText(12);
    {
        auto box = OpenStatusBox("Saving...");
        ASSERT_TRUE(box);
        // Width 11, height 3: left 40 - 5 = 35, top 12 - 1 + 1 = 12; text inside the frame.
        EXPECT_EQ(ScreenRowText(12).substr(34, 11), Text::FromBytes("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF"));
        EXPECT_EQ(ScreenRowText(13).substr(35, 9), Text("Saving..."));
        EXPECT_EQ(GetCell(36, 13).attr, 0x70);
    }
    EXPECT_EQ(ScreenRowText(12), before);
    EXPECT_EQ(ScreenRowText(13), Text(80, ' '));
}

Text Bar() { return ScreenRowText(25); }
std::size_t ShadeCount(const Text& row) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i] == 0xB1) ++n;
    return n;
}

TEST_F(MessagesTest, ProgressOverZeroItemsShowsOnlyTheFirstShade) {
    auto box = OpenProgressBox("Scanning...", 0);
    EXPECT_EQ(Bar()[0], 0xB1);
    EXPECT_EQ(ShadeCount(Bar()), 1u);
    for (int done : {1, 10, 1000, 2000000}) Progress(*box, done);
    EXPECT_EQ(ShadeCount(Bar()), 1u);
    CloseProgressBox(box);
    EXPECT_FALSE(box);
    EXPECT_EQ(Bar(), Text(80, ' '));
}

TEST_F(MessagesTest, ProgressOverTenItemsReachesColumn79) {
    auto box = OpenProgressBox("Scanning...", 10);
    struct Step {
        int done;
        std::size_t shades;
    } steps[] = {{1, 7}, {5, 39}, {3, 39}, {10, 79}, {11, 79}};
    // round(1 * 8) = 8: columns 1-7; the bar never shrinks and never passes the screen.
    for (const Step& s : steps) {
        Progress(*box, s.done);
        EXPECT_EQ(ShadeCount(Bar()), s.shades) << s.done;
        EXPECT_EQ(box->Filled, static_cast<std::int32_t>(s.shades) + 1) << s.done;
    }
    EXPECT_EQ(Bar()[79], ' ');
    CloseProgressBox(box);
    EXPECT_EQ(Bar(), Text(80, ' '));
    EXPECT_EQ(ScreenRowText(12), Text(80, ' '));
}

TEST_F(MessagesTest, ProgressStepByStepGrowsAtTheItemThatRoundsToTheNextColumn) {
    // Totals whose columns fall on items near the rounding point and far from it.
    for (int total : {3, 79, 80, 81, 160, 1000, 65535, 100000}) {
        auto box = OpenProgressBox("Scanning...", total);
        const double scale = 80.0 / total;
        std::int32_t filled = 1;
        for (int done = 1; done <= total; ++done) {
            Progress(*box, done);
            const double exact = std::round(done * scale);
            if (exact > filled && exact <= 80) filled = static_cast<std::int32_t>(exact);
            ASSERT_EQ(box->Filled, filled) << total << " " << done;
        }
        EXPECT_EQ(ShadeCount(Bar()), 79u) << total;
        CloseProgressBox(box);
    }
}

TEST_F(MessagesTest, FatalErrorThroughReportEndsWith255AfterEnter) {
    EXPECT_EXIT(
        {
            QueueKeys("typed ahead");
            answer = KeyEnter;
            InstallScreenReports();
            ReportFatal("File corrupted: BADSIG");
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(MessagesTest, FatalErrorLeavesTwoLinesAtTheBottom) {
    for (int row = 1; row <= 25; ++row) {
        GotoXY(1, row);
        ConsoleWrite(NumberToText(row));
    }
    answer = "x";   // not Enter: the fatal error keeps reading; the snapshot shows the screen
    struct Stop {};
    SetDialogIdle([] {
        LookThenAnswer();
        if (idleCalls > 1) throw Stop{};
    });
    EXPECT_THROW(FatalError("TableSize"), Stop);
    ASSERT_FALSE(snapshot.empty());
    EXPECT_EQ(ToUtf8(snapshot[22]).substr(0, 2), "25");   // the screen scrolled up two lines
    EXPECT_EQ(ToUtf8(snapshot[23]).substr(0, 22), "Fatal error: TableSize");
    EXPECT_EQ(ToUtf8(snapshot[24]).substr(0, 28), "Press Enter to return to DOS");
    EXPECT_EQ(ToUtf8(snapshot[0]).substr(0, 2), "3 ");
}

}  // namespace
}  // namespace quirls
