// qrlwin's own part: the boxes of a due time with and without the main program, the
// start of the reminder run, a box that did not appear, the introduction lines, the
// terminal emulators tried, and the program without a display.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "monitors/windows/qrlwin.h"
#include "platform/winapi.h"
#include "tests/monitors/monitor_fixture.h"

namespace quirls::testing {
namespace {

// The defaulted comparison lets a test check a whole list of boxes at once: their number, order,
// text, caption and style.
struct BoxShown {
    std::string text, caption;
    unsigned style;
    friend bool operator==(const BoxShown&, const BoxShown&) = default;
};

// Takes the place of the window system's calls. Each call is recorded in order, and the test sets
// beforehand what the monitor gets back.
class FakeServices : public WinServices {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned style) override {
        boxes.push_back({text, caption, style});
        // Without a prepared answer the yes/no box gets No and other boxes get OK, so a test that
        // queues nothing never starts quirls. The style must match exactly to count as the yes/no
        // box.
        if (answers.empty()) return style == (MB_YESNO | MB_ICONINFORMATION) ? IDNO : IDOK;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void MessageBeep(unsigned type) override { beeps.push_back(type); }
    int WinExec(const std::vector<std::string>& command, int show) override {
        started.push_back(command);
        EXPECT_EQ(show, SW_SHOWNORMAL);
        return execResult;
    }

    std::vector<BoxShown> boxes;
    std::deque<int> answers;
    std::vector<unsigned> beeps;
    std::vector<std::vector<std::string>> started;
    // WinExec reports success with a value above 31, so 33 means started; a test sets 2 to make
    // the start fail.
    int execResult = 33;
};

const BoxShown RunQuirlsBox{"Quirls event due.  Run Quirls?", "Quirls Windows Module", MB_YESNO | MB_ICONINFORMATION};
const BoxShown CantRunBox{"Can't run Quirls", "Quirls Windows Module", MB_OK | MB_ICONINFORMATION};
const BoxShown RunningBox{"Quirls event due. Quirls already running.", "Quirls Windows Module",
                          MB_OK | MB_ICONINFORMATION};

class QrlwinTest : public MonitorFileTest {
protected:
    void SetUp() override {
        MonitorFileTest::SetUp();
        // Built here rather than in a constructor, so that the base SetUp has run before the paths
        // are used.
        monitor_.emplace(window_, services_, MonitorPaths{"/opt/q/quirls", dir_ + "/", path_});
    }
    // Reminders at 11:00:10 and 11:01:10, "Alarm on due reminder" as given, a first scan;
    // then cycles until the first due time has been acted upon.
    void RunUntilFirstDue(bool alarmOnDue, bool inUse) {
        AddQuirls({{At(1992, 6, 15, 11, 0, 10)}, {At(1992, 6, 15, 11, 1, 10)}});
        SetSettings([&] { Settings.AlarmOnDue = alarmOnDue ? 1 : 0; });
        ASSERT_TRUE(monitor_->Scan());
        // The file is taken only after the first scan, so the monitor already knows both reminders
        // when the file comes into use.
        if (inUse) Hold();
        // Drops the waits of the first scan, so that the tests count only those made while cycling
        // up to the due time.
        window_.waits.clear();
        // Stops at the first due line, which leaves the 11:01:10 reminder for the test. The time
        // limit ends the loop if no such line comes, and the check below then fails.
        while (window_.Starting("Event due for ").empty() && clock_.ElapsedMs() < 60000)
            ASSERT_TRUE(monitor_->Cycle());
        ASSERT_EQ(window_.Starting("Event due for ").size(), 1u);
    }

