// qrldv in tmux as a user has it: the monitor in one window, quirls in another. A reminder
// a few seconds ahead is shown as the next one; at its time a new window "Quirls Reminder"
// runs quirls /R, which shows that quirl. With quirls already running no window opens, and
// the monitor rings (and comes forward) only when "Alarm on due reminder" is off. A reminder
// saved in quirls is seen once quirls has closed the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "monitors/remindermonitor.h"
#include "platform/country.h"
#include "tests/monitors/screen_fixture.h"
#include "tests/screenlib/screentest.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

using screentest::BuildPath;
using screentest::LocalStampIn;
using screentest::ReadFileBytes;
using screentest::ShellQuote;
using screentest::TmuxSession;

// The date and time text the monitor writes (LC_ALL=C.UTF-8: month/day/year).
std::string TimeText(std::uint32_t stamp) {
    Country = CountryInfo{};
    return ToUtf8(FormatDateTime(stamp));
}

// A data file in the session's data home: one quirl per text with its reminder.
void WriteDataFile(const std::string& dataHome, bool alarmOnDue,
                   std::initializer_list<std::pair<const char*, std::uint32_t>> quirls) {
    ASSERT_TRUE(testing::WriteReminderFile(dataHome + "/quirls", alarmOnDue, quirls));
}

class QrldvScreen : public ::testing::Test {
protected:
    static screentest::SessionOptions Options() {
        screentest::SessionOptions o;
        // quirls is found on PATH, as for an installed copy.
        o.env.push_back({"PATH", BuildPath("shell") + ":" + std::string(std::getenv("PATH"))});
        return o;
    }
    std::string DataFile() const { return s.DataHome() + "/quirls/QUIRLS.DAT"; }
    std::string MonitorText() { return s.Tmux("capture-pane -p -J -S - -t main:0"); }
    bool MonitorShows(const std::string& text, int timeoutMs = 20000) {
        return s.WaitUntil([&] { return MonitorText().find(text) != std::string::npos; }, timeoutMs);
    }
    std::string WindowNames() { return s.Tmux("list-windows -t main -F '#{window_name}'"); }
    // quirls in a new window of the session, with the session's environment; the new
    // window becomes the one the harness drives. The monitor writes its next reminder
    // before it closes the file: quirls starts once it has, so that its start is not met
    // by the monitor's hold. (Until the file changes again the monitor does not open it, so
    // the test's own looks cannot meet one of the monitor's.)
    void StartQuirls() {
        ASSERT_TRUE(s.WaitUntil([&] { return !DataFileInUse(DataFile()); }, 20000)) << "the monitor kept the file";
        std::string env = "env HOME=" + ShellQuote(s.Home()) + " XDG_DATA_HOME=" + ShellQuote(s.DataHome()) +
                          " LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=" + ShellQuote(s.Home());
        std::string inner = "cd " + ShellQuote(s.Home()) + " && " + env + " " + ShellQuote(BuildPath("shell/quirls")) +
                            "; exec sleep 2147483647";
        s.Tmux("new-window -t main -n quirls " + ShellQuote("/bin/sh -c " + ShellQuote(inner)));
    }

    TmuxSession s{BuildPath("monitors/desqview/qrldv"), Options()};
};

TEST_F(QrldvScreen, AtTheDueTimeANewWindowRunsQuirlsForTheReminder) {
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(MonitorShows("Quirls DESQview module.")) << MonitorText();
    const std::uint32_t due = LocalStampIn(14);
    WriteDataFile(s.DataHome(), true, {{"Water the plants on the balcony", due}});
    ASSERT_TRUE(MonitorShows("Next reminder: " + TimeText(due))) << MonitorText();
    EXPECT_EQ(WindowNames().find("Quirls Reminder"), std::string::npos) << "nothing before its time";

    ASSERT_TRUE(s.WaitUntil([&] { return WindowNames().find("Quirls Reminder") != std::string::npos; }, 40000))
        << MonitorText();
    EXPECT_TRUE(MonitorShows("Event due for " + TimeText(due))) << MonitorText();
    EXPECT_TRUE(MonitorShows("Next reminder: None")) << MonitorText();
    // The reminder run shows the quirl that fell due.
    EXPECT_TRUE(s.WaitUntil([&] {
        return s.Tmux("capture-pane -p -t " + ShellQuote("main:Quirls Reminder")).find("Water the plants") !=
               std::string::npos;
    }, 20000)) << s.Tmux("capture-pane -p -t " + ShellQuote("main:Quirls Reminder"));
    EXPECT_NE(s.Tmux("list-panes -t " + ShellQuote("main:Quirls Reminder") + " -F '#{pane_current_command}'")
                  .find("quirls"), std::string::npos);
}

