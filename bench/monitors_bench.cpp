// The reminder monitors left alone: CPU used over 30 seconds (goal: under 0.5% of a core).
//
// qrldv runs in a detached tmux session, qrlwin on a virtual display of its own (Xvfb on
// a display number it picks); both watch a data file with one quirl whose reminder lies far
// ahead, so each has made its first scan and then only looks at the file's time stamp.
// Their user and system time are read from /proc before and after, both measured at once.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "tests/screenlib/screentest.h"

extern char** environ;

using quirls::screentest::TmuxSession;

namespace {

constexpr int Seconds = 30;

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

// utime + stime of a process in clock ticks of 1/100 s (USER_HZ).
long CpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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

void WriteDataFile(const std::string& dataHome) {
    using namespace quirls;
    std::filesystem::create_directories(dataHome + "/quirls");
    const std::string path = dataHome + "/quirls/QUIRLS.DAT";
    CreateDataFile(path);
    OpenDataFile(path);
    MemoryEditor editor;
    SetEditorLink(&editor);
    CurrentQuirlSettings.Init();
    CurrentQuirlSettings.Activate = PackDateTime(DateTime{2079, 12, 1, 0, 9, 0, 0, 0});
    editor.SetText({Text("Far ahead")});
    SaveNewQuirl();
    SetEditorLink(nullptr);
    CloseDataFile();
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions) {
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, a[0], actions, nullptr, a.data(), e.data()) == 0 ? pid : -1;
}

// Xvfb on a free display; its number, or "" (with `pid` -1) when it did not start.
std::string StartXvfb(pid_t& pid) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    pid = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"}, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string number;
    char c;
    while (pid > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    return number;
}

void Report(const char* label, int pid, long before, double wall) {
    long after = CpuTicks(pid);
    if (before < 0 || after < 0) {
        std::printf("idle: %s: ended during the measure, skipped\n", label);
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
    WriteDataFile(dv.DataHome());
    bool dvReady = dv.WaitForText("Next reminder: ", 20000);

    // qrlwin on Xvfb.
    pid_t xvfb = -1, win = -1;
    std::string display = StartXvfb(xvfb);
    const std::string home = dv.Home() + "/desktop";
    if (!display.empty()) {
        WriteDataFile(home + "/data");
        std::vector<std::string> env = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_RUNTIME_DIR=" + home,
                                        "DISPLAY=:" + display, "LC_ALL=C.UTF-8", "NO_AT_BRIDGE=1",
                                        "QUIRLS_WINDOW_TRANSCRIPT=" + home + "/transcript"};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        win = Spawn({Program("monitors/windows/qrlwin")}, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    bool winReady = false;
    for (int i = 0; win > 0 && i < 200 && !winReady; ++i) {
        std::ifstream t(home + "/transcript");
        std::string text((std::istreambuf_iterator<char>(t)), std::istreambuf_iterator<char>());
        winReady = text.find("text: Next reminder: ") != std::string::npos;
        if (!winReady) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    const int dvPid = dvReady ? dv.ProgramPid() : -1;
    long dvBefore = dvPid > 0 ? CpuTicks(dvPid) : -1;
    long winBefore = winReady ? CpuTicks(win) : -1;
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (dvPid > 0) Report("qrldv", dvPid, dvBefore, wall);
    else std::printf("idle: qrldv: did not start, skipped\n");
    if (winReady) Report("qrlwin", win, winBefore, wall);
    else std::printf("idle: qrlwin: did not start (Xvfb %s), skipped\n", display.empty() ? "missing" : "running");

    if (win > 0) {
        ::kill(win, SIGTERM);
        ::waitpid(win, nullptr, 0);
    }
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
    return 0;
}
