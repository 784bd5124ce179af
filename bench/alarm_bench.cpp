// Idle benchmark of qalarm: CPU time and wake-ups of a resident alarm left alone for 30 s
// (QUIRLS_BENCH_SECONDS changes that), once with an empty queue and once holding 19 times.
//
// The alarm runs in a runtime directory of its own. CPU time comes from /proc/PID/schedstat
// (nanoseconds on the CPU), wake-ups from the context switches in /proc/PID/status: an
// alarm that sleeps in poll between its checks switches out once per wake-up. Goals: under
// 0.1% of a core, and about one wake-up a second.
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "alarm/residentalarm.h"
#include "platform/clock.h"

namespace {

std::string Program() {
    const char* build = std::getenv("QUIRLS_BUILD_DIR");
    return std::string(build ? build : QUIRLS_BUILD_DIR_DEFAULT) + "/alarm/qalarm";
}

long long CpuNs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

long long Switches(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long long total = 0;
    while (std::getline(in, line))
        if (line.find("ctxt_switches:") != std::string::npos) total += std::stoll(line.substr(line.find(':') + 1));
    return total;
}

void Measure(const char* label, int pid, int seconds) {
    long long cpu0 = CpuNs(pid), sw0 = Switches(pid);
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    long long cpu1 = CpuNs(pid), sw1 = Switches(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpu0 < 0 || cpu1 < 0) {
        std::printf("qalarm idle (%s): the alarm ended during the measure\n", label);
        return;
    }
    double cpu = (cpu1 - cpu0) / 1e9;
    std::printf("qalarm idle (%s): %.4f s CPU in %.1f s, %.4f%% of a core (goal < 0.1%%)\n", label, cpu, wall,
                100.0 * cpu / wall);
    std::printf("qalarm idle (%s): %lld wake-ups in %.1f s, %.2f a second (goal about 1)\n", label, sw1 - sw0, wall,
                (sw1 - sw0) / wall);
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    int seconds = std::getenv("QUIRLS_BENCH_SECONDS") ? std::atoi(std::getenv("QUIRLS_BENCH_SECONDS")) : 30;
    if (!fs::exists(Program())) {
        std::printf("qalarm idle: not built, skipped\n");
        return 0;
    }
    char pattern[] = "/tmp/quirls-alarm-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    std::string start = "'" + Program() + "' >/dev/null 2>&1";
    if (std::system(start.c_str()) != 0) {
        std::printf("qalarm idle: did not install, skipped\n");
        return 0;
    }
    int pid = quirls::ResidentAlarmPid(0x60);
    if (pid > 0) {
        Measure("empty queue", pid, seconds);
        quirls::QueueImage image;
        quirls::DateTime later = quirls::CurrentDateTime();
        later.year += 1;
        for (int i = 0; i < 19; ++i)
            image.QueueTimes[image.QueueCount++] = static_cast<std::int32_t>(quirls::PackDateTime(later) + 2 * i);
        quirls::SendAlarmCommand(0x60, quirls::TakeQueueCommand, &image);
        Measure("19 times queued", pid, seconds);
    }
    std::system(("'" + Program() + "' --stop >/dev/null 2>&1").c_str());
    fs::remove_all(pattern);
    return 0;
}
