// The printer ports on Linux: a file, a target that cannot be opened, a command fed through
// a pipe, a command that has gone, and the text's bytes for each kind of target.
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "tests/datafile/fixture.h"
#include "tests/tools/modempty.h"
#include "tests/tools/todo_fixture.h"

namespace quirls::testing {
namespace {

namespace fs = std::filesystem;

bool Eventually(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

class PrinterPortTest : public TempDirTest {
protected:
    void TearDown() override {
        SetPrinterTarget(0, std::nullopt);
        SetPrinterTarget(1, std::nullopt);
        TempDirTest::TearDown();
    }
    void Send(int port, const std::string& bytes) {
        for (unsigned char c : bytes) ASSERT_EQ(PrinterSend(port, c), PrinterReady);
    }
};

TEST_F(PrinterPortTest, AFileTargetCollectsEveryJob) {
    const std::string out = Path("printer.out");
    SetPrinterTarget(1, out);
    EXPECT_EQ(PrinterStatus(1), PrinterReady);
    Send(1, std::string("one\r\n\x1B@\0", 8));
    ClosePrinter(1);
    Send(1, "two\r\n");
    ClosePrinter(1);
    EXPECT_EQ(ReadText(out), std::string("one\r\n\x1B@\0two\r\n", 13));
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrinterPortTest, ATargetThatCannotBeOpenedIsAnIoError) {
    SetPrinterTarget(0, Path("no/such/dir/lp"));
    EXPECT_EQ(PrinterStatus(0), PrinterIoError);
    EXPECT_EQ(PrinterSend(0, 'x'), PrinterIoError);
}

// The default /dev/lp0 on a machine without a parallel port: run as root, an open that may
// create would have made a file there and reported the job as printed.
TEST_F(PrinterPortTest, ADeviceThatIsNotThereIsAnIoErrorAndIsNotMade) {
    const std::string device = "/dev/quirls-test-lp-" + std::to_string(::getpid());
    SetPrinterTarget(0, device);
    EXPECT_EQ(PrinterStatus(0), PrinterIoError);
    EXPECT_EQ(PrinterSend(0, 'x'), PrinterIoError);
    ClosePrinter(0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(device)));
    std::error_code ignored;
    fs::remove(device, ignored);
}

TEST_F(PrinterPortTest, ACommandReadsTheJobAndSeesItsEndWhenThePrinterIsClosed) {
    const std::string out = Path("piped.out");
    SetPrinterTarget(0, "|cat > " + out);
    EXPECT_EQ(PrinterStatus(0), PrinterReady);
    Send(0, "hello\r\n");
    ClosePrinter(0);
    EXPECT_TRUE(Eventually([&] { return ReadText(out) == "hello\r\n"; })) << ReadText(out);
}

// The spooler and files are read as UTF-8; a printer device (a pseudo-terminal stands in for
// /dev/lp0) has its own PC-437 and gets the bytes. Printer codes, line ends and the control
// bytes inside the text (a form feed) arrive as they are at every target.
TEST_F(PrinterPortTest, TheTextIsUtf8ForAFileOrACommandAndCp437ForADevice) {
    ModemPty device;
    ASSERT_TRUE(device.Ready() && device.MakeRaw());
    const std::string codes = "\x1B" "E\x81\r\n";          // a set-up string with a byte above 7Fh
    const std::string text = "Line two \x81 \xB0\x7F\f";   // u umlaut, light shade, house
    const std::string asUtf8 = codes + "Line two ü ░⌂\f\r\n";
    const std::string asCp437 = codes + text + "\r\n";
    const std::string file = Path("printer.out"), piped = Path("piped.out");
    struct Case {
        std::string target, expected;
        std::function<std::string(const std::string&)> read;   // waits for the expected bytes
    };
    auto readFile = [](const std::string& path) {
        return [path](const std::string& expected) {
            Eventually([&] { return ReadText(path).size() >= expected.size(); });
            return ReadText(path);
        };
    };
    const Case cases[] = {
        {file, asUtf8, readFile(file)},
        {"|cat > " + piped, asUtf8, readFile(piped)},
        {device.SlaveName(), asCp437, [&](const std::string& expected) { return device.ReadUntil(expected, 20000); }},
    };
    for (const Case& c : cases) {
        SetPrinterTarget(0, c.target);
        Send(0, codes);
        for (unsigned char b : text) ASSERT_EQ(PrinterSendText(0, b), PrinterReady) << c.target;
        Send(0, "\r\n");
        ClosePrinter(0);
        EXPECT_EQ(c.read(c.expected), c.expected) << c.target;
    }
}

TEST_F(PrinterPortTest, ACommandThatHasExitedIsOutOfPaperAndDoesNotEndTheProgram) {
    SetPrinterTarget(0, "|exit 0");
    PrinterStatus(0);
    EXPECT_TRUE(Eventually([] { return PrinterStatus(0) == PrinterOutOfPaper; }));
    // The pipe has no reader now: the write fails instead of raising SIGPIPE.
    EXPECT_EQ(PrinterSend(0, 'x'), PrinterOutOfPaper);
    EXPECT_EQ(PrinterStatus(0), PrinterOutOfPaper);
    ClosePrinter(0);
}

TEST_F(PrinterPortTest, TheDefaultsAreTheSystemPrinterAndTheParallelDevices) {
    SetPrinterTarget(0, std::nullopt);
    SetPrinterTarget(1, std::nullopt);
    if (std::getenv("QUIRLS_LPT1") || std::getenv("QUIRLS_LPT2")) GTEST_SKIP() << "the environment names the ports";
    const std::string lpt1 = PrinterTarget(0);
    EXPECT_TRUE(lpt1 == "|lp" || lpt1 == "/dev/lp0") << lpt1;
    EXPECT_EQ(PrinterTarget(1), "/dev/lp1");
}

}  // namespace
}  // namespace quirls::testing
