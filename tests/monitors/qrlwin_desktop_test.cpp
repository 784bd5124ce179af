// qrlwin on a virtual display (Xvfb on a display number it picks itself), driven with
// xdotool as a user would: the window appears with its lines and the next reminder; at the
// due time the box asks to run Quirls, and Yes starts the terminal command; with the data
// file held as quirls holds it, the box says quirls runs already. Esc makes the window
// inactive and Alt-F4 ends the program. Screenshots of the window are kept in the build
// tree (tests/monitors/qrlwin-*.png).
//
// The monitor starts before its data file is there and reads it once it appears, as it does
// for any change: so the reminder's time is counted from when the window is up, and a slow
// start (a loaded machine, a sanitizer build) cannot put the reminder in the past.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/files.h"
#include "tests/monitors/screen_fixture.h"
#include "tests/screenlib/screentest.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

using screentest::BuildPath;
using screentest::LocalStampIn;
using screentest::ReadFileBytes;
using screentest::ShellQuote;
using testing::StopProgram;
using testing::SpawnProgram;
using testing::VirtualDisplay;
using testing::WriteReminderFile;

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

class QrlwinDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quirls-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home_ = pattern;
        ASSERT_FALSE(display_.Name().empty()) << "Xvfb gave no display";
        setenv("DISPLAY", display_.Name().c_str(), 1);
        // GTK's own allocations live as long as the program: not ours to report.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

        // The terminal emulator: records what it was asked to run.
        terminal_ = home_ + "/terminal";
        std::ofstream(terminal_) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > " << ShellQuote(home_ + "/terminal-args") << "\n";
        ::chmod(terminal_.c_str(), 0755);
    }
    void TearDown() override {
        StopProgram(qrlwin_);
        CloseFile(held_);
        std::filesystem::remove_all(home_);
    }

    std::string DataFile() const { return home_ + "/data/quirls/QUIRLS.DAT"; }
    void WriteDataFile(bool alarmOnDue, const char* text, std::uint32_t when) {
        ASSERT_TRUE(WriteReminderFile(home_ + "/data/quirls", alarmOnDue, {{text, when}}));
    }
    void StartQrlwin() {
        std::vector<std::string> env = {
            "HOME=" + home_, "XDG_DATA_HOME=" + home_ + "/data", "XDG_RUNTIME_DIR=" + home_,
            "PATH=" + BuildPath("shell") + ":" + std::getenv("PATH"), "LC_ALL=C.UTF-8", "DISPLAY=" + display_.Name(),
            "TERMINAL=" + terminal_, "QUIRLS_WINDOW_TRANSCRIPT=" + Transcript(), "ASAN_OPTIONS=detect_leaks=0",
            "NO_AT_BRIDGE=1"};
        qrlwin_ = SpawnProgram({BuildPath("monitors/windows/qrlwin")}, env);
        ASSERT_GT(qrlwin_, 0);
    }
    // qrlwin up with its window and introduction; then the data file with one quirl whose
    // reminder is `seconds` ahead, which the monitor reads at its next look. The due time.
    std::uint32_t StartWithReminderIn(int seconds, bool alarmOnDue, const char* text) {
        StartQrlwin();
        window_ = FindWindow(" Quirls Windows Module", 60000);
        EXPECT_FALSE(window_.empty()) << ReadFileBytes(Transcript());
        for (const char* line : {"This is the Quirls Windows(TM) module.", "It does nothing except monitor for due",
                                 "Quirls Events.  Press Esc to inactivate", "then Alt-F4 to close."})
            EXPECT_TRUE(Transcribed(std::string("text: ") + line)) << ReadFileBytes(Transcript());
        const std::uint32_t due = LocalStampIn(seconds);
        WriteDataFile(alarmOnDue, text, due);
        return due;
    }
    std::string Transcript() const { return home_ + "/transcript"; }
    bool Transcribed(const std::string& line, int timeoutMs = 20000) {
        return WaitUntil([&] { return ReadFileBytes(Transcript()).find(line + "\n") != std::string::npos; }, timeoutMs);
    }
    // The window whose title is exactly `title`, once it is on the screen ("" when it did
    // not come). A window exists a moment before it is mapped, and one not mapped yet
    // cannot take the focus: keys sent to it then would be lost.
    std::string FindWindow(const std::string& title, int timeoutMs = 20000) {
        std::string id;
        WaitUntil([&] {
            id = Output("xdotool search --onlyvisible --name " + ShellQuote("^" + title + "$"));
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
        EXPECT_EQ(ReadFileBytes(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << file;
    }
    bool Ended(int& status) {
        if (!WaitUntil([&] { return ::waitpid(qrlwin_, &status, WNOHANG) == qrlwin_; }, 10000)) return false;
        qrlwin_ = -1;
        return true;
    }

    VirtualDisplay display_;
    std::string home_, terminal_, window_;
    pid_t qrlwin_ = -1;
    FileHandle held_;
};

TEST_F(QrlwinDesktop, TheWindowShowsTheNextReminderAndYesAtTheDueTimeStartsQuirlsInATerminal) {
    const std::uint32_t due = StartWithReminderIn(15, true, "Water the plants");
    const std::string window = window_;
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(Transcribed("text: Next reminder: " + ToUtf8(FormatDateTime(due)))) << ReadFileBytes(Transcript());
    Screenshot("qrlwin-window.png");

    const std::string box = FindWindow("Quirls Windows Module", 40000);
    ASSERT_FALSE(box.empty()) << ReadFileBytes(Transcript());
    EXPECT_TRUE(Transcribed("text: Event due for " + ToUtf8(FormatDateTime(due)))) << ReadFileBytes(Transcript());
    ASSERT_TRUE(Transcribed("box: Quirls Windows Module: Quirls event due.  Run Quirls?")) << ReadFileBytes(Transcript());
    Screenshot("qrlwin-due.png");
    Keys(box, "Return");
    ASSERT_TRUE(Transcribed("answer: 6")) << ReadFileBytes(Transcript());
    ASSERT_TRUE(WaitUntil([&] { return !ReadFileBytes(home_ + "/terminal-args").empty(); }, 10000));
    EXPECT_EQ(ReadFileBytes(home_ + "/terminal-args"), "-e\n" + BuildPath("shell/quirls") + "\n/R\n");
    EXPECT_TRUE(Transcribed("text: Next reminder: None")) << ReadFileBytes(Transcript());

    // Esc: inactive, the lines stay; Alt-F4 closes it and the program ends.
    Keys(window, "Escape");
    EXPECT_FALSE(FindWindow("\\(Inactive  Quirls Windows Module\\)", 15000).empty()) << ReadFileBytes(Transcript());
    Keys(window, "alt+F4");
    int status = 0;
    ASSERT_TRUE(Ended(status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(QrlwinDesktop, WithTheDataFileHeldByQuirlsTheBoxSaysQuirlsRunsAlready) {
    const std::uint32_t due = StartWithReminderIn(14, false, "Call the garage");
    ASSERT_FALSE(window_.empty());
    ASSERT_TRUE(Transcribed("text: Next reminder: " + ToUtf8(FormatDateTime(due)))) << ReadFileBytes(Transcript());
    // quirls holds its data file with deny-all sharing for as long as it runs. The monitor
    // opens the file now and then for a moment, so the hold is taken between its looks.
    ASSERT_TRUE(WaitUntil([&] { return OpenFile(DataFile(), OpenMode::ReadWriteDenyAll, held_) == 0; }, 10000));
    const std::string box = FindWindow("Quirls Windows Module", 40000);
    ASSERT_FALSE(box.empty()) << ReadFileBytes(Transcript());
    ASSERT_TRUE(Transcribed("box: Quirls Windows Module: Quirls event due. Quirls already running."))
        << ReadFileBytes(Transcript());
    Keys(box, "Return");
    ASSERT_TRUE(Transcribed("answer: 1")) << ReadFileBytes(Transcript());
    EXPECT_TRUE(Transcribed("text: Next reminder: None")) << ReadFileBytes(Transcript());
    EXPECT_FALSE(std::filesystem::exists(home_ + "/terminal-args")) << "no second quirls";
}

}  // namespace
}  // namespace quirls
