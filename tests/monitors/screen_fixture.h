// What the monitors' screen and desktop tests and their benchmark share: a data file with
// quirls whose reminders are given, and a virtual display of their own.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"

extern char** environ;

namespace quirls::testing {

// QUIRLS.DAT in `dir` (made if missing) with "Alarm on due reminder" as given and one quirl
// per text with its reminder. It is written beside and then renamed into place, so a
// monitor that is watching sees it only complete.
inline bool WriteReminderFile(const std::string& dir, bool alarmOnDue,
                              std::initializer_list<std::pair<const char*, std::uint32_t>> quirls) {
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/QUIRLS.DAT";
    const std::string part = path + ".new";
    CreateDataFile(part);
    if (OpenDataFile(part) != 0) return false;
    Settings.AlarmOnDue = alarmOnDue ? 1 : 0;
    MemoryEditor editor;
    SetEditorLink(&editor);
    for (const auto& [text, when] : quirls) {
        CurrentQuirlSettings.Init();
        CurrentQuirlSettings.Activate = when;
        editor.SetText({Text(text)});
        SaveNewQuirl();
    }
    SetEditorLink(nullptr);
    CloseDataFile();
    std::filesystem::rename(part, path);
    return true;
}

// Starts a program with exactly the environment given; standard output and error are
// dropped unless `keepOutput`. The process id, -1 when it could not be started.
inline pid_t SpawnProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          bool keepOutput = false, int extraFd = -1, int extraFdAs = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, extraFdAs);
    if (!keepOutput) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a process the test started and waits for it.
inline void StopProgram(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// Xvfb on the first free display number (it picks and tells it), for as long as this lives.
// Without -noreset the server resets whenever its last client leaves and drops every
// connection it has then, one just made among them: a program starting while xdotool looks
// for its window, each look a client that comes and goes, could find no display.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const char* size = "1024x768x24") {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        pid_ = SpawnProgram({"Xvfb", "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, env,
                            false, fds[1], 3);
        ::close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() { StopProgram(pid_); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", or "" when Xvfb did not start.
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace quirls::testing
