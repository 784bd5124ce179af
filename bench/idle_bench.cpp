// Idle benchmark: CPU used by a program waiting for input, over 10 seconds.
//
// The program runs in a detached tmux session and is left alone; its user and system time
// are read from /proc before and after. Printed per program: the CPU seconds and the share of
// one core (goal: under 1%). The key-test program waits in the same GiveTimeSlice loop as every
// dialog; quirls is measured too when it is built.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/screenlib/screentest.h"

using quirls::screentest::TmuxSession;

namespace {

// utime + stime of a process in clock ticks of 1/100 s (USER_HZ).
long CpuTicks(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

void Measure(const char* label, const std::string& program, const char* readyText, int seconds) {
    if (!std::filesystem::exists(program)) {
        std::printf("idle: %s: not built, skipped\n", label);
        return;
    }
    TmuxSession s(program);
    if (!s.WaitForText(readyText, 15000)) {
        std::printf("idle: %s: did not start, skipped\n", label);
        return;
    }
    std::string pid = std::to_string(s.ProgramPid());   // the program, not the shell that started it
    long before = CpuTicks(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long after = CpuTicks(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (before < 0 || after < 0 || s.Exited()) {
        std::printf("idle: %s: ended during the measure, skipped\n", label);
        return;
    }
    double cpu = (after - before) / 100.0;
    std::printf("idle: %s: %.2f s CPU in %.1f s, %.2f%% of a core (goal < 1%%)\n", label, cpu, wall, 100.0 * cpu / wall);
}

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

}  // namespace

int main() {
    Measure("keytest", Program("tests/platform/keytest"), "Quirls key test", 10);
    Measure("quirls", Program("shell/quirls"), "F2=Save", 10);  // the main screen's key line
    return 0;
}
