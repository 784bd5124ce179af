// Start-up of the main program: the /R switch, the 59-byte samples rule, the copy with its
// stamp, and the data file held by another process (in a forked child and by running the
// quirls binary itself).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <filesystem>

#include "datafile/bytes.h"
#include "tests/datafile/fixture.h"
#include "tests/platform/filefaults.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/startup.h"

namespace quirls::testing {
namespace {

TEST(ReminderSwitch, CaseFreeSubstringOfAnyParameter) {
    struct { std::vector<std::string> params; bool set; } cases[] = {
        {{"/R"}, true}, {{"/r"}, true}, {{"x/Rx"}, true}, {{"a", "b/r"}, true},
        {{"-R"}, false}, {{"R"}, false}, {{}, false}, {{"/", "R"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasReminderSwitch(c.params), c.set) << (c.params.empty() ? "" : c.params.back());
}

TEST(CommandLine, ReminderSwitchesHelpAndWrongOptions) {
    struct Case {
        std::vector<std::string> params;
        bool reminderRun;
        int endWith;   // -1: the program goes on
    } cases[] = {
        {{}, false, -1},
        {{"/R"}, true, -1}, {{"-R"}, true, -1}, {{"--reminders"}, true, -1}, {{"x/rx"}, true, -1},
        {{"notes.txt"}, false, -1}, {{"-"}, false, -1},
        // After "--" words are no options: the DOS rule alone.
        {{"--", "-R"}, false, -1}, {{"--", "/R"}, true, -1}, {{"--", "--bogus"}, false, -1},
        {{"-r"}, false, 2}, {{"--reminder"}, false, 2}, {{"-x/R"}, false, 2}, {{"/R", "--bogus"}, false, 2},
        // --help and --version win wherever they stand before "--".
        {{"--bogus", "--help"}, false, 0}, {{"/R", "--version"}, false, 0}, {{"-h"}, false, 0},
        {{"--", "--help"}, false, -1},
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        StartRequest r = ReadCommandLine(c.params);
        std::string out = ::testing::internal::GetCapturedStdout();
        std::string err = ::testing::internal::GetCapturedStderr();
        std::string name = c.params.empty() ? "(none)" : c.params.front() + " " + c.params.back();
        EXPECT_EQ(r.endWith.value_or(-1), c.endWith) << name;
        if (!r.endWith) {
            EXPECT_EQ(r.reminderRun, c.reminderRun) << name;
        }
        if (c.endWith == 2) {
            EXPECT_EQ(out, "") << name;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << name << ": " << err;
            EXPECT_NE(err.find("quirls --help"), std::string::npos) << name;
        }
        if (c.endWith == 0) {
            EXPECT_EQ(err, "") << name;
        }
    }
}

TEST(ColorMode, ForcedOrDetected) {
    EXPECT_EQ(ColorModeFor(0, 1), 0);
    EXPECT_EQ(ColorModeFor(1, 0), 1);
    EXPECT_EQ(ColorModeFor(2, 0), 0);
    EXPECT_EQ(ColorModeFor(2, 1), 1);
}

class StartupTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        data_ = Path("QUIRLS.DAT");
        samples_ = Path("SAMPLES.DAT");
    }
    // A valid data file to stand for the samples, recognisable by its serial number.
    void MakeSamples(std::int32_t serial) {
        CreateDataFile(samples_);
        ASSERT_EQ(OpenDataFile(samples_), 0);
        Settings.NextSerial = serial;
        CloseDataFile();
        ASSERT_EQ(SetFileStamp(samples_, PackDateTime(DateTime{2001, 9, 8, 0, 7, 6, 4, 0})), DosOk);
    }
    std::string data_, samples_;
};

TEST_F(StartupTest, FiftyNineByteFileIsReplacedBySamplesWithTheirStamp) {
    MakeSamples(77);
    WriteAll(data_, std::vector<std::uint8_t>(59, 0x20));
    ReplaceSampleStub(data_, samples_);
    EXPECT_EQ(ReadAll(data_), ReadAll(samples_));
    std::uint32_t a = 0, b = 0;
    ASSERT_EQ(GetFileStamp(data_, a), DosOk);
    ASSERT_EQ(GetFileStamp(samples_, b), DosOk);
    EXPECT_EQ(a, b);
    ASSERT_TRUE(OpenOrCreateDataFile(data_));
    EXPECT_EQ(Settings.NextSerial, 77);
}

TEST_F(StartupTest, FiftyNineByteFileWithoutSamplesGivesANewFile) {
    WriteAll(data_, std::vector<std::uint8_t>(59, 0x20));
    ReplaceSampleStub(data_, samples_);
    EXPECT_FALSE(FileExists(data_));
    ASSERT_TRUE(OpenOrCreateDataFile(data_));
    EXPECT_EQ(Settings.NextSerial, 1);
    CloseDataFile();
    EXPECT_EQ(ReadAll(data_).size(), 1460u);
}

TEST_F(StartupTest, OtherLengthsAreLeftAlone) {
    MakeSamples(5);
    std::vector<std::uint8_t> sixty(60, 0x20);
    WriteAll(data_, sixty);
    ReplaceSampleStub(data_, samples_);
    EXPECT_EQ(ReadAll(data_), sixty);
    // ... and opening the damaged file goes through the block layer.
    EXPECT_THROW(OpenOrCreateDataFile(data_), FatalError);
}

// Only a data file that is not there is made anew: an open that fails for any other reason
// (a failing disk, memory, a loop of links) is a refusal that names it, with the file left
// exactly as it was and nothing made beside it.
TEST_F(StartupTest, AnOpenThatFailsForAnyOtherReasonLeavesTheFileAsItIs) {
    CreateDataFile(data_);
    ASSERT_EQ(OpenDataFile(data_), 0);
    Settings.NextSerial = 3000;
    CloseDataFile();
    const auto before = ReadAll(data_);
    const struct {
        int error;
        const char* text;
    } cases[] = {{EIO, "Input/output error"}, {ENOMEM, "Cannot allocate memory"}, {ELOOP, "Too many levels of symbolic links"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string out;
        bool opened = true;
        {
            FileFaults faults("QUIRLS.DAT");
            faults.FailOpens(c.error);
            ::testing::internal::CaptureStdout();
            opened = OpenOrCreateDataFile(data_);
            out = ::testing::internal::GetCapturedStdout();
        }
        EXPECT_FALSE(opened);
        EXPECT_FALSE(Data.IsOpen);
        EXPECT_EQ(out, "Error while attempting to open data file " + data_ + ": " + c.text + "\n");
        EXPECT_EQ(ReadAll(data_), before);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
    }
    ASSERT_TRUE(OpenOrCreateDataFile(data_));
    EXPECT_EQ(Settings.NextSerial, 3000);
}

// A data file of no bytes (a first start that stopped before the file was made whole) is
// no data file: a new one is made in its place, private whatever the umask.
TEST_F(StartupTest, AnEmptyDataFileCountsAsNone) {
    WriteAll(data_, {});
    const mode_t saved = umask(0);
    const bool opened = OpenOrCreateDataFile(data_);
    umask(saved);
    ASSERT_TRUE(opened);
    CloseDataFile();
    EXPECT_EQ(ReadAll(data_).size(), 1460u);
    struct stat st {};
    ASSERT_EQ(stat(data_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
}

TEST_F(StartupTest, CopyReportsAMissingSource) {
    EXPECT_EQ(CopyDataFile(Path("none"), data_), DosFileNotFound);
    EXPECT_FALSE(FileExists(data_));
}

// A copy whose write or sync fails (a full or failing disk) reports the error and leaves
// neither a data file nor its temporary behind: the start then makes a new data file
// instead of opening half of the samples.
TEST_F(StartupTest, ACopyThatFailsLeavesNoDataFileAndNoTemporary) {
    std::vector<std::uint8_t> samples(100000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint8_t>(i * 7);
    WriteAll(samples_, samples);
    const struct {
        const char* name;
        int writeError, syncError, passing;
    } cases[] = {{"first write, no room", ENOSPC, 0, 0}, {"second write, no room", ENOSPC, 0, 1},
                 {"last write, no room", ENOSPC, 0, 3}, {"a write, failing disk", EIO, 0, 2},
                 {"the sync", 0, EIO, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FileFaults faults(".new");   // the temporary
            if (c.writeError) faults.FailWrites(c.writeError, c.passing, /*tornBytes=*/100);
            if (c.syncError) faults.FailSyncs(c.syncError, c.passing);
            EXPECT_NE(CopyDataFile(samples_, data_), DosOk);
            EXPECT_GT(faults.writes + faults.syncs, 0);
        }
        EXPECT_FALSE(FileExists(data_));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 1);
    }
    ASSERT_EQ(CopyDataFile(samples_, data_), DosOk);
    EXPECT_EQ(ReadAll(data_), samples);
}

// Runs a command and returns its standard output and exit code.
std::pair<std::string, int> RunCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {"", -1};
    std::array<char, 256> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST_F(StartupTest, DataFileHeldByAnotherProcessIsAccessDenied) {
    CreateDataFile(data_);
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = OpenDataFile(data_) == 0 ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);   // hold the file until the parent is done
        _exit(0);
    }
    char ready = 0;
    ASSERT_EQ(read(toParent[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');

    EXPECT_EQ(OpenDataFile(data_), DosAccessDenied);
    EXPECT_FALSE(Data.IsOpen);
    ::testing::internal::CaptureStdout();
    bool opened = OpenOrCreateDataFile(data_);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(opened);
    EXPECT_EQ(Warnings().back(), "Access to " + data_ + " denied!");
    EXPECT_EQ(ReadAll(data_).size(), 997u) << "a refused start changes nothing";

    char done = 'x';
    ASSERT_EQ(write(toChild[1], &done, 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(OpenDataFile(data_), 0);
}

class QuirlsBinaryTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        const char* build = std::getenv("QUIRLS_BUILD_DIR");
        ASSERT_NE(build, nullptr);
        binary_ = std::string(build) + "/shell/quirls";
        ASSERT_TRUE(std::filesystem::exists(binary_));
        programDir_ = Path("xdg/quirls") + "/";
    }
    std::pair<std::string, int> RunQuirls(const std::string& args = "") {
        // A runtime directory of its own: the runs never meet the user's resident alarm.
        return RunCommand("env HOME=" + Path("home") + " XDG_DATA_HOME=" + Path("xdg") + " XDG_RUNTIME_DIR=" +
                          Path("home") + " LC_ALL=C.UTF-8 " +
                   binary_ + " " + args + " </dev/null 2>&1");
    }
    std::string binary_, programDir_;
};

TEST_F(QuirlsBinaryTest, CreatesTheDataFileEvenWithoutATerminal) {
    // The data file is opened before the terminal is looked at, and closed on every way out;
    // the refusal is no success.
    auto [out, code] = RunQuirls();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(out, "Quirls needs a terminal.\n");
    EXPECT_EQ(ReadAll(programDir_ + "QUIRLS.DAT").size(), 1460u);
    std::tie(out, code) = RunQuirls("/r");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ReadAll(programDir_ + "QUIRLS.DAT").size(), 1460u);
}

TEST_F(QuirlsBinaryTest, InstallsTheSamplesOverAFiftyNineByteFile) {
    std::filesystem::create_directories(programDir_);
    CreateDataFile(programDir_ + "SAMPLES.DAT");
    ASSERT_EQ(OpenDataFile(programDir_ + "SAMPLES.DAT"), 0);
    Settings.NextSerial = 321;
    CloseDataFile();
    WriteAll(programDir_ + "QUIRLS.DAT", std::vector<std::uint8_t>(59, 'x'));
    auto [out, code] = RunQuirls();
    EXPECT_EQ(code, 1) << "no terminal";
    ASSERT_EQ(OpenDataFile(programDir_ + "QUIRLS.DAT"), 0);
    EXPECT_EQ(Settings.NextSerial, 321);
}

TEST_F(QuirlsBinaryTest, SecondProgramIsDeniedAccess) {
    std::filesystem::create_directories(programDir_);
    CreateDataFile(programDir_ + "QUIRLS.DAT");
    ASSERT_EQ(OpenDataFile(programDir_ + "QUIRLS.DAT"), 0);   // held by this test
    auto [out, code] = RunQuirls();
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("Access to " + programDir_ + "QUIRLS.DAT denied!"), std::string::npos) << out;
    EXPECT_EQ(out.find("Thank you"), std::string::npos);
}

TEST_F(QuirlsBinaryTest, PortableCopyBesideTheExecutableIsNotTouchedByOtherHomes) {
    // With no portable copy beside the binary, the data goes to XDG_DATA_HOME, never to the
    // build tree.
    RunQuirls();
    EXPECT_FALSE(FileExists(std::filesystem::path(binary_).parent_path().string() + "/QUIRLS.DAT"));
    EXPECT_TRUE(FileExists(programDir_ + "QUIRLS.DAT"));
}

}  // namespace
}  // namespace quirls::testing
