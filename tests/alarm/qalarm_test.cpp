// qalarm as a program: installing, the second start's report, the slots, stopping, and the
// rings of passed times seen through its notify command.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "alarm/residentalarm.h"
#include "platform/clock.h"
#include "tests/alarm/alarm_fixture.h"

namespace quirls {
namespace {

// Drives the built qalarm program through a shell, as a user would start it, and checks its exit
// status and what it prints. The alarm it leaves behind is then reached from the test process
// through its slot socket, with the same client calls that quirls uses. The shared fixture gives
// the tests a runtime directory and stops the alarm before that directory goes. Times in 2001 have
// passed and are due at once, while those in 2078 and 2079 stay queued. A ring is seen only
// through the file that the notify command appends to.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Without QUIRLS_BUILD_DIR the path is "./alarm/qalarm", so the tests must then be run from the
// build directory.
std::string QAlarmPath() {
    const char* build = std::getenv("QUIRLS_BUILD_DIR");
    return std::string(build ? build : ".") + "/alarm/qalarm";
}

// Inside single quotes the shell has no escape, so each quote closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that does not exist reads as "", which lets the ring counter be polled before the first
// ring has made its file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Queue entries are signed, so late years come out negative: 1 January 2079 00:00 packs to C621
// 0000h. The bits are unchanged by the cast.
std::int32_t At(int year, int month, int day, int hour, int minute) {
    return static_cast<std::int32_t>(PackDateTime(DateTime{year, month, day, 0, hour, minute, 0, 0}));
}

// Callers give at most 20 times, earliest first. Nothing here sorts or checks them, and decoding
// refuses an image that is out of order.
QueueImage ImageOf(std::initializer_list<std::int32_t> times) {
    QueueImage image;
    for (std::int32_t t : times) image.QueueTimes[image.QueueCount++] = t;
    return image;
}

// The condition is tested before the deadline, so one that already holds succeeds whatever the
// timeout. The steady clock keeps a change of the wall clock from shortening or stretching the
// wait.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 15000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class QAlarmTest : public testing::RuntimeDirTest {
protected:
    void SetUp() override {
        RuntimeDirTest::SetUp();
        setenv("LC_ALL", "C.UTF-8", 1);   // date order 0, "/" and ":"
    }
    void TearDown() override {
        // Has to come before the base class's teardown, because Run writes its stderr file into
        // the runtime directory. The outcome is ignored: some tests have no alarm left to stop.
        Run("--stop");
        RuntimeDirTest::TearDown();
    }
    // The arguments are shell text, so the caller quotes them. popen carries only stdout, hence
    // the file for stderr. Reading goes on to end of file, so Run returns only when no process
    // holds the pipe any more; an alarm that stays resident must have let go of it.
    Outcome Run(const std::string& arguments) {
        std::string errPath = runtimeDir + "/stderr";
        std::string command = ShellQuote(QAlarmPath()) + " " + arguments + " 2>" + ShellQuote(errPath);
        Outcome o;
        FILE* p = popen(command.c_str(), "r");
        if (!p) return o;
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) o.out.append(buffer, n);
        int status = pclose(p);
        // -1 stays distinct from every real exit status, for a command that could not be started
        // or did not exit normally.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.err = ReadFile(errPath);
        return o;
    }
};

TEST_F(QAlarmTest, InstallsOnceAndASecondStartReportsTheEarliestTime) {
    Outcome first = Run("");
    EXPECT_EQ(first.out, "QAlarm installed.\n");
    EXPECT_EQ(first.status, 0);
    // Run has returned and the alarm still answers, so it is serving in the background.
    ASSERT_EQ(ProbeAlarmSlot(0x60, false), SlotUse::Alarm);

    Outcome second = Run("");
    EXPECT_EQ(second.out, "QAlarm already installed.\nNo alarm set. Run Quirls/R to set.\n");
    EXPECT_EQ(second.status, 1);

    // Both times lie far ahead, so neither rings during the test, and the report must name the
    // first of them.
    QueueImage queued = ImageOf({At(2078, 12, 24, 10, 0), At(2079, 1, 1, 0, 0)});
    ASSERT_TRUE(SendAlarmCommand(0x60, TakeQueueCommand, &queued));
    Outcome third = Run("");
    EXPECT_EQ(third.out, "QAlarm already installed.\nAlarm set for 12/24/78 10:00\n");
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(ProbeAlarmSlot(0x61, false), SlotUse::Free) << "no second copy";

    Outcome stop = Run("--stop");
    EXPECT_EQ(stop.out, "QAlarm stopped.\n");
    EXPECT_EQ(stop.status, 0);
    EXPECT_FALSE(std::filesystem::exists(AlarmSlotPath(0x60))) << "its socket goes with it";
    Outcome again = Run("--stop");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "QAlarm is not installed.\n");
}