TEST_F(QrldvScreen, AnyKeyButEscExplainsAndEscEndsTheMonitor) {
    ASSERT_TRUE(s.Started());
    WriteDataFile(s.DataHome(), true, {});
    ASSERT_TRUE(MonitorShows("Next reminder: None")) << MonitorText();
    s.SendKeys("x");
    ASSERT_TRUE(MonitorShows("This is the Quirls DESQview(TM) module.  It does nothing except")) << MonitorText();
    EXPECT_TRUE(MonitorShows("monitor for due Quirls Reminders.  Press Esc to exit.")) << MonitorText();
    EXPECT_FALSE(s.Exited());
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitForExit(15000)) << MonitorText();
    EXPECT_EQ(s.ExitStatus(), 0);
}

TEST_F(QrldvScreen, AReminderSavedInQuirlsIsShownOnceQuirlsHasClosedTheFile) {
    ASSERT_TRUE(s.Started());
    WriteDataFile(s.DataHome(), true, {});
    ASSERT_TRUE(MonitorShows("Next reminder: None")) << MonitorText();
    StartQuirls();
    ASSERT_TRUE(s.WaitForText("Q u i r l s")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    s.SendText("Renew the passport");
    ASSERT_TRUE(s.WaitForText("Renew the passport")) << s.Text();
    s.SendKeys("F2");
    ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
    s.SendText("12/24/30 10:00");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Set reminder date") == std::string::npos; }, 15000))
        << s.Text();
    // Saved, but quirls still has the file: the monitor cannot read it yet.
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Renew the passport") == std::string::npos; }, 15000))
        << s.Text();
    EXPECT_EQ(MonitorText().find("12/24/30"), std::string::npos) << MonitorText();
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Thank you for using Quirls.")) << s.Text();
    EXPECT_TRUE(MonitorShows("Next reminder: 12/24/30 10:00")) << MonitorText();
}

// Both settings of "Alarm on due reminder", each in a session of its own.
class QrldvWithQuirlsRunning : public QrldvScreen, public ::testing::WithParamInterface<bool> {};

TEST_P(QrldvWithQuirlsRunning, NoWindowOpensAndTheMonitorRingsOnlyWhenTheAlarmIsOff) {
    const bool alarmOnDue = GetParam();
    ASSERT_TRUE(s.Started());
    const std::string monitorOutput = s.Home() + "/monitor-pane";
    s.Tmux("pipe-pane -o -t main:0 " + ShellQuote("cat >> " + ShellQuote(monitorOutput)));
    const std::uint32_t due = LocalStampIn(16);
    WriteDataFile(s.DataHome(), alarmOnDue, {{"Call the garage", due}});
    ASSERT_TRUE(MonitorShows("Next reminder: " + TimeText(due))) << MonitorText();
    StartQuirls();
    // The splash comes once quirls has the file (looking with opens of the test's own
    // could meet quirls' open and turn it away).
    ASSERT_TRUE(s.WaitForText("Q u i r l s", 20000)) << s.Text();
    ASSERT_TRUE(DataFileInUse(DataFile())) << "quirls did not take the file";

    ASSERT_TRUE(MonitorShows("Event due for " + TimeText(due), 40000)) << MonitorText();
    // What the monitor wrote for the due time has all passed through the pipe once the
    // line after it has.
    ASSERT_TRUE(s.WaitUntil([&] { return ReadFileBytes(monitorOutput).find("Next reminder: None") != std::string::npos; }))
        << ReadFileBytes(monitorOutput);
    const std::string out = ReadFileBytes(monitorOutput);
    const auto bells = std::count(out.begin(), out.end(), '\a');
    EXPECT_EQ(WindowNames().find("Quirls Reminder"), std::string::npos) << "quirls runs already";
    EXPECT_TRUE(DataFileInUse(DataFile()));
    if (alarmOnDue) {
        EXPECT_EQ(bells, 0) << "quirls rings by itself";
        EXPECT_EQ(s.Display("#{window_name}"), "quirls");
    } else {
        EXPECT_EQ(bells, 2) << "the two tones";
        EXPECT_EQ(s.Display("#{window_index}"), "0") << "the monitor came forward";
    }
}

INSTANTIATE_TEST_SUITE_P(AlarmOnDue, QrldvWithQuirlsRunning, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace
}  // namespace quirls
