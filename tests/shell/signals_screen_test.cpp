// quirls started with SIGHUP, SIGINT or SIGTERM ignored (a script's "quirls &", nohup): the
// signal changes nothing. The program goes on answering keys without spinning, saves, and
// ends normally with exit code 0, its lock gone with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

std::string Quirls() { return screentest::BuildPath("shell/quirls"); }

// The processor time the process has used, in clock ticks.
long CpuTicks(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = all.rfind(')');
    if (end == std::string::npos) return -1;
    std::istringstream fields(all.substr(end + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

TEST(IgnoredSignals, StayIgnoredAndTheProgramGoesOn) {
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"TERM", SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionOptions options;
        options.passSplash = false;   // the command is the shell that ignores the signal
        TmuxSession s("sh -c \"trap '' " + std::string(c.name) + "; exec " + Quirls() + "\"", options);
        ASSERT_TRUE(s.Started());
        ASSERT_TRUE(s.WaitForText("Q u i r l s  1.7.05")) << s.Text();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
        s.SendText("typed before the signal");
        ASSERT_TRUE(s.WaitForText("typed before the signal")) << s.Text();
        const int pid = s.ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, c.signal), 0);

        // Still there, still answering, and idle: over a second it uses a small part of it.
        s.SendText(" and after it");
        ASSERT_TRUE(s.WaitForText("typed before the signal and after it")) << s.Text();
        const long ticks = CpuTicks(pid);
        const auto from = std::chrono::steady_clock::now();
        s.WaitUntil([&] { return std::chrono::steady_clock::now() - from >= std::chrono::seconds(1); }, 5000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        EXPECT_LT(static_cast<double>(CpuTicks(pid) - ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)), 0.5 * seconds);
        EXPECT_FALSE(s.Exited());

        // The quirl is saved and the program ends as always.
        s.SendKeys("F2");
        ASSERT_TRUE(s.WaitForText("Set reminder date for quirl")) << s.Text();
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("typed before the signal") == std::string::npos; })) << s.Text();
        s.SendKeys("M-x");
        ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
        s.SendKeys("Enter");
        ASSERT_TRUE(s.WaitForExit(20000)) << s.Text();
        EXPECT_EQ(s.ExitStatus(), 0);

        // The next start finds the quirl (and no lock in its way).
        SessionOptions same;
        same.env.push_back({"XDG_DATA_HOME", s.DataHome()});
        TmuxSession next(Quirls(), same);
        ASSERT_TRUE(next.WaitForText("Alt+letter=Menu")) << next.Text();
        next.SendKeys("C-F3");
        ASSERT_TRUE(next.WaitForText("Found 1 matching quirl.")) << next.Text();
        next.SendKeys("Enter");
        EXPECT_TRUE(next.WaitForText("typed before the signal and after it")) << next.Text();
    }
}

}  // namespace
}  // namespace quirls
