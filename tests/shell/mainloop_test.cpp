// The main loop's dispatch on the headless screen, over a real data file and the main
// editor: which keys reach the text, the key-line clicks, the pointer while typing, and
// the exit handler.
#include <gtest/gtest.h>

#include <filesystem>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/headless.h"
#include "shell/commands.h"
#include "shell/mainloop.h"
#include "shell/startup.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

class MainLoop : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        dir = fs::temp_directory_path() / ("quirls-mainloop-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        DataFileName = (dir / "QUIRLS.DAT").string();
        ASSERT_TRUE(OpenOrCreateDataFile(DataFileName));
        BringUpMainScreen();
        QuitRequested = false;
        PointerHidden = false;
    }
    void TearDown() override {
        TakeDownMainScreen();
        CloseDataFile();
        fs::remove_all(dir);
    }
    // Runs turns until every queued key has been taken.
    void Run() {
        for (int i = 0; i < 200 && (KeyWaiting() || LeftClicks > 0); ++i) MainLoopTurn();
    }
    std::string EditorRow(int row) { return ScreenRowUtf8(row); }
    fs::path dir;
};

TEST_F(MainLoop, TypedKeysReachTheTextButGreyKeysAndAltSpaceDoNot) {
    QueueKeys("ab");
    QueueKey("+", ScanMainPlus);           // the main keyboard's "+" is typed
    QueueKey("+", ScanGreyPlus);           // grey "+" steps the group instead
    QueueKey("-", ScanGreyMinus);
    QueueKey(" ", 0x39, ShiftAlt);         // Alt-Space jumps to the New record
    QueueKey(" ", 0x39);                   // a plain blank is typed
    QueueKeys("c");
    Run();
    EXPECT_NE(ScreenRowUtf8(3).find("ab+ c"), std::string::npos) << ScreenRowUtf8(3);
    EXPECT_EQ(ScreenRowText(25)[75], '*');   // the modified mark
}

TEST_F(MainLoop, KeyLineClicksBetweenLabelsAndUntakenClicksBeep) {
    ClearRequestedTones();
    QueueMouseClick(25, 25);   // between "=Save" and "F3"
    Run();
    EXPECT_EQ(RequestedTones(), (std::vector<Tone>{{220, 200}}));
    EXPECT_EQ(LeftClicks, 0);
    ClearRequestedTones();
    QueueMouseClick(10, 2);    // the status line: nobody takes it, offered twice, dropped
    Run();
    EXPECT_EQ(RequestedTones(), (std::vector<Tone>{{220, 200}}));
    EXPECT_EQ(LeftClicks, 0);
}

TEST_F(MainLoop, LettersHideThePointerArrowsShowItPunctuationNeither) {
    struct Step { KeyText key; bool hidden; } steps[] = {
        {"a", true}, {",", true}, {ExtendedKey(ScanLeft), false}, {".", false}, {"7", true},
    };
    for (const Step& s : steps) {
        QueueKey(s.key);
        Run();
        EXPECT_EQ(PointerHidden, s.hidden) << std::string(s.key.bytes());
    }
}

TEST_F(MainLoop, ExitWithABlankNewRecordInExpertModeAsksNothing) {
    Settings.ExpertMode = 1;
    // No key is queued: a dialog waiting for one would throw.
    ExitHandler();
    EXPECT_TRUE(QuitRequested);
    Settings.ExpertMode = 0;
}

TEST_F(MainLoop, ExitWithTextOffersSaveJunkOrView) {
    Settings.ExpertMode = 1;
    QueueKeys("note");
    Run();
    QueueKeys("v");    // " View it ": nothing changes, the program goes on
    ExitHandler();
    EXPECT_FALSE(QuitRequested);
    EXPECT_NE(ScreenRowUtf8(3).find("note"), std::string::npos);
    QueueKey("\x1b");  // Escape counts as " View it "
    ExitHandler();
    EXPECT_FALSE(QuitRequested);
    QueueKeys("j");    // " Junk it ": the text goes, then the program ends (expert mode)
    ExitHandler();
    EXPECT_TRUE(QuitRequested);
    EXPECT_EQ(ScreenRowUtf8(3).find("note"), std::string::npos) << ScreenRowUtf8(3);
    Settings.ExpertMode = 0;
}

TEST_F(MainLoop, ExitWithSaveItStoresTheTextThenEnds) {
    Settings.ExpertMode = 1;
    Settings.NoReminderPrompt = 1;
    QueueKeys("keep me");
    Run();
    QueueKeys("s");    // " Save it "
    ExitHandler();
    EXPECT_TRUE(QuitRequested);
    EXPECT_TRUE(EditorIsBlank());
    EXPECT_EQ(GroupSize(), 1);
    Settings.ExpertMode = 0;
    Settings.NoReminderPrompt = 0;
}

}  // namespace
}  // namespace quirls
