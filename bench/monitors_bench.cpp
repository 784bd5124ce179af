// The reminder monitors left alone: CPU used over 30 seconds (goal: under 0.5% of a core).
//
// qrldv runs in a detached tmux session, qrlwin on a virtual display of its own (Xvfb on
// a display number it picks); both watch a data file with one quirl whose reminder lies far
// ahead, so each has made its first scan and then only looks at the file's time stamp.
// Their user and system time are read from /proc before and after, both measured at once.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "tests/monitors/screen_fixture.h"
#include "tests/screenlib/screentest.h"

using quirls::screentest::ProcessCpuTicks;
using quirls::screentest::ReadFileBytes;
using quirls::screentest::TmuxSession;

namespace {

constexpr int Seconds = 30;

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

const std::uint32_t FarAhead = quirls::PackDateTime(quirls::DateTime{2079, 12, 1, 0, 9, 0, 0, 0});

void Report(const char* label, int pid, long before, double wall) {
    long after = ProcessCpuTicks(pid);
    if (before < 0 || after < 0) {
        std::printf("idle: %s: did not start or ended during the measure, skipped\n", label);
        return;
    }
    double cpu = (after - before) / 100.0;
    std::printf("idle: %s: %.2f s CPU in %.1f s, %.3f%% of a core (goal < 0.5%%)\n", label, cpu, wall,
                100.0 * cpu / wall);
}

}  // namespace

int main() {
    // qrldv in tmux.
    quirls::screentest::SessionOptions options;
    options.env.push_back({"PATH", Program("shell") + ":" + std::getenv("PATH")});
    TmuxSession dv(Program("monitors/desqview/qrldv"), options);
    quirls::testing::WriteReminderFile(dv.DataHome() + "/quirls", true, {{"Far ahead", FarAhead}});
    const int dvPid = dv.WaitForText("Next reminder: ", 20000) ? dv.ProgramPid() : -1;

    // qrlwin on Xvfb.
    quirls::testing::VirtualDisplay display("800x600x24");
    const std::string home = dv.Home() + "/desktop";
    pid_t win = -1;
    if (!display.Name().empty()) {
        quirls::testing::WriteReminderFile(home + "/data/quirls", true, {{"Far ahead", FarAhead}});
        win = quirls::testing::SpawnProgram({Program("monitors/windows/qrlwin")},
                                            {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                             "XDG_RUNTIME_DIR=" + home, "DISPLAY=" + display.Name(), "LC_ALL=C.UTF-8",
                                             "NO_AT_BRIDGE=1", "QUIRLS_WINDOW_TRANSCRIPT=" + home + "/transcript"});
    }
    bool winReady = false;
    for (int i = 0; win > 0 && i < 200 && !winReady; ++i) {
        winReady = ReadFileBytes(home + "/transcript").find("text: Next reminder: ") != std::string::npos;
        if (!winReady) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    long dvBefore = dvPid > 0 ? ProcessCpuTicks(dvPid) : -1;
    long winBefore = winReady ? ProcessCpuTicks(win) : -1;
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    Report("qrldv", dvPid, dvBefore, wall);
    Report("qrlwin", win, winBefore, wall);
    quirls::testing::StopProgram(win);
    return 0;
}
