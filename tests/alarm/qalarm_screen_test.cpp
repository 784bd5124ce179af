// qalarm with quirls in tmux, as a user has them: the alarm in one window, the program in
// another. While quirls runs it rings by itself and the alarm stays silent; once quirls has
// ended, the alarm rings the next time on its own terminal (two BELs), once. And an alarm
// whose terminal is closed keeps its queue and keeps serving.
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "alarm/residentalarm.h"
#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "tests/screenlib/screentest.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

using screentest::BuildPath;
using screentest::LocalStampIn;
using screentest::ReadFileBytes;
using screentest::ShellQuote;
using screentest::TmuxSession;

// Waits until the wall clock has passed `stamp` by `extraSeconds`.
bool ClockHasPassed(std::uint32_t stamp, int extraSeconds) {
    time_t t = ::time(nullptr) - extraSeconds;
    struct tm local;
    localtime_r(&t, &local);
    return PackDateTime(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, local.tm_hour,
                                 local.tm_min, local.tm_sec, 0}) >= stamp;
}

// A data file in the session's data home with "Alarm on due reminder" and "Check for
// reminders at startup" on, and one quirl per reminder time.
void WriteDataFile(const std::string& dataHome, std::initializer_list<std::uint32_t> reminders) {
    std::filesystem::create_directories(dataHome + "/quirls");
    std::string path = dataHome + "/quirls/QUIRLS.DAT";
    CreateDataFile(path);
    ASSERT_EQ(OpenDataFile(path), 0);
    Settings.AlarmOnDue = 1;
    Settings.CheckReminders = 1;
    MemoryEditor editor;
    SetEditorLink(&editor);
    int n = 0;
    for (std::uint32_t when : reminders) {
        CurrentQuirlSettings.Init();
        CurrentQuirlSettings.Activate = when;
        editor.SetText({Text("Reminder "), Text(std::to_string(++n).c_str())});
        SaveNewQuirl();
    }
    SetEditorLink(nullptr);
    CloseDataFile();
}

int Bells(const std::string& path) {
    std::string out = ReadFileBytes(path);
    return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
}

class QAlarmScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("QAlarm installed.")) << s.Text();
        // The client calls of the test find the same alarm.
        setenv("XDG_RUNTIME_DIR", s.Home().c_str(), 1);
    }
    void TearDown() override {
        std::system((ShellQuote(BuildPath("alarm/qalarm")) + " --stop >/dev/null 2>&1").c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }
    // Runs `command` in a new window of the session with the session's environment; the
    // window becomes the one the harness drives and reads.
    void NewWindow(const std::string& name, const std::string& command) {
        std::string env = "env HOME=" + ShellQuote(s.Home()) + " XDG_DATA_HOME=" + ShellQuote(s.DataHome()) +
                          " LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=" + ShellQuote(s.Home());
        std::string inner = "cd " + ShellQuote(s.Home()) + " && " + env + " " + command + "; exec sleep 2147483647";
        s.Tmux("new-window -t main -n " + name + " " + ShellQuote("/bin/sh -c " + ShellQuote(inner)));
    }

    TmuxSession s{BuildPath("alarm/qalarm")};
};

TEST_F(QAlarmScreen, SilentWhileQuirlsRunsThenRingsTheNextTimeOnce) {
    std::string bells = s.Home() + "/alarm-pane";
    s.Tmux("pipe-pane -o -t main:0 " + ShellQuote("cat >> " + ShellQuote(bells)));

    const std::uint32_t first = LocalStampIn(12), second = LocalStampIn(30);
    WriteDataFile(s.DataHome(), {first, second});
    NewWindow("quirls", ShellQuote(BuildPath("shell/quirls")));
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    // Nothing was due at the start: the reminder search says so.
    ASSERT_TRUE(s.WaitForText("Found no matching quirls.")) << s.Text();
    s.SendKeys("Enter");
    // and handed the two coming times to the alarm.
    QueueImage queue;
    ASSERT_TRUE(SendAlarmCommand(0x60, SendQueueCommand, nullptr, &queue));
    EXPECT_EQ(queue.QueueCount, 2);
    // The About box knows the alarm is there.
    s.SendKeys("M-h");
    ASSERT_TRUE(s.WaitForText("About Quirls")) << s.Text();
    s.SendKeys("a");
    ASSERT_TRUE(s.WaitForText("QAlarm loaded")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("QAlarm loaded") == std::string::npos; })) << s.Text();

    setenv("LC_ALL", "C.UTF-8", 1);
    LoadCountryInfo();
    ASSERT_TRUE(s.WaitForText("Event due for " + ToUtf8(FormatDateTime(first)), 25000)) << s.Text();
    EXPECT_EQ(Bells(bells), 0) << "the alarm is silent while quirls runs";
    s.SendKeys("Enter");
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Thank you for using Quirls.")) << s.Text();
    ASSERT_FALSE(ClockHasPassed(second, 0)) << "quirls ended too late for this test's timing";

    // The alarm took quirls' queue at the exit: the first time is gone, the second rings.
    ASSERT_TRUE(SendAlarmCommand(0x60, SendQueueCommand, nullptr, &queue));
    ASSERT_EQ(queue.QueueCount, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(queue.QueueTimes[0]), second);
    ASSERT_TRUE(s.WaitUntil([&] { return Bells(bells) > 0; }, 30000));
    EXPECT_TRUE(ClockHasPassed(second, 1)) << "rang before its time";
    EXPECT_FALSE(ClockHasPassed(second, 8)) << "rang late";
    ASSERT_TRUE(s.WaitUntil([&] { return Bells(bells) >= 2; }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(Bells(bells), 2) << "the two tones, once";
}

TEST_F(QAlarmScreen, AClosedTerminalLeavesTheAlarmServing) {
    // A second alarm, with a notify command, in a window of its own; then that window's
    // terminal goes away.
    std::system((ShellQuote(BuildPath("alarm/qalarm")) + " --stop >/dev/null 2>&1").c_str());
    std::string notes = s.Home() + "/notified";
    NewWindow("alarm", ShellQuote(BuildPath("alarm/qalarm")) + " --notify " +
                           ShellQuote("printf '%s\\n' >>" + ShellQuote(notes)));
    ASSERT_TRUE(s.WaitForText("QAlarm installed.")) << s.Text();
    s.Tmux("kill-window -t main:alarm");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Tmux("list-windows -t main -F '#{window_name}'").find("alarm") ==
                                         std::string::npos; }));

    QueueImage image;
    image.QueueCount = 2;
    image.QueueTimes[0] = static_cast<std::int32_t>(PackDateTime(DateTime{2001, 2, 3, 0, 4, 5, 0, 0}));
    image.QueueTimes[1] = static_cast<std::int32_t>(PackDateTime(DateTime{2079, 1, 1, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(SendAlarmCommand(0x60, TakeQueueCommand, &image));
    ASSERT_TRUE(s.WaitUntil([&] { return ReadFileBytes(notes) == "02/03/01 04:05\n"; }, 10000)) << ReadFileBytes(notes);
    QueueImage left;
    ASSERT_TRUE(SendAlarmCommand(0x60, SendQueueCommand, nullptr, &left)) << "still serving after ringing";
    EXPECT_EQ(left.QueueCount, 1);
}

}  // namespace
}  // namespace quirls
