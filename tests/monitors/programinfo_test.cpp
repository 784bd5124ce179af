// The program information block: its bytes against DESQview's layout as the monitor's
// template gives it, the checksum, what does not fit, and the tmux command read from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitors/desqview/programinfo.h"

namespace quirls {
namespace {

// The block for "Quirls Reminder", 640/250, /opt/q/quirls, no drive, /home/u/data, "/R",
// written out range by range as the layout table has it.
DvProgramInfo ExpectedBlock() {
    DvProgramInfo b{};
    auto text = [&](std::size_t at, const std::string& s) {
        for (std::size_t i = 0; i < s.size(); ++i) b[at + i] = static_cast<std::uint8_t>(s[i]);
    };
    auto fill = [&](std::size_t from, std::size_t to, std::uint8_t v) {
        for (std::size_t i = from; i <= to; ++i) b[i] = v;
    };
    auto hex = [&](std::size_t at, std::vector<std::uint8_t> v) {
        for (std::size_t i = 0; i < v.size(); ++i) b[at + i] = v[i];
    };
    fill(2, 31, ' ');
    text(2, "Quirls Reminder");
    hex(32, {0x80, 0x02, 0xFA, 0x00});   // 640, 250
    fill(36, 99, ' ');
    text(36, "/opt/q/quirls");
    b[36 + 13] = 0;
    b[100] = ' ';
    fill(101, 164, ' ');
    text(101, "/home/u/data");
    fill(165, 228, ' ');
    text(165, "/R");
    b[167] = 0;
    hex(229, {0x7F, 0x01, 0x00, 0xFF, 0x19, 0x50, 0x01, 0x01, 0x05, 0x00, 0x00});
    fill(240, 302, ' ');
    b[303] = 0;
    fill(304, 366, ' ');
    hex(367, {0xC1, 0x60, 'Q', 'R'});
    hex(371, {0x2A, 0x04, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00});
    hex(384, {0x19, 0x50, 0x40, 0x01, 0x38, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x4B, 0x00, 0x00});
    unsigned sum = 0;
    for (std::size_t i = 2; i <= 368; ++i) sum += b[i];
    b[1] = static_cast<std::uint8_t>(sum);
    return b;
}

TEST(ProgramInfo, TheBlockIsTheTemplateWithTheFieldsAndTheChecksumFilledIn) {
    std::optional<DvProgramInfo> block =
        BuildDvProgramInfo("Quirls Reminder", 640, 250, "/opt/q/quirls", ' ', "/home/u/data/", "/R");
    ASSERT_TRUE(block);
    const DvProgramInfo expected = ExpectedBlock();
    for (std::size_t i = 0; i < DvProgramInfoSize; ++i) EXPECT_EQ((*block)[i], expected[i]) << "byte " << i;
    // The checksum covers bytes 2 to 368: a change there changes it, one beyond does not.
    EXPECT_EQ((*block)[1], DvProgramChecksum(*block));
    std::optional<DvProgramInfo> other =
        BuildDvProgramInfo("Quirls Reminder", 640, 250, "/opt/q/quirls", ' ', "/home/u/datb/", "/R");
    EXPECT_EQ((*other)[1], static_cast<std::uint8_t>((*block)[1] + 1));
}

TEST(ProgramInfo, TextsThatDoNotFitTheirFieldsGiveNoBlock) {
    const std::string p63(63, 'p'), d64(64, 'd'), t30(30, 't');
    EXPECT_TRUE(BuildDvProgramInfo(t30, 1, 1, p63, ' ', d64, "/R")) << "the longest that fit";
    EXPECT_TRUE(BuildDvProgramInfo("t", 1, 1, "p", ' ', d64 + "/", "/R")) << "the final slash goes first";
    EXPECT_FALSE(BuildDvProgramInfo(t30 + "t", 1, 1, "p", ' ', "d", "/R"));
    EXPECT_FALSE(BuildDvProgramInfo("t", 1, 1, p63 + "p", ' ', "d", "/R")) << "no room for the NUL";
    EXPECT_FALSE(BuildDvProgramInfo("t", 1, 1, "p", ' ', d64 + "d", "/R"));
    EXPECT_FALSE(BuildDvProgramInfo("t", 1, 1, "p", ' ', "d", std::string(64, 'r')));
}

TEST(ProgramInfo, TheTmuxCommandNamesTheWindowItsDirectoryAndTheProgramAsArguments) {
    // A path with blanks and shell characters stays one argument.
    std::optional<DvProgramInfo> block =
        BuildDvProgramInfo("Quirls Reminder", 640, 250, "/opt/my q;$(x)/quirls", ' ', "/home/u/my data", "/R");
    ASSERT_TRUE(block);
    DvProgramFields f = ReadDvProgramInfo(*block);
    EXPECT_EQ(f.Title, "Quirls Reminder");
    EXPECT_EQ(f.Program, "/opt/my q;$(x)/quirls");
    EXPECT_EQ(f.Directory, "/home/u/my data");
    EXPECT_EQ(f.Parameters, std::vector<std::string>{"/R"});

    std::vector<std::string> command = DvProgramCommand(*block);
    const std::vector<std::string> head = {"new-window", "-P", "-F", "#{window_index}", "-n", "Quirls Reminder",
                                           "-c", "/home/u/my data"};
    ASSERT_GE(command.size(), head.size() + 3);
    EXPECT_EQ(std::vector<std::string>(command.begin(), command.begin() + head.size()), head);
    const std::vector<std::string> tail = {"--", "/opt/my q;$(x)/quirls", "/R"};
    EXPECT_EQ(std::vector<std::string>(command.end() - 3, command.end()), tail);
    // Between them only the environment that decides what the program sees.
    for (std::size_t i = head.size(); i + 3 < command.size(); i += 2) {
        EXPECT_EQ(command[i], "-e");
        const std::string& v = command[i + 1];
        EXPECT_TRUE(v.starts_with("HOME=") || v.starts_with("PATH=") || v.starts_with("XDG_") ||
                    v.starts_with("LC_") || v.starts_with("LANG") || v.starts_with("TZ=") ||
                    v.starts_with("QUIRLS_") || v.starts_with("COMSPEC="))
            << v;
    }

    // A program without parameters still runs as an argument vector, not as shell text.
    std::optional<DvProgramInfo> bare = BuildDvProgramInfo("T", 1, 1, "/bin/prog", ' ', "", "");
    std::vector<std::string> c = DvProgramCommand(*bare);
    EXPECT_EQ(std::vector<std::string>(c.end() - 3, c.end()), (std::vector<std::string>{"--", "env", "/bin/prog"}));
}

}  // namespace
}  // namespace quirls
