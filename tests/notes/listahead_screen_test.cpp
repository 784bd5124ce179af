// quirls started on a data file of thousands of quirls reads the quirl list ahead while it
// waits for the user, in tmux: a damaged block met there is not reported while the user does
// nothing, but by the find that needs it, as without the reading ahead; on a sound file the
// first find finds what it must.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/notes/madefile.h"
#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

constexpr int Quirls = 5000;

// The program's processor time so far in nanoseconds; -1 when it has gone.
long long CpuNs(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    if (!(in >> ns)) return -1;
    return ns;
}

// Rewrites the record of the `nth` quirl from the head so that its word list position names
// no block.
void DamageWordList(const std::string& file, int nth) {
    ASSERT_EQ(OpenDataFile(file), 0);
    std::int32_t position = Data.Header.FirstQuirl;
    for (int i = 1; i < nth; ++i) position = ReadQuirlRecord(position).NextQuirl;
    QuirlRecord record = ReadQuirlRecord(position);
    record.IndexPos = record.BodyPos + 1;
    const auto bytes = record.Encode();
    WriteBlockAt(bytes.data(), position, QuirlRecord::Size, BlockTypeQuirl);
    CloseDataFile();
}

class ListAheadScreen : public ::testing::TestWithParam<bool> {};

TEST_P(ListAheadScreen, TheFirstFindAfterTheStartFindsOrReportsAsEver) {
    const bool damaged = GetParam();
    const std::string data = (std::filesystem::temp_directory_path() /
                              ("quirls-ahead-" + std::to_string(::getpid()) + (damaged ? "-damaged" : "-sound")))
                                 .string();
    const std::string file = data + "/quirls/QUIRLS.DAT";
    std::filesystem::create_directories(data + "/quirls");
    testing::MakeDataFile(file, Quirls, [](int i) {
        std::vector<Text> lines{Text(("quirl number " + std::to_string(i)).c_str()), Text("a line of common words")};
        if (i % 2000 == 0) lines.push_back(Text("zephyr quokka"));
        return lines;
    });
    if (damaged) DamageWordList(file, Quirls / 2);

    SessionOptions options;
    options.env.push_back({"XDG_DATA_HOME", data});
    TmuxSession s(screentest::BuildPath("shell/quirls"), options);
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();
    const int pid = s.ProgramPid();
    ASSERT_GT(pid, 0);
    // The program goes idle once it has read the list (or met the damage) with nothing shown.
    long long last = -1;
    EXPECT_TRUE(s.WaitUntil([&] {
        const long long now = CpuNs(pid);
        const bool still = last >= 0 && now - last < 500000;
        last = now;
        return still;
    }, 20000));
    EXPECT_FALSE(s.Exited()) << s.Text();
    EXPECT_EQ(s.Text().find("File corrupted"), std::string::npos) << s.Text();

    s.SendKeys("F3");
    ASSERT_TRUE(s.WaitForText("Find words:")) << s.Text();
    s.SendText("zephyr quokka");
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    if (damaged) {
        EXPECT_TRUE(s.WaitForText("File corrupted: BADSIG", 20000)) << s.Text();
    } else {
        // Expert mode: no message; the status line shows the group of the two found.
        EXPECT_TRUE(s.WaitUntil([&] { return s.Line(2).find("1/2") != std::string::npos; }, 20000)) << s.Text();
        EXPECT_TRUE(s.WaitForText("zephyr quokka")) << s.Text();
    }
    std::filesystem::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(File, ListAheadScreen, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Damaged" : "Sound"; });

}  // namespace
}  // namespace quirls
