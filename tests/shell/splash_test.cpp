// The splash and the system password at start-up, on the headless screen over a real data
// file: what the splash draws (also on a tall screen), how it ends, and the one attempt at
// the password in every form it can be stored in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/password.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "shell/splash.h"
#include "shell/startup.h"
#include "tests/tools/tools_fixture.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

const KeyText Enter = "\r";
const KeyText Esc = "\x1b";
const KeyText F1 = ExtendedKey(ScanF1);

// The screen as it stood when F1 was pressed.
std::vector<Text> Shot;
std::vector<std::vector<unsigned char>> ShotAttrs;
void TakeShot(const Text&) {
    Shot.clear();
    ShotAttrs.clear();
    for (int row = 1; row <= ScreenRows; ++row) {
        Shot.push_back(ScreenRowText(row));
        ShotAttrs.push_back(ScreenRowAttrs(row));
    }
}

class SplashTest : public testing::ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        Shot.clear();
        SetDialogHelp(TakeShot);
        ReminderRun = false;
    }
    void TearDown() override {
        SetDialogHelp(nullptr);
        CloseDataFile();
        ReminderRun = false;
        ToolsTest::TearDown();
    }
    void Keys(std::initializer_list<KeyText> keys) {
        for (const KeyText& k : keys) QueueKey(k);
    }
    bool FileHolds(const Text& what) {
        std::vector<std::uint8_t> bytes = testing::ReadAll(file), w(what.bytes().begin(), what.bytes().end());
        return std::search(bytes.begin(), bytes.end(), w.begin(), w.end()) != bytes.end();
    }
    void SetPassword(const Text& typed) { ASSERT_TRUE(MakeStoredPassword(typed, Settings.Password)); }
};

void ExpectSplashOn(int rows) {
    ASSERT_EQ(static_cast<int>(Shot.size()), rows);
    // The backdrop covers every row, the last one too.
    for (int row : {1, rows / 2, rows}) {
        EXPECT_EQ(Shot[row - 1][0], 0xB2) << row;
        EXPECT_EQ(Shot[row - 1][79], 0xB2) << row;
        EXPECT_EQ(ShotAttrs[row - 1][0], 0x09) << row;
    }
    // The box is centred; the product line at its column 10, row 3.
    const int top = rows / 2 - 15 / 2 + 1, left = 80 / 2 - 50 / 2;
    EXPECT_EQ(Shot[top - 1 + 3].substr(left - 1 + 10, 19), Text("Q u i r l s  1.7.05"));
    EXPECT_EQ(ShotAttrs[top - 1 + 3][left - 1 + 10], 0x70);
    // The inner field shows one column right of and one row below the box.
    EXPECT_EQ(Shot[top + 15 - 1][left + 20], 0xB0);
    EXPECT_EQ(ShotAttrs[top + 15 - 1][left + 20], 0x01);
    EXPECT_EQ(Shot[top + 5][left + 50 - 1], 0xB0);
}

TEST_F(SplashTest, SplashFillsTheScreenShowsTheProductLineAndAKeyEndsIt) {
    for (int rows : {25, 43}) {
        StartHeadless(80, rows);
        Text before = ScreenRowText(1);
        const std::uint16_t shape = CursorShape();
        Keys({F1, Enter});
        EXPECT_TRUE(ShowSplashAndPassword());
        ExpectSplashOn(rows);
        EXPECT_FALSE(KeyWaiting());
        // Everything it covered is back, the cursor too.
        EXPECT_EQ(ScreenRowText(1), before);
        EXPECT_EQ(ScreenRowText(rows)[0], ' ');
        EXPECT_EQ(CursorShape(), shape);
    }
}

TEST_F(SplashTest, ReminderRunShowsTheSplashForOneTick) {
    ReminderRun = true;
    const std::uint32_t start = BiosTicks();
    EXPECT_TRUE(ShowSplashAndPassword());   // no key queued: the splash ends by itself
    // One tick is about 55 ms; the ordinary splash waits 145.
    EXPECT_LT(BiosTicks() - start, 100u);
}

