// The installed product: `cmake --install` into a temporary prefix lays out the programs,
// the help file and samples, the manual pages, the desktop file, the alarm's user service
// and the documents; the installed quirls, run in tmux with a fresh home, finds its help
// and its samples in the prefix's share/quirls (nothing of the build tree is near it).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/product/programs.h"
#include "tests/screenlib/screentest.h"

namespace quirls::testing {
namespace {

namespace fs = std::filesystem;
using screentest::ShellQuote;
using screentest::TmuxSession;
using product::ReadText;

std::vector<std::string> BuiltPrograms() {
    std::vector<std::string> names;
    for (const auto& [name, path] : product::Programs()) names.push_back(name);
    return names;
}

class InstalledProduct : public ::testing::Test {
protected:
    // The build is installed into two prefixes at the same time, as two users of one build
    // (or two test runs) may do: each install must lay out files of its own prefix.
    static void SetUpTestSuite() {
        prefix_ = fs::temp_directory_path() / ("quirls-prefix-" + std::to_string(::getpid()));
        otherPrefix_ = prefix_.string() + "-other";
        const std::string build = ShellQuote(std::getenv("QUIRLS_BUILD_DIR"));
        std::string command;
        for (const fs::path& prefix : {prefix_, otherPrefix_}) {
            fs::remove_all(prefix);
            const std::string log = ShellQuote(prefix.string() + ".log");
            command += ShellQuote(QUIRLS_CMAKE) + " --install " + build + " --prefix " + ShellQuote(prefix.string()) +
                       " >" + log + " 2>&1 & p" + std::to_string(command.empty() ? 1 : 2) + "=$!; ";
        }
        command += "wait $p1 && wait $p2";
        int status = std::system(command.c_str());
        installed_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        for (const fs::path& prefix : {prefix_, otherPrefix_}) {
            if (!installed_) installLog_ += ReadText(prefix.string() + ".log");
            fs::remove(prefix.string() + ".log");
        }
    }
    static void TearDownTestSuite() {
        fs::remove_all(prefix_);
        fs::remove_all(otherPrefix_);
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installLog_; }

    static fs::path prefix_, otherPrefix_;
    static bool installed_;
    static std::string installLog_;
};
fs::path InstalledProduct::prefix_;
fs::path InstalledProduct::otherPrefix_;
bool InstalledProduct::installed_ = false;
std::string InstalledProduct::installLog_;

TEST_F(InstalledProduct, LaysOutEveryFileWhereTheSystemLooks) {
    std::vector<std::string> expected = {
        "share/quirls/QUIRLS.HLP",        "share/quirls/SAMPLES.DAT",         "share/applications/qrlwin.desktop",
        "lib/systemd/user/qalarm.service", "share/doc/quirls/README.md",      "share/doc/quirls/copyright",
        "share/doc/quirls/changelog.gz",  "share/applications/quirls.desktop",
        "share/icons/hicolor/scalable/apps/quirls.svg",
    };
    for (const std::string& program : BuiltPrograms()) {
        expected.push_back("bin/" + program);
        expected.push_back("share/man/man1/" + program + ".1.gz");
    }
    for (const std::string& file : expected) EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
    // One compressed page per program and nothing beside it (an uncompressed copy of a page
    // is a second page of the same name to man, and refused by Debian's checks).
    std::set<std::string> pages, expectedPages;
    for (const auto& entry : fs::directory_iterator(prefix_ / "share/man/man1")) pages.insert(entry.path().filename());
    for (const std::string& program : BuiltPrograms()) expectedPages.insert(program + ".1.gz");
    EXPECT_EQ(pages, expectedPages);
    for (const std::string& program : BuiltPrograms()) {
        auto perms = fs::status(prefix_ / "bin" / program).permissions();
        EXPECT_NE(perms & fs::perms::others_exec, fs::perms::none) << program;
    }
    // The service names the alarm where it was installed, in each of the two prefixes.
    for (const fs::path& prefix : {prefix_, otherPrefix_}) {
        const std::string service = ReadText(prefix / "lib/systemd/user/qalarm.service");
        EXPECT_NE(service.find("ExecStart=" + (prefix / "bin/qalarm").string() + " --foreground\n"), std::string::npos)
            << service;
    }
    // The samples are a data file, not the placeholder they replace.
    EXPECT_GT(fs::file_size(prefix_ / "share/quirls/SAMPLES.DAT"), 59u);
}

TEST_F(InstalledProduct, InstalledQuirlsShowsHelpAndInstallsTheSamplesOverA59ByteFile) {
    const std::string quirls = (prefix_ / "bin/quirls").string();
    screentest::SessionOptions options;
    options.passSplash = false;
    // A 59-byte data file in the fresh home's data directory stands for "give me the samples".
    TmuxSession s("sh -c 'mkdir -p \"$XDG_DATA_HOME/quirls\" && head -c 59 /dev/zero >\"$XDG_DATA_HOME/quirls/QUIRLS.DAT\" && "
                  "exec " + ShellQuote(quirls) + "'",
                  options);
    ASSERT_TRUE(s.WaitForText("Q u i r l s  1.7.05", 20000)) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu", 20000)) << s.Text();

    // F1 in the editor, then its first item: the editor's help page, from share/quirls.
    s.SendKeys("F1");
    ASSERT_TRUE(s.WaitForText("Help about this Editor")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForText("Editor keys")) << s.Text();
    EXPECT_NE(s.Text().find("Ctrl-Left/Right"), std::string::npos) << s.Text();
    EXPECT_EQ(s.Text().find("not found"), std::string::npos) << s.Text();
    s.SendKeys("Escape");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Editor keys") == std::string::npos; })) << s.Text();

    // Every quirl into the group, then its list: the samples' titles.
    s.SendKeys("C-F3");
    ASSERT_TRUE(s.WaitForText("matching quirls.")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("matching quirls.") == std::string::npos; })) << s.Text();
    s.SendKeys("F6");
    ASSERT_TRUE(s.WaitForText("Welcome to Quirls!")) << s.Text();
    EXPECT_NE(s.Text().find("Finding quirls"), std::string::npos) << s.Text();
    s.SendKeys("Escape");
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Exited() || s.Text().find("Exit Quirls") != std::string::npos; }))
        << s.Text();
    if (!s.Exited()) s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit()) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 0);
    EXPECT_GT(fs::file_size(fs::path(s.DataHome()) / "quirls/QUIRLS.DAT"), 59u);
    EXPECT_FALSE(fs::exists(prefix_ / "bin/QUIRLS.DAT")) << "the data stays in the home";
}

}  // namespace
}  // namespace quirls::testing
