// Every program's command line, run from the build without a terminal or a display: --help
// and --version answer on standard output with exit status 0 and touch nothing (no data
// directory, no socket directory, no file in the current directory); a wrong option is one
// line on standard error that names --help, exit status 2.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/product/programs.h"

namespace {

namespace fs = std::filesystem;
using quirls::product::Programs;
using quirls::product::Quote;
using quirls::product::ReadText;

// The parameter is a program's name and the path of its binary, as Programs() lists them. Each
// test works in its own tree under root_, made new by SetUp and deleted by TearDown.
class ProgramCommandLine : public ::testing::TestWithParam<std::pair<std::string, std::string>> {
protected:
    void SetUp() override {
        // The process id and the program's name keep test processes that run at the same time out
        // of each other's trees. Tests of one program in one process share the path, so it is
        // cleared first.
        root_ = fs::temp_directory_path() / ("qcl-" + std::to_string(::getpid()) + "-" + GetParam().first);
        fs::remove_all(root_);
        for (const char* dir : {"home", "data", "run", "cwd"}) fs::create_directories(root_ / dir);
    }
    void TearDown() override { fs::remove_all(root_); }

    struct Outcome {
        int status = -1;
        std::string out, err;
    };
    // The program with a home, data and runtime directory of its own, no terminal, no
    // display and no tmux; `stdoutTo` replaces the captured standard output.
    Outcome Run(const std::string& arguments, const std::string& stdoutTo = "") {
        // The capture files lie beside the four directories and not in them, so Untouched() does
        // not see them.
        fs::path out = root_ / "out", err = root_ / "err";
        // `arguments` and `stdoutTo` go to the shell unquoted, so `arguments` may hold several
        // words; the paths pass through Quote.
        std::string command = "cd " + Quote((root_ / "cwd").string()) +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY -u TMUX HOME=" + Quote((root_ / "home").string()) +
                              " XDG_DATA_HOME=" + Quote((root_ / "data").string()) +
                              " XDG_RUNTIME_DIR=" + Quote((root_ / "run").string()) + " LC_ALL=C.UTF-8 " +
                              Quote(GetParam().second) + " " + arguments + " </dev/null >" +
                              (stdoutTo.empty() ? Quote(out.string()) : stdoutTo) + " 2>" + Quote(err.string());
        int status = std::system(command.c_str());
        Outcome o;
        // -1 means that the shell itself did not exit normally; it equals no status that a program
        // can return.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        o.out = ReadText(out);
        o.err = ReadText(err);
        fs::remove(out);
        fs::remove(err);
        return o;
    }
    bool Untouched() {
        for (const char* dir : {"home", "data", "run", "cwd"})
            if (!fs::is_empty(root_ / dir)) return false;
        return true;
    }
    fs::path root_;
};

TEST_P(ProgramCommandLine, HelpAndVersionAnswerAndTouchNothing) {
    const std::string& name = GetParam().first;
    Outcome help = Run("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    const std::string usage = "Usage: " + name;
    // rfind with position 0 can match only at the start, so this asks whether the help begins with
    // the usage text.
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    // The name must end here: for a program "abc", "Usage: abcd" passes the line above but fails
    // on the "d". The size is tested first so that the index stays in range.
    EXPECT_TRUE(help.out.size() > usage.size() && (help.out[usage.size()] == ' ' || help.out[usage.size()] == '\n'))
        << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.back(), '\n');
    EXPECT_EQ(help.err, "");
    Outcome shortHelp = Run("-h");
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);

    const std::string version = name + " (Quirls for Linux) " + QUIRLS_RELEASE + "\n";
    for (const char* option : {"--version", "-V"}) {
        Outcome o = Run(option);
        EXPECT_EQ(o.status, 0) << option;
        EXPECT_EQ(o.out, version) << option;
        EXPECT_EQ(o.err, "") << option;
    }
    // The directories are not emptied between runs, so one check at the end covers all four
    // options.
    EXPECT_TRUE(Untouched()) << "nothing made in the home, data, runtime or current directory";
}

TEST_P(ProgramCommandLine, AWrongOptionIsOneLineNamingHelp) {
    const std::string& name = GetParam().first;
    for (const char* option : {"--bogus", "-Z"}) {
        Outcome o = Run(option);
        EXPECT_EQ(o.status, 2) << option;
        EXPECT_EQ(o.out, "") << option;
        EXPECT_EQ(o.err.rfind(name + ": ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find(option), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(name + " --help"), std::string::npos) << o.err;
        // Exactly one line end: a message without its newline counts 0 and fails, just as a second
        // line does.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    EXPECT_TRUE(Untouched());
}

// On Linux each write to /dev/full fails with ENOSPC. Buffered output may meet that error only
// when it is flushed, so a program has to check its output before it reports success.
TEST_P(ProgramCommandLine, HelpThatCannotBeWrittenIsNoSuccess) {
    EXPECT_NE(Run("--help", "/dev/full").status, 0);
    EXPECT_NE(Run("--version", "/dev/full").status, 0);
}

// The program's name becomes the test's suffix; GoogleTest accepts only letters, digits and
// underscores there, and each name once.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommandLine, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.first; });

}  // namespace
