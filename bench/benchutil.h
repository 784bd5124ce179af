// Helpers shared by the benchmarks: a temporary directory of their own, figures as
// min/median/max, and anchor programs (grep, sqlite3, vim) run and timed from here.
//
// An anchor is run without a shell (posix_spawnp), its standard output read back, so a
// count it prints is checked and the tool cannot cut its work short because its output is
// thrown away (GNU grep stops at the first match when it writes to /dev/null). A missing
// anchor is reported once and its measures are skipped; the benchmark goes on.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quirls::bench {

inline double SecondsSince(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// A fresh directory under the system's temporary directory, removed with everything in it
// when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& stem) {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = name.data();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Figures of repeated runs of one measure, in seconds.
struct Figures {
    std::vector<double> runs;
    void Add(double seconds) { runs.push_back(seconds); }
    bool Empty() const { return runs.empty(); }
    double Min() const { return *std::min_element(runs.begin(), runs.end()); }
    double Max() const { return *std::max_element(runs.begin(), runs.end()); }
    double Median() const {
        std::vector<double> s = runs;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    // "min/median/max" in milliseconds.
    std::string Text() const {
        if (runs.empty()) return "-";
        char b[96];
        std::snprintf(b, sizeof b, "%.2f/%.2f/%.2f ms", Min() * 1e3, Median() * 1e3, Max() * 1e3);
        return b;
    }
};

// Processor time of this process so far (user and system), in seconds.
inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Processor time of the children waited for so far, in seconds.
inline double ChildrenCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// A measure as processor time and wall time: on a loaded machine the wall clock mostly
// measures the other programs, so the processor time is the figure compared.
struct Timed {
    Figures cpu, wall;
    // Runs `work` in this process.
    template <class F>
    void Ours(F work) {
        const double c = ProcessCpuSeconds();
        const auto w = std::chrono::steady_clock::now();
        work();
        wall.Add(SecondsSince(w));
        cpu.Add(ProcessCpuSeconds() - c);
    }
    // Runs `work`, which runs a child program and waits for it.
    template <class F>
    void Child(F work) {
        const double c = ChildrenCpuSeconds();
        const auto w = std::chrono::steady_clock::now();
        work();
        wall.Add(SecondsSince(w));
        cpu.Add(ChildrenCpuSeconds() - c);
    }
};

// True when `program` is found on PATH (or is a path that exists).
inline bool HaveProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Runs `argv` with LC_ALL=C, its standard output collected into `out`; the exit status,
// or -1 when it could not be started.
inline int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
                      const std::string& stdinFile = "") {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    if (!stdinFile.empty()) posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LC_ALL=", 0) != 0) envStrings.push_back(*e);
    envStrings.push_back("LC_ALL=C");
    std::vector<char*> env;
    for (std::string& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got <= 0) break;
        if (out) out->append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One line: the measure's figures, the anchor's, and the ratio of the medians.
inline void ReportPair(const std::string& what, const Figures& ours, const std::string& anchorName,
                       const Figures& anchor, const std::string& note = "") {
    if (anchor.Empty()) {
        std::printf("%-52s %s  (%s: not run)%s%s\n", what.c_str(), ours.Text().c_str(), anchorName.c_str(),
                    note.empty() ? "" : "  ", note.c_str());
        return;
    }
    std::printf("%-52s %s  %s %s  ratio %.2f%s%s\n", what.c_str(), ours.Text().c_str(), anchorName.c_str(),
                anchor.Text().c_str(), ours.Median() / anchor.Median(), note.empty() ? "" : "  ", note.c_str());
}

// The same for processor-time measures, with the wall-clock medians in the note.
inline void ReportTimed(const std::string& what, const Timed& ours, const std::string& anchorName,
                        const Timed& anchor, const std::string& note = "") {
    char wall[128];
    if (anchor.wall.Empty())
        std::snprintf(wall, sizeof wall, "wall median %.2f ms", ours.wall.Empty() ? 0.0 : ours.wall.Median() * 1e3);
    else
        std::snprintf(wall, sizeof wall, "wall medians %.2f/%.2f ms", ours.wall.Median() * 1e3, anchor.wall.Median() * 1e3);
    ReportPair(what, ours.cpu, anchorName, anchor.cpu, note.empty() ? std::string(wall) : note + "; " + wall);
}

}  // namespace quirls::bench