TEST_F(SplashTest, NoPasswordNoPrompt) {
    Keys({Enter});
    EXPECT_TRUE(ShowSplashAndPassword());
    EXPECT_FALSE(KeyWaiting());
    EXPECT_TRUE(testing::Warnings().empty());
}

TEST_F(SplashTest, PasswordBoxShowsStarsAndTakesOtherCase) {
    SetPassword("Opal7x");
    Keys({Enter});
    QueueKeys("oPAL7X");
    Keys({F1, Enter, Enter});
    EXPECT_TRUE(ShowSplashAndPassword());
    EXPECT_TRUE(testing::Warnings().empty());
    bool prompt = false, stars = false;
    for (const Text& row : Shot) {
        std::string_view r = row.bytes();
        if (r.find("Enter password:") != r.npos) prompt = true;
        if (r.find(" ****** ") != r.npos) stars = true;
        EXPECT_EQ(r.find("PAL7"), r.npos);
    }
    EXPECT_TRUE(prompt);
    EXPECT_TRUE(stars);
}

TEST_F(SplashTest, OneWrongAttemptIsRefused) {
    SetPassword("Opal7x");
    Keys({Enter});
    QueueKeys("Opal7");
    Keys({Enter, Enter});
    EXPECT_FALSE(ShowSplashAndPassword());
    EXPECT_EQ(testing::Warnings(), std::vector<std::string>{"Incorrect password!"});
    EXPECT_FALSE(KeyWaiting());   // no second box asked for a key
}

TEST_F(SplashTest, EscapeAndCancelStillCompareWhatWasTyped) {
    struct Case { Text typed; std::vector<KeyText> end; bool admitted; } cases[] = {
        {"opal7x", {Esc}, true},
        {"", {Esc}, false},
        {"opal7x", {"\t", "\t", Enter}, true},   // Tab to the bar, Tab to Cancel, Enter
        {"opal", {Esc}, false},
    };
    for (const Case& c : cases) {
        SetPassword("Opal7x");
        testing::Warnings().clear();
        Keys({Enter});
        QueueKeys(c.typed);
        for (const KeyText& k : c.end) QueueKey(k);
        EXPECT_EQ(ShowSplashAndPassword(), c.admitted) << ToUtf8(c.typed);
        EXPECT_EQ(testing::Warnings().empty(), c.admitted);
    }
}

TEST_F(SplashTest, OldScrambledPasswordIsAcceptedOnceAndReplacedByTheHash) {
    Settings.Password = ScrambleText("Blue42");
    CloseDataFile();
    ASSERT_TRUE(FileHolds(ScrambleText("Blue42")));
    ASSERT_EQ(OpenDataFile(file), 0);

    Keys({Enter});
    QueueKeys("BLUE42");
    Keys({Enter, Enter});
    EXPECT_TRUE(ShowSplashAndPassword());
    EXPECT_TRUE(IsHashedPassword(Settings.Password));
    EXPECT_FALSE(FileHolds(ScrambleText("Blue42")));   // on disk at once
    CloseDataFile();
    EXPECT_FALSE(FileHolds(ScrambleText("Blue42")));
    EXPECT_FALSE(FileHolds(ScrambleText("BLUE42")));

    ASSERT_EQ(OpenDataFile(file), 0);
    EXPECT_TRUE(IsHashedPassword(Settings.Password));
    Keys({Enter});
    QueueKeys("blue42");
    Keys({Enter, Enter});
    EXPECT_TRUE(ShowSplashAndPassword());
}

TEST_F(SplashTest, AWrongTryLeavesTheOldFormAsItWas) {
    Settings.Password = ScrambleText("Blue42");
    Keys({Enter});
    QueueKeys("Blue");
    Keys({Enter, Enter});
    EXPECT_FALSE(ShowSplashAndPassword());
    EXPECT_EQ(Settings.Password, ScrambleText("Blue42"));
}

}  // namespace
}  // namespace quirls
