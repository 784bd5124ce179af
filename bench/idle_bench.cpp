// Idle benchmark: CPU used and wake-ups of a program waiting for input, over 10 seconds.
//
// The program runs in a detached tmux session and is left alone; its user and system time
// and its voluntary context switches (each one a wait it went back to after waking) are read
// from /proc before and after. Printed per program: the CPU seconds, the share of one core
// (goal: under 1%) and the wake-ups a second (goal: at most 2). quirls is measured on its
// main screen, with a menu open and in a dialog; the key-test program waits in the same
// GiveTimeSlice loop as every dialog; vim and calcurse, where installed, are the anchors.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/screenlib/screentest.h"

using quirls::screentest::TmuxSession;

namespace {

// utime + stime of a process in clock ticks of 1/100 s (USER_HZ).
long CpuTicks(const std::string& pid) { return quirls::screentest::ProcessCpuTicks(std::stoi(pid)); }

// Voluntary context switches of a process: one for every time it blocked again.
long Switches(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
    return -1;
}

// `setUp` brings the program to the state measured (a menu open, a dialog) and returns the
// text that shows it is there.
void Measure(const char* label, const std::string& program, const char* readyText, int seconds,
             const std::function<std::string(TmuxSession&)>& setUp = nullptr) {
    std::string name = program.substr(0, program.find(' '));
    if (name.find('/') != std::string::npos ? !std::filesystem::exists(name)
                                            : std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) != 0) {
        std::printf("idle: %s: not installed, skipped\n", label);
        return;
    }
    TmuxSession s(program);
    if (!s.WaitForText(readyText, 15000)) {
        std::printf("idle: %s: did not start, skipped\n", label);
        return;
    }
    if (setUp && !s.WaitForText(setUp(s), 15000)) {
        std::printf("idle: %s: could not be set up, skipped\n", label);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));   // what the keys started has ended
    std::string pid = std::to_string(s.ProgramPid());   // the program, not the shell that started it
    long before = CpuTicks(pid), switchesBefore = Switches(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long after = CpuTicks(pid), switchesAfter = Switches(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (before < 0 || after < 0 || s.Exited()) {
        std::printf("idle: %s: ended during the measure, skipped\n", label);
        return;
    }
    double cpu = (after - before) / 100.0;
    std::printf("idle: %-28s %.2f s CPU in %.1f s, %.2f%% of a core (goal < 1%%); %.1f wake-ups a second (goal <= 2)\n",
                (std::string(label) + ":").c_str(), cpu, wall, 100.0 * cpu / wall, (switchesAfter - switchesBefore) / wall);
}

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

}  // namespace

int main() {
    const std::string quirls = Program("shell/quirls");
    Measure("keytest", Program("tests/platform/keytest"), "Quirls key test", 10);
    Measure("quirls, main screen", quirls, "F2=Save", 10);  // the main screen's key line
    Measure("quirls, Find menu open", quirls, "F2=Save", 10, [](TmuxSession& s) {
        s.SendKeys("M-f");
        return std::string("Load All quirls");
    });
    Measure("quirls, find dialog", quirls, "F2=Save", 10, [](TmuxSession& s) {
        s.SendKeys("F3");
        return std::string("Find words:");
    });
    Measure("vim (anchor)", "vim -u NONE -N", "~", 10);
    Measure("calcurse (anchor)", "calcurse", "Appointments", 10);
    return 0;
}