    // Declared before the monitor, so it is destroyed after the monitor that calls it.
    FakeServices services_;
    std::optional<WinMonitor> monitor_;
};

TEST_F(QrlwinTest, YesStartsQuirlsForAReminderRunAndWaitsFiveSeconds) {
    services_.answers = {IDYES};
    RunUntilFirstDue(true, false);
    EXPECT_EQ(services_.beeps, std::vector<unsigned>{0});
    EXPECT_EQ(services_.boxes, std::vector<BoxShown>{RunQuirlsBox});
    EXPECT_EQ(services_.started, (std::vector<std::vector<std::string>>{{"/opt/q/quirls", "/R"}}));
    EXPECT_EQ(std::count(window_.waits.begin(), window_.waits.end(), 5000), 1);
}

TEST_F(QrlwinTest, AQuirlsThatCannotBeStartedSaysSo) {
    // One answer for each box in turn: Yes to running quirls, then OK to the message that it can't
    // be run.
    services_.answers = {IDYES, IDOK};
    services_.execResult = 2;
    RunUntilFirstDue(true, false);
    EXPECT_EQ(services_.boxes, (std::vector<BoxShown>{RunQuirlsBox, CantRunBox}));
    // The five-second pause belongs to a successful start only.
    EXPECT_EQ(std::count(window_.waits.begin(), window_.waits.end(), 5000), 0);
}

TEST_F(QrlwinTest, NoStillDropsTheDueTimeAndShowsTheNextOne) {
    services_.answers = {IDNO};
    RunUntilFirstDue(true, false);
    EXPECT_TRUE(services_.started.empty());
    EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: 06/15/92 11:01");
    // The line above shows only hours and minutes; this checks the stamp down to its ten seconds.
    EXPECT_EQ(NextAlarmTime(), static_cast<std::int32_t>(At(1992, 6, 15, 11, 1, 10)));
}

TEST_F(QrlwinTest, TwoDueTimesAMinuteApartGiveTwoBoxesOnePerCycle) {
    RunUntilFirstDue(true, false);
    // Three minutes reach well past the second due time, so a box repeated for a time already
    // handled would show up as a third entry.
    ASSERT_EQ(services_.boxes.size(), 1u);
    while (clock_.ElapsedMs() < 3 * 60000) ASSERT_TRUE(monitor_->Cycle());
    EXPECT_EQ(services_.boxes, (std::vector<BoxShown>{RunQuirlsBox, RunQuirlsBox}));
    EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: None");
}

TEST_F(QrlwinTest, WhileTheMainProgramRunsTheBoxSaysSoUnlessItsAlarmRings) {
    RunUntilFirstDue(false, true);
    EXPECT_EQ(services_.beeps, std::vector<unsigned>{0});
    EXPECT_EQ(services_.boxes, std::vector<BoxShown>{RunningBox});
    EXPECT_TRUE(services_.started.empty());
}

// The due line is still written, as the helper requires, and the queue moves on to 11:01; only the
// beep and the box are left out.
TEST_F(QrlwinTest, WhileTheMainProgramRunsWithItsAlarmOnNothingIsShown) {
    RunUntilFirstDue(true, true);
    EXPECT_TRUE(services_.beeps.empty());
    EXPECT_TRUE(services_.boxes.empty());
    EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: 06/15/92 11:01");
}

TEST_F(QrlwinTest, ABoxThatDidNotAppearIsShownAgain) {
    // MessageBox returns 0 when it could not show the box. Two failures and then a No make three
    // attempts with the same box.
    services_.answers = {0, 0, IDNO};
    RunUntilFirstDue(true, false);
    EXPECT_EQ(services_.boxes, (std::vector<BoxShown>{RunQuirlsBox, RunQuirlsBox, RunQuirlsBox}));
}

TEST_F(QrlwinTest, AnyKeyButEscWritesTheFourIntroductionLinesAgain) {
    ASSERT_TRUE(monitor_->Scan());
    window_.lines.clear();
    window_.keys.push_back("a");
    ASSERT_TRUE(monitor_->Cycle());
    EXPECT_EQ(window_.lines, (std::vector<std::string>{"This is the Quirls Windows(TM) module.",
                                                       "It does nothing except monitor for due",
                                                       "Quirls Events.  Press Esc to inactivate",
                                                       "then Alt-F4 to close."}));
    // Esc makes Cycle() return false, where any other key returns true and the cycles go on.
    window_.keys.push_back(Text(1, '\x1b'));
    EXPECT_FALSE(monitor_->Cycle());
}

// Unlike qrldv, which follows the override. 7 March tells the orders apart: month first gives
// 03/07/92, day first would give 07/03/92.
TEST_F(QrlwinTest, DatesAreInTheBuiltInFormatWhateverTheSettingsRecordSays) {
    AddQuirls({{At(1992, 3, 7, 14, 30)}});
    SetSettings([] {
        Settings.OverrideCountry = 1;
        Settings.DateFormat = 2;
    });
    clock_.Restart();
    // The reminder must lie ahead to be shown as the next one; on the 15 June of the other tests,
    // 7 March would be past.
    SetClockOverride(UnpackDateTime(At(1992, 3, 1, 9, 0)));
    ASSERT_TRUE(monitor_->Scan());
    EXPECT_EQ(window_.lines.front(), "Next reminder: 03/07/92 14:30");
}

TEST(QrlwinTerminal, TheTerminalsTriedAreTerminalThenXTerminalEmulatorThenXterm) {
    // The space in the path shows that the command stays a list of arguments and is not split
    // again.
    const std::vector<std::string> command = {"/opt/my q/quirls", "/R"};
    struct Case {
        const char* terminal;
        std::vector<std::vector<std::string>> expected;
    };
    // An empty name adds no entry, and xterm named as the terminal moves to the front without
    // being tried a second time.
    const Case cases[] = {
        {"", {{"x-terminal-emulator", "-e", "/opt/my q/quirls", "/R"}, {"xterm", "-e", "/opt/my q/quirls", "/R"}}},
        {"kitty",
         {{"kitty", "-e", "/opt/my q/quirls", "/R"},
          {"x-terminal-emulator", "-e", "/opt/my q/quirls", "/R"},
          {"xterm", "-e", "/opt/my q/quirls", "/R"}}},
        {"xterm", {{"xterm", "-e", "/opt/my q/quirls", "/R"}, {"x-terminal-emulator", "-e", "/opt/my q/quirls", "/R"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        EXPECT_EQ(TerminalCommands(command, c.terminal), c.expected);
    }
}

TEST(QrlwinProgram, WithoutADisplayItSaysSoAndEndsWithOne) {
    const std::string qrlwin = std::string(std::getenv("QUIRLS_BUILD_DIR")) + "/monitors/windows/qrlwin";
    // Both display variables are removed so that the desktop running the tests cannot supply one,
    // and stderr is merged because popen reads only stdout.
    FILE* out = ::popen(("env -u DISPLAY -u WAYLAND_DISPLAY '" + qrlwin + "' </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    int status = ::pclose(out);
    // Searched for rather than compared whole, so other output around the message does not matter.
    EXPECT_NE(text.find("qrlwin needs a graphical display.\n"), std::string::npos) << text;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace quirls::testing