TEST_F(QAlarmTest, TakesAStaleSlotAndEndsWhenAllSevenAreTaken) {
    // Held by pointer because each listener's thread works on the object's address, which must not
    // change when the vector grows.
    std::vector<std::unique_ptr<testing::ForeignListener>> squatters;
    for (int slot = 0x60; slot <= 0x65; ++slot) {
        squatters.push_back(std::make_unique<testing::ForeignListener>("SomeoneElse"));
        ASSERT_TRUE(squatters.back()->Start(slot));
    }
    testing::MakeStaleSocket(AlarmSlotPath(0x66, true));
    Outcome installed = Run("");
    EXPECT_EQ(installed.out, "QAlarm installed.\n");
    EXPECT_EQ(ProbeAlarmSlot(0x66, false), SlotUse::Alarm) << "the stale socket made way";
    EXPECT_EQ(Run("--stop").status, 0);

    squatters.push_back(std::make_unique<testing::ForeignListener>("SomeoneElse"));
    ASSERT_TRUE(squatters.back()->Start(0x66));
    Outcome full = Run("");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "") << "nothing says installed";
    EXPECT_NE(full.err.find("all seven alarm slots"), std::string::npos) << full.err;
}

TEST_F(QAlarmTest, PassedTimesRingOneAfterAnotherOnceEachAndNotWhileSilenced) {
    std::string rings = runtimeDir + "/rings";
    // Quoted twice: the inner quotes protect the path when the alarm runs the command, the outer
    // ones carry the whole command through Run's shell as one argument.
    Outcome o = Run("--notify " + ShellQuote("printf '%s\\n' >>" + ShellQuote(rings)));
    ASSERT_EQ(o.status, 0) << o.err;
    auto ringCount = [&] {
        std::string text = ReadFile(rings);
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    };

    // A peer that sends a short command and goes changes nothing.
    {
        // 01h announces an 81-byte queue image, but only 8 bytes follow before the block ends and
        // the socket closes. The unfinished image must be dropped with its peer.
        AlarmClientSocket junk;
        ASSERT_EQ(junk.Connect(AlarmSlotPath(0x60), 2000), SlotConnect::Connected);
        ASSERT_TRUE(junk.WriteAll("\x01\x05garbage", 9, 2000));
    }
    // The alarm notes the sender's process id. That is this test, which goes on running, so the
    // silence holds until the end command.
    ASSERT_TRUE(SendAlarmCommand(0x60, ProgramStartedCommand));
    QueueImage image = ImageOf({At(2001, 2, 3, 8, 0), At(2001, 2, 3, 9, 30), At(2079, 1, 1, 0, 0)});
    ASSERT_TRUE(SendAlarmCommand(0x60, TakeQueueCommand, &image));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));   // two checks and more
    EXPECT_EQ(ringCount(), 0) << "silent while the program that silenced it runs";

    ASSERT_TRUE(SendAlarmCommand(0x60, ProgramEndedCommand));
    ASSERT_TRUE(WaitUntil([&] { return ringCount() >= 2; }));
    EXPECT_EQ(ReadFile(rings), "02/03/01 08:00\n02/03/01 09:30\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(ringCount(), 2) << "each time rings once";
    QueueImage left;
    ASSERT_TRUE(SendAlarmCommand(0x60, SendQueueCommand, nullptr, &left));
    // Rung times have left the queue; the one still to come is untouched.
    EXPECT_EQ(left, ImageOf({At(2079, 1, 1, 0, 0)}));

    // A program that silenced it and was killed does not keep it silent.
    pid_t child = fork();
    // The child becomes the silencer and is gone at once. _exit keeps it from running the test
    // program's exit handlers or flushing its copied buffers, and the exit code tells the parent
    // whether the command got through.
    if (child == 0) _exit(SendAlarmCommand(0x60, ProgramStartedCommand) ? 0 : 1);
    int status = 0;
    // Until it is reaped, the ended child still has an entry in the process table under its
    // process id.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    image = ImageOf({At(2001, 2, 3, 10, 0)});
    ASSERT_TRUE(SendAlarmCommand(0x60, TakeQueueCommand, &image));
    EXPECT_TRUE(WaitUntil([&] { return ringCount() == 3; }));
}

TEST_F(QAlarmTest, HelpAndWrongOptions) {
    Outcome help = Run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--notify COMMAND"), std::string::npos);
    EXPECT_NE(help.out.find("systemctl --user enable --now qalarm"), std::string::npos);
    struct Case {
        const char* arguments;
        const char* message;
    };
    // An empty command after "--notify=" counts as a missing one. Usage errors end with status 2,
    // apart from the 1 of an alarm that is already installed.
    const Case cases[] = {{"--bogus", "qalarm: unknown option '--bogus' (see 'qalarm --help')\n"},
                          {"--notify", "qalarm: --notify needs a command (see 'qalarm --help')\n"},
                          {"--notify=", "qalarm: --notify needs a command (see 'qalarm --help')\n"},
                          {"now", "qalarm: unexpected argument 'now' (see 'qalarm --help')\n"}};
    for (const Case& c : cases) {
        Outcome o = Run(c.arguments);
        EXPECT_EQ(o.status, 2) << c.arguments;
        EXPECT_EQ(o.err, c.message);
        EXPECT_EQ(o.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(AlarmSlotPath(0x60))) << "nothing installed";
}

}  // namespace
}  // namespace quirls
