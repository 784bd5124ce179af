// quirls killed (kill -9) at random moments of "Delete all quirls in group" over 3,000 quirls,
// in tmux. Each start afterwards finds a file that passes the layout check, and Load all
// finds every quirl the file's list holds; then the next delete all is killed in turn.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "tests/notes/layoutcheck.h"
#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A data file of `count` quirls of a few lines each, in expert mode (no question for each
// delete), made with the storage code itself.
void MakeDataFile(const std::string& path, int count) {
    std::filesystem::remove(path);
    CreateDataFile(path);
    ASSERT_EQ(OpenDataFile(path), 0);
    Settings.ExpertMode = 1;
    MemoryEditor editor;
    SetEditorLink(&editor);
    for (int i = 1; i <= count; ++i) {
        editor.lines = {Text(("quirl number " + std::to_string(i)).c_str()), Text("a second line of words"),
                        Text(std::string(static_cast<std::size_t>(i % 200), 'x').c_str())};
        editor.SetChanged(true);
        CurrentQuirlSettings.Init();
        SaveNewQuirl();
        if (i % 256 == 0) FlushDataFile();
    }
    CloseDataFile();
    SetEditorLink(nullptr);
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
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill + 1));
        if (listed < 100) {
            MakeDataFile(file, Quirls);
            listed = Quirls;
        }
        SessionOptions options;
        options.env.push_back({"XDG_DATA_HOME", data});
        TmuxSession s(screentest::BuildPath("shell/quirls"), options);
        ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
        // Load all finds every quirl of the list (in expert mode without a message).
        s.SendKeys("C-F3");
        ASSERT_TRUE(s.WaitUntil([&] { return GroupSizeShown(s) == listed; }, 20000)) << s.Text();

        s.SendKeys("M-g");
        ASSERT_TRUE(s.WaitForText("Delete all quirls in group")) << s.Text();
        s.SendKeys("d");
        ASSERT_TRUE(s.WaitForText("This will physically DELETE")) << s.Text();
        s.SendKeys("Enter");
        s.SendKeys("Enter");
        // The kill comes at a random moment of the deleting: once the group shown has shrunk
        // to a size drawn at random (or, now and then, once it has gone: no size shown).
        const int target = std::uniform_int_distribution<int>(1, listed - 1)(random);
        ASSERT_TRUE(s.WaitUntil([&] { return GroupSizeShown(s) <= target; }, 60000)) << s.Text();
        const int pid = s.ProgramPid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        ASSERT_TRUE(s.WaitUntil([&] { return !Running(pid); }, 20000));

        const testing::LayoutReport report = testing::CheckLayout(ReadBytes(file), /*afterCrash=*/true);
        std::string problems;
        for (const std::string& p : report.problems) problems += p + "\n";
        ASSERT_EQ(problems, "");
        EXPECT_LE(report.quirls, listed);
        listed = report.quirls;
        std::printf("kill %d: %d quirls left, %d free blocks\n", kill + 1, listed, report.freeBlocks);
    }
    std::filesystem::remove_all(data);
}

// Five runs of ten kills each, run side by side.
INSTANTIATE_TEST_SUITE_P(Runs, KillDuringDeleteAll, ::testing::Range(0, 5));

}  // namespace
}  // namespace quirls
