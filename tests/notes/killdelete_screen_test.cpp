// quirls killed (kill -9) at random moments of "Delete all quirls in group" over 3,000 quirls,
// in tmux. Each start afterwards finds a file that passes the layout check, and Load all
// finds every quirl the file's list holds; then the next delete all is killed in turn.
// The file the last kill left is started once more the same way, and the program ends as the
// user ends it, leaving a sound file. The deleting takes a few tens of milliseconds, mostly in
// bursts of writes at its commits, too short to be hit by watching the screen: the moment is
// counted in the program's write calls instead (read from /proc), after a first delete all of
// each run has counted them all.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/notes/layoutcheck.h"
#include "tests/notes/madefile.h"
#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data file of `count` quirls of a few lines each, in expert mode.
void MakeDataFile(const std::string& path, int count) {
    testing::MakeDataFile(path, count, [](int i) {
        return std::vector<Text>{Text(("quirl number " + std::to_string(i)).c_str()), Text("a second line of words"),
                                 Text(std::string(static_cast<std::size_t>(i % 200), 'x').c_str())};
    });
}

// The write calls the process has made so far (every file and the terminal); -1 when gone.
long WriteCalls(int pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long value = 0;
    while (io >> key >> value)
        if (key == "syscw:") return value;
    return -1;
}

bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z" && state != "X";
}

// Quirls 1/N ... the group's size in the status line ("1/2999"); -1 when none is shown.
int GroupSizeShown(TmuxSession& s) {
    const std::string line = s.Line(2);
    const std::size_t slash = line.find('/');
    if (slash == std::string::npos) return -1;
    return std::atoi(line.c_str() + slash + 1);
}

class KillDuringDeleteAll : public ::testing::TestWithParam<int> {};

TEST_P(KillDuringDeleteAll, EveryStartFindsASoundFile) {
    constexpr int Quirls = 3000, Kills = 10;
    const std::string data =
        (std::filesystem::temp_directory_path() / ("quirls-kill-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam())))
            .string();
    const std::string file = data + "/quirls/QUIRLS.DAT";
    std::filesystem::create_directories(data + "/quirls");
    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int listed = 0;   // quirls in the file's list, as the layout check counted them
    double writesPerQuirl = 0;
    int partly = 0;   // kills that found the list neither whole nor empty
    int during = 0;   // kills that came before the deleting's last write
    for (int kill = -1; kill <= Kills; ++kill) {
        SCOPED_TRACE(kill < 0 ? std::string("the count")
                              : kill == Kills ? std::string("after the last kill") : "kill " + std::to_string(kill + 1));
        long killedAt = -1;
        if (listed < 100 && kill < Kills) {
            MakeDataFile(file, Quirls);
            listed = Quirls;
        }
        SessionOptions options;
        options.env.push_back({"XDG_DATA_HOME", data});
        TmuxSession s(screentest::BuildPath("shell/quirls"), options);
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
        // Load all finds every quirl of the list (in expert mode without a message).
        s.SendKeys("C-F3");
        if (listed > 0) {
            ASSERT_TRUE(s.WaitUntil([&] { return GroupSizeShown(s) == listed; }, 20000)) << s.Text();
        }
        if (kill == Kills) {
            // Exit (expert mode: no question) after the Load all; the file is closed sound.
            s.SendKeys("M-x");
            ASSERT_TRUE(s.WaitForExit(20000)) << s.Text();
            EXPECT_EQ(s.ExitStatus(), 0) << s.Text();
            const testing::LayoutReport report = testing::CheckLayout(ReadBytes(file));
            std::string problems;
            for (const std::string& p : report.problems) problems += p + "\n";
            EXPECT_EQ(problems, "");
            EXPECT_EQ(report.quirls, listed);
            break;
        }

        s.SendKeys("M-g");
        ASSERT_TRUE(s.WaitForText("Delete all quirls in group")) << s.Text();
        s.SendKeys("d");
        ASSERT_TRUE(s.WaitForText("This will physically DELETE")) << s.Text();
        const int pid = s.ProgramPid();
        ASSERT_GT(pid, 0);
        const long before = WriteCalls(pid);
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        if (kill < 0) {
            // The count: the whole delete all, until the group is gone and the writes stop.
            ASSERT_TRUE(s.WaitUntil([&] { return GroupSizeShown(s) == -1; }, 60000)) << s.Text();
            long last = -1;
            ASSERT_TRUE(s.WaitUntil([&] {
                const long now = WriteCalls(pid);
                const bool still = now == last;
                last = now;
                return still;
            }, 20000));
            writesPerQuirl = static_cast<double>(last - before) / listed;
        } else {
            // The kill comes after a number of the deleting's writes drawn at random.
            const long target =
                std::uniform_int_distribution<long>(1, std::max(1L, static_cast<long>(writesPerQuirl * listed)))(random);
            const auto from = std::chrono::steady_clock::now();
            for (long now = before; now >= 0 && now - before < target && std::chrono::steady_clock::now() - from < std::chrono::seconds(60);
                 now = WriteCalls(pid))
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            killedAt = WriteCalls(pid) - before;
            if (killedAt >= 0 && killedAt < static_cast<long>(writesPerQuirl * listed)) ++during;
        }
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(s.WaitUntil([&] { return !Running(pid); }, 20000));

        const testing::LayoutReport report = testing::CheckLayout(ReadBytes(file), /*afterCrash=*/true);
        std::string problems;
        for (const std::string& p : report.problems) problems += p + "\n";
        ASSERT_EQ(problems, "");
        EXPECT_LE(report.quirls, listed);
        if (kill < 0) {
            EXPECT_EQ(report.quirls, 0);
            std::printf("delete all of %d quirls: %.1f write calls a quirl\n", listed, writesPerQuirl);
        } else {
            if (report.quirls > 0 && report.quirls < listed) ++partly;
            std::printf("kill %d after %ld write calls: %d of %d quirls left, %d free blocks\n", kill + 1, killedAt,
                        report.quirls, listed, report.freeBlocks);
        }
        listed = report.quirls;
    }
    std::printf("kills during the deleting: %d, that found the list partly deleted: %d, of %d\n", during, partly, Kills);
    // The kills must hit the deleting itself, not the idle program after it.
    EXPECT_GT(during, 0);
    std::filesystem::remove_all(data);
}

// Five runs of ten kills each, run side by side.
INSTANTIATE_TEST_SUITE_P(Runs, KillDuringDeleteAll, ::testing::Range(0, 5));

}  // namespace
}  // namespace quirls
