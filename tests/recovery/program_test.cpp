// qrlfix's own command line (--help, --version and wrong options are tested with every
// program's): no argument gives the usage text; "--" goes before a name that starts with "-".
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/datafile/fixture.h"
#include "tests/screenlib/screentest.h"

namespace quirls::testing {
namespace {

using screentest::ShellQuote;

std::string QrlFixPath() { return screentest::BuildPath("recovery/qrlfix"); }

TEST(QrlFixProgram, CommandLine) {
    struct Case {
        std::string arguments;
        int status;
        std::string out;   // the start of standard output
    } cases[] = {
        {"", 0, "QuirlsFix - save data from a damaged QUIRLS.DAT   25/03/92   For Quirls v2.x\n\nUsage:\n"},
        {"-- -missing.dat", 1, "QuirlsFix - save data from a damaged QUIRLS.DAT   25/03/92   For Quirls v2.x\nProcessing....\n"},
    };
    char dir[] = "/tmp/quirls-qrlfix-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
        const int status = std::system(("cd " + ShellQuote(dir) + " && " + ShellQuote(QrlFixPath()) + " " + c.arguments + " > " +
                                        ShellQuote(out) + " 2> " + ShellQuote(err)).c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::vector<std::uint8_t> bytes = ReadAll(out);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()).starts_with(c.out));
        if (c.status != 0) {
            EXPECT_FALSE(ReadAll(err).empty());
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quirls::testing
