// qrldv's own part: what a due time does with and without the main program, the pause
// between the in-use tests, the explanation lines, the hand-off to the resident alarm, the
// country override, and the program outside tmux.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alarm/alarmhandoff.h"
#include "monitors/desqview/qrldv.h"
#include "platform/country.h"
#include "tests/alarm/alarm_fixture.h"
#include "tests/monitors/monitor_fixture.h"

namespace quirls::testing {
namespace {

class RecordingDvMonitor : public DvMonitor {
public:
    using DvMonitor::DvMonitor;
    std::vector<DvProgramInfo> started;
    std::uint16_t handle = 3;
    int raised = 0;

protected:
    std::uint16_t StartProgram(const DvProgramInfo& block) override {
        started.push_back(block);
        return handle;
    }
    void Raise() override { ++raised; }
};

const std::vector<Tone> TwoTones = {{320, 100}, {420, 100}};

class QrldvTest : public MonitorFileTest {
protected:
    MonitorPaths Paths() { return MonitorPaths{"/opt/q/quirls", dir_ + "/", path_}; }
    // A reminder ten seconds ahead, "Alarm on due reminder" as given, a first scan, and
    // cycles until the due time has been acted upon.
    void RunUntilDue(RecordingDvMonitor& monitor, bool alarmOnDue, bool inUse) {
        AddQuirls({{At(1992, 6, 15, 11, 0, 10)}});
        SetSettings([&] { Settings.AlarmOnDue = alarmOnDue ? 1 : 0; });
        ASSERT_TRUE(monitor.Scan());
        if (inUse) Hold();
        window_.waits.clear();
        while (window_.Starting("Event due for ").empty() && clock_.ElapsedMs() < 60000) ASSERT_TRUE(monitor.Cycle());
        ASSERT_FALSE(window_.Starting("Event due for ").empty());
    }
};

TEST_F(QrldvTest, NotInUseTheTwoTonesAndQuirlsForAReminderRunInANewWindow) {
    RecordingDvMonitor monitor(window_, Paths());
    RunUntilDue(monitor, true, false);
    EXPECT_EQ(RequestedTones(), TwoTones);
    ASSERT_EQ(monitor.started.size(), 1u);
    DvProgramFields f = ReadDvProgramInfo(monitor.started[0]);
    EXPECT_EQ(f.Title, "Quirls Reminder");
    EXPECT_EQ(f.Program, "/opt/q/quirls");
    EXPECT_EQ(f.Directory, dir_);
    EXPECT_EQ(f.Parameters, std::vector<std::string>{"/R"});
    EXPECT_EQ(GetU16(monitor.started[0].data() + DvMemoryAt), 640);
    EXPECT_EQ(GetU16(monitor.started[0].data() + DvMemory2At), 250);
    EXPECT_EQ(monitor.raised, 0);
    // Started: five seconds for it to take the file before anything else happens, then
    // the usual five of waiting for a key.
    EXPECT_EQ(window_.waits.size() >= 6 ? window_.waits[window_.waits.size() - 6] : 0, 5000);
}

TEST_F(QrldvTest, AProgramThatDidNotStartBringsTheMonitorForward) {
    RecordingDvMonitor monitor(window_, Paths());
    monitor.handle = 0;
    RunUntilDue(monitor, true, false);
    EXPECT_EQ(RequestedTones(), TwoTones);
    EXPECT_EQ(monitor.raised, 1);
    EXPECT_EQ(std::count(window_.waits.begin(), window_.waits.end(), 5000), 0);
}

TEST_F(QrldvTest, AProgramPathTooLongForTheBlockBringsTheMonitorForward) {
    RecordingDvMonitor monitor(window_, MonitorPaths{"/" + std::string(70, 'x') + "/quirls", dir_ + "/", path_});
    RunUntilDue(monitor, true, false);
    EXPECT_TRUE(monitor.started.empty());
    EXPECT_EQ(monitor.raised, 1);
}

TEST_F(QrldvTest, WhileTheMainProgramRunsTheMonitorRingsOnlyWhenItsAlarmIsOff) {
    struct Case {
        bool alarmOnDue;
        std::vector<Tone> tones;
        int raised;
    };
    for (const Case& c : {Case{false, TwoTones, 1}, Case{true, {}, 0}}) {
        SCOPED_TRACE(c.alarmOnDue ? "Alarm on due reminder on" : "off");
        std::filesystem::remove(path_);
        CreateDataFile(path_);
        ClearRequestedTones();
        window_.lines.clear();
        clock_.Restart();
        RecordingDvMonitor monitor(window_, Paths());
        RunUntilDue(monitor, c.alarmOnDue, true);
        Release();
        EXPECT_EQ(RequestedTones(), c.tones);
        EXPECT_EQ(monitor.raised, c.raised);
        EXPECT_TRUE(monitor.started.empty()) << "no second main program";
        EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: None");
    }
}

TEST_F(QrldvTest, TheInUseTestIsMadeTwiceHalfASecondApart) {
    AddQuirls({{At(1992, 7, 1, 9, 0)}});
    RecordingDvMonitor monitor(window_, Paths());
    // The main program takes the file between the two tests.
    window_.onWait = [&](int ms) {
        if (ms == 500) Hold();
    };
    EXPECT_FALSE(monitor.Scan());
    EXPECT_EQ(window_.waits, std::vector<int>{500});
    EXPECT_TRUE(window_.lines.empty());
    window_.onWait = nullptr;
    Release();
    EXPECT_TRUE(monitor.Scan());
}

TEST_F(QrldvTest, AnyKeyButEscWritesTheTwoExplanationLines) {
    RecordingDvMonitor monitor(window_, Paths());
    ASSERT_TRUE(monitor.Scan());
    window_.lines.clear();
    window_.keys.push_back("?");
    ASSERT_TRUE(monitor.Cycle());
    EXPECT_EQ(window_.lines, (std::vector<std::string>{"This is the Quirls DESQview(TM) module.  It does nothing except",
                                                       "monitor for due Quirls Reminders.  Press Esc to exit."}));
    window_.keys.push_back(Text(1, '\x1b'));
    EXPECT_FALSE(monitor.Cycle());
}

TEST_F(QrldvTest, TheCountryOverrideOfTheSettingsRecordDecidesTheDateText) {
    AddQuirls({{At(1992, 6, 18, 9, 30)}});
    SetSettings([] {
        Settings.OverrideCountry = 1;
        Settings.DateFormat = 1;   // day, month, year
    });
    RecordingDvMonitor monitor(window_, Paths());
    ASSERT_TRUE(monitor.Scan());
    EXPECT_EQ(window_.lines.front(), "Next reminder: 18/06/92 09:30");
    Country = CountryInfo{};
}

// With a resident alarm of the test's own, in a runtime directory of its own.
class QrldvHandOffTest : public QrldvTest {
protected:
    void SetUp() override {
        QrldvTest::SetUp();
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) savedRuntimeDir_ = old;
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        alarm_.Stop();
        AlarmPresent = false;
        if (savedRuntimeDir_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", savedRuntimeDir_.c_str(), 1);
        QrldvTest::TearDown();
    }
    ThreadAlarm alarm_;
    std::string savedRuntimeDir_;
};

TEST_F(QrldvHandOffTest, EveryScanHandsTheQueueToTheResidentAlarm) {
    ASSERT_TRUE(alarm_.Start());
    FindResidentAlarm();
    ASSERT_TRUE(AlarmPresent);
    AddQuirls({{At(1992, 6, 18, 9, 30)}, {At(1992, 6, 16, 8, 0)}});
    RecordingDvMonitor monitor(window_, Paths());
    ASSERT_TRUE(monitor.Scan());
    QueueImage image = alarm_.With([](ResidentAlarm& a) { return a.queue; });
    EXPECT_EQ(image.QueueCount, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(image.QueueTimes[0]), At(1992, 6, 16, 8, 0));
    EXPECT_EQ(static_cast<std::uint32_t>(image.QueueTimes[1]), At(1992, 6, 18, 9, 30));
}

// The main program's end lifts the alarm's silence whoever else runs: the monitor puts it
// back at its next scan, and its own end leaves it while the main program runs.
TEST_F(QrldvHandOffTest, TheAlarmStaysSilentWhileTheMonitorOrTheMainProgramRuns) {
    ASSERT_TRUE(alarm_.Start());
    FindResidentAlarm();
    ASSERT_TRUE(AlarmPresent);
    auto silenced = [&] { return alarm_.With([](ResidentAlarm& a) { return a.Silenced; }); };
    AlarmProgramStarted();
    RecordingDvMonitor monitor(window_, Paths());
    ASSERT_TRUE(monitor.Scan());
    ASSERT_TRUE(silenced());

    // A quirls /R started for a due reminder ends: its end command, and the file it wrote.
    AlarmProgramEnded();
    AddQuirls({{At(1992, 6, 18, 9, 30)}});
    ASSERT_FALSE(silenced());
    ASSERT_TRUE(monitor.Cycle());
    EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: 06/18/92 09:30");
    EXPECT_TRUE(silenced()) << "the monitor rings; the alarm would ring beside it";

    // The monitor ends while quirls has the file: quirls' own end lets the alarm ring.
    Hold();
    monitor.HandBackAlarm();
    EXPECT_TRUE(silenced());
    EXPECT_EQ(alarm_.With([](ResidentAlarm& a) { return a.queue.QueueCount; }), 1) << "the queue handed back";
    Release();
    monitor.HandBackAlarm();
    EXPECT_FALSE(silenced()) << "nobody runs: the alarm rings again";
}

// The program itself, started outside tmux and inside a directory of its own.
TEST(QrldvProgram, OutsideTmuxItSaysDesqviewIsRequiredAndEnds) {
    const std::string qrldv = std::string(std::getenv("QUIRLS_BUILD_DIR")) + "/monitors/desqview/qrldv";
    FILE* out = ::popen(("env -u TMUX -u TMUX_PANE '" + qrldv + "' </dev/null 2>&1").c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    int status = ::pclose(out);
    EXPECT_EQ(text, "Quirls DESQview module.\nDESQview required!\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "a refusal";
}

}  // namespace
}  // namespace quirls::testing
