// qrlwin on a virtual display (Xvfb on a display number it picks itself), driven with
// xdotool as a user would: the window appears with its lines and the next reminder; at the
// due time the box asks to run Quirls, and Yes starts the terminal command; with the data
// file held as quirls holds it, the box says quirls runs already. Esc makes the window
// inactive and Alt-F4 ends the program. Screenshots of the window are kept in the build
// tree (tests/monitors/qrlwin-*.png).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/screenlib/screentest.h"
#include "tui/datetime.h"

extern char** environ;

namespace quirls {
namespace {

using screentest::BuildPath;
using screentest::ShellQuote;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::uint32_t StampIn(int seconds) {
    time_t t = ::time(nullptr) + seconds;
    t += t % 2;
    struct tm local;
    localtime_r(&t, &local);
    return PackDateTime(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, local.tm_hour,
                                 local.tm_min, local.tm_sec, 0});
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> a, e;
    for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    for (const std::string& s : env) e.push_back(const_cast<char*>(s.c_str()));
    e.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], actions, nullptr, a.data(), e.data()) != 0) return -1;
    return pid;
}

class QrlwinDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quirls-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        std::filesystem::create_directories(home_ + "/data/quirls");
        // The display: Xvfb writes the number it took to the pipe.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.push_back(*e);
        xvfb_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, env, &actions);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ASSERT_GT(xvfb_, 0);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        // GTK's own allocations live as long as the program: not ours to report.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

        // The terminal emulator: records what it was asked to run.
        terminal_ = home_ + "/terminal";
        std::ofstream(terminal_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << ShellQuote(home_ + "/terminal-args") << "\n";
        ::chmod(terminal_.c_str(), 0755);
    }
    void TearDown() override {
        if (qrlwin_ > 0) {
            ::kill(qrlwin_, SIGTERM);
            ::waitpid(qrlwin_, nullptr, 0);
        }
        CloseFile(held_);
        if (xvfb_ > 0) {
            ::kill(xvfb_, SIGTERM);
            ::waitpid(xvfb_, nullptr, 0);
        }
        std::filesystem::remove_all(home_);
    }

    std::string DataFile() const { return home_ + "/data/quirls/QUIRLS.DAT"; }
    void WriteDataFile(bool alarmOnDue, const char* text, std::uint32_t when) {
        CreateDataFile(DataFile());
        ASSERT_EQ(OpenDataFile(DataFile()), 0);
        Settings.AlarmOnDue = alarmOnDue ? 1 : 0;
        MemoryEditor editor;
        SetEditorLink(&editor);
        CurrentQuirlSettings.Init();
        CurrentQuirlSettings.Activate = when;
        editor.SetText({Text(text)});
        SaveNewQuirl();
        SetEditorLink(nullptr);
        CloseDataFile();
    }
    void StartQrlwin() {
        std::vector<std::string> env = {
            "HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/data", "XDG_RUNTIME_DIR=" + home_,
            "PATH=" + BuildPath("shell") + ":" + std::getenv("PATH"), "LC_ALL=C.UTF-8", "DISPLAY=" + display_,
            "TERMINAL=" + terminal_, "QUIRLS_WINDOW_TRANSCRIPT=" + Transcript(), "ASAN_OPTIONS=detect_leaks=0",
            "NO_AT_BRIDGE=1"};
        qrlwin_ = Spawn({BuildPath("monitors/windows/qrlwin")}, env);
        ASSERT_GT(qrlwin_, 0);
    }
    std::string Transcript() const { return home_ + "/transcript"; }
    bool Transcribed(const std::string& line, int timeoutMs = 20000) {
        return WaitUntil([&] { return ReadFile(Transcript()).find(line + "\n") != std::string::npos; }, timeoutMs);
    }
    // The window whose title is exactly `title`, once it is there ("" when it did not come).
    std::string FindWindow(const std::string& title, int timeoutMs = 20000) {
        std::string id;
        WaitUntil([&] {
            id = Output("xdotool search --name " + ShellQuote("^" + title + "$"));
            return !id.empty();
        }, timeoutMs);
        return id.substr(0, id.find('\n'));
    }
    // Focus to a window, then keys typed as on the keyboard.
    void Keys(const std::string& window, const std::string& keys) {
        Output("xdotool windowfocus --sync " + window + " key --clearmodifiers " + keys);
    }
    // A screenshot of the window and what lies around it.
    void Screenshot(const std::string& name) {
        const std::string file = BuildPath("tests/monitors/" + name);
        std::filesystem::remove(file);
        EXPECT_EQ(std::system((ShellQuote(BuildPath("tests/monitors/xshot")) + " " + ShellQuote(file) +
                               " 0 0 520 260").c_str()), 0);
        EXPECT_EQ(ReadFile(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    }
    bool Ended(int& status) {
        if (!WaitUntil([&] { return ::waitpid(qrlwin_, &status, WNOHANG) == qrlwin_; }, 10000)) return false;
        qrlwin_ = -1;
        return true;
    }

    std::string home_, display_, terminal_;
    pid_t xvfb_ = -1, qrlwin_ = -1;
    FileHandle held_;
};

TEST_F(QrlwinDesktop, TheWindowShowsTheNextReminderAndYesAtTheDueTimeStartsQuirlsInATerminal) {
    const std::uint32_t due = StampIn(12);
    WriteDataFile(true, "Water the plants", due);
    StartQrlwin();
    const std::string window = FindWindow(" Quirls Windows Module");
    ASSERT_FALSE(window.empty()) << ReadFile(Transcript());
    for (const char* line : {"This is the Quirls Windows(TM) module.", "It does nothing except monitor for due",
                             "Quirls Events.  Press Esc to inactivate", "then Alt-F4 to close."})
        EXPECT_TRUE(Transcribed(std::string("text: ") + line)) << ReadFile(Transcript());
    ASSERT_TRUE(Transcribed("text: Next reminder: " + ToUtf8(FormatDateTime(due)))) << ReadFile(Transcript());
    Screenshot("qrlwin-window.png");

    const std::string box = FindWindow("Quirls Windows Module", 40000);
    ASSERT_FALSE(box.empty()) << ReadFile(Transcript());
    EXPECT_TRUE(Transcribed("text: Event due for " + ToUtf8(FormatDateTime(due)))) << ReadFile(Transcript());
    ASSERT_TRUE(Transcribed("box: Quirls Windows Module: Quirls event due.  Run Quirls?")) << ReadFile(Transcript());
    Screenshot("qrlwin-due.png");
    Keys(box, "Return");
    ASSERT_TRUE(Transcribed("answer: 6")) << ReadFile(Transcript());
    ASSERT_TRUE(WaitUntil([&] { return !ReadFile(home_ + "/terminal-args").empty(); }, 10000));
    EXPECT_EQ(ReadFile(home_ + "/terminal-args"), "-e\n" + BuildPath("shell/quirls") + "\n/R\n");
    EXPECT_TRUE(Transcribed("text: Next reminder: None")) << ReadFile(Transcript());

    // Esc: inactive, the lines stay; Alt-F4 closes it and the program ends.
    Keys(window, "Escape");
    EXPECT_FALSE(FindWindow("\\(Inactive  Quirls Windows Module\\)", 15000).empty()) << ReadFile(Transcript());
    Keys(window, "alt+F4");
    int status = 0;
    ASSERT_TRUE(Ended(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(QrlwinDesktop, WithTheDataFileHeldByQuirlsTheBoxSaysQuirlsRunsAlready) {
    const std::uint32_t due = StampIn(10);
    WriteDataFile(false, "Call the garage", due);
    StartQrlwin();
    ASSERT_TRUE(Transcribed("text: Next reminder: " + ToUtf8(FormatDateTime(due)))) << ReadFile(Transcript());
    // quirls holds its data file with deny-all sharing for as long as it runs.
    ASSERT_EQ(OpenFile(DataFile(), OpenMode::ReadWriteDenyAll, held_), 0);
    const std::string box = FindWindow("Quirls Windows Module", 40000);
    ASSERT_FALSE(box.empty()) << ReadFile(Transcript());
    ASSERT_TRUE(Transcribed("box: Quirls Windows Module: Quirls event due. Quirls already running."))
        << ReadFile(Transcript());
    Keys(box, "Return");
    ASSERT_TRUE(Transcribed("answer: 1")) << ReadFile(Transcript());
    EXPECT_TRUE(Transcribed("text: Next reminder: None")) << ReadFile(Transcript());
    EXPECT_FALSE(std::filesystem::exists(home_ + "/terminal-args")) << "no second quirls";
}

}  // namespace
}  // namespace quirls
