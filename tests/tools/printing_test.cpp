// Printing through a recording printer: the bytes of a quirl printout, the set-up and reset
// strings, the retry rule, the pause after a form feed, keys that cut a line or stop the
// print, and the printer check.
#include "tools/printing.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

// A printer that records what reaches it, and in `raw` the bytes of it sent as printer codes.
// `refuse(byteIndex, attempt)` gives the status of a send (0: taken); `onSend` runs after
// every send, taken or not.
class RecordingPrinter : public PrintDevice {
public:
    std::uint8_t Status(int port) override {
        ++statusReads;
        lastPort = port;
        return status;
    }
    std::uint8_t Send(int port, std::uint8_t byte, PrintAs as) override {
        lastPort = port;
        ++attempts;
        std::uint8_t result = refuse ? refuse(out.size(), attempt++) : 0;
        if (result == 0) {
            out.push_back(static_cast<char>(byte));
            if (as == PrintAs::Raw) raw.push_back(static_cast<char>(byte));
            attempt = 0;
        }
        if (onSend) onSend(out.size());
        return result == 0 ? PrinterReady : result;
    }
    void EndJob(int) override { ++jobsEnded; }
    void Pause(int ms) override { pauses.push_back({out.size(), ms}); }
    void RetryWait() override { ++retryWaits; }

    std::string out, raw;
    std::uint8_t status = PrinterReady;
    std::function<std::uint8_t(std::size_t, int)> refuse;
    std::function<void(std::size_t)> onSend;
    std::vector<std::pair<std::size_t, int>> pauses;
    int statusReads = 0, attempts = 0, attempt = 0, retryWaits = 0, jobsEnded = 0, lastPort = -1;
};

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        SetPrintDevice(&printer);
        SetEditorLink(&editor);
        Settings = SettingsRecord::Defaults();
    }
    void TearDown() override {
        SetPrintDevice(nullptr);
        SetEditorLink(nullptr);
        SetDialogIdle(nullptr);
        Settings = SettingsRecord::Defaults();
    }
    // "Print quirl" with the "Prepare printer." dialog answered by `answer`.
    void PrintQuirl(const KeyText& answer = KeyEnter) {
        QueueKey(answer);
        PrintQuirlCommand();
    }
    RecordingPrinter printer;
    MemoryEditor editor;
};

TEST_F(PrintingTest, AQuirlPrintsItsLinesBetweenTheTwoStrings) {
    editor.lines = {"line one", "", "line three"};
    PrintQuirl();
    EXPECT_EQ(printer.out, "\r\nline one\r\n\r\nline three\r\n\r\n") << "empty strings send only line ends";
    EXPECT_EQ(printer.jobsEnded, 1);

    printer.out.clear();
    Settings.PrinterSetup = Text::FromBytes("\x1B" "E\x0F");
    Settings.PrinterReset = Text::FromBytes("\x1B@");
    Settings.PrinterPort = 1;
    editor.lines = {"x"};
    PrintQuirl();
    EXPECT_EQ(printer.out, "\x1B" "E\x0F\r\nx\r\n\x1B@\r\n");
    EXPECT_EQ(printer.lastPort, 1) << "the port the settings name";
}

// The quirl's lines are text for the platform to convert (a form feed in them included: the
// platform keeps control bytes); the strings the user typed and the line ends go as they are.
TEST_F(PrintingTest, TheLinesGoAsTextAndTheStringsAndLineEndsAsTheyAre) {
    Settings.PrinterSetup = Text::FromBytes("\x1B" "E\x81");
    Settings.PrinterReset = Text::FromBytes("\x1B@\x0C");
    editor.lines = {Text::FromBytes("Line two \x81"), "page\fnext"};
    PrintQuirl();
    EXPECT_EQ(printer.out, "\x1B" "E\x81\r\nLine two \x81\r\npage\fnext\r\n\x1B@\x0C\r\n");
    EXPECT_EQ(printer.raw, "\x1B" "E\x81\r\n\r\n\r\n\x1B@\x0C\r\n");
}

TEST_F(PrintingTest, ACancelledPrintSendsNothing) {
    editor.lines = {"x"};
    PrintQuirl(KeyEsc);
    EXPECT_EQ(printer.out, "");
    EXPECT_EQ(printer.statusReads, 0);
}

TEST_F(PrintingTest, AFormFeedPausesTwoSecondsAfterIt) {
    editor.lines = {"page one\fpage two"};
    PrintQuirl();
    ASSERT_EQ(printer.pauses.size(), 1u);
    EXPECT_EQ(printer.pauses[0].second, 2000);
    EXPECT_EQ(printer.out.substr(0, printer.pauses[0].first), "\r\npage one\f") << "the pause follows the form feed";
}

TEST_F(PrintingTest, AKeyDuringALineCutsOnlyThatLine) {
    editor.lines = {"alpha", "bravo", "charlie"};
    // "\r\n" of the set-up string, "alpha\r\n", then three characters of "bravo".
    printer.onSend = [](std::size_t sent) {
        if (sent == 2 + 7 + 3) QueueKeys("x");
    };
    PrintQuirl();
    EXPECT_EQ(printer.out, "\r\nalpha\r\nbracharlie\r\n\r\n");
    EXPECT_FALSE(KeyWaiting()) << "the key that cut the line is thrown away";
}

TEST_F(PrintingTest, EscStopsTheQuirlAfterTheLineButTheResetStillGoes) {
    editor.lines = {"alpha", "bravo", "charlie"};
    Settings.PrinterReset = "RESET";
    printer.onSend = [](std::size_t sent) {
        if (sent == 2 + 7 + 2) QueueKey(KeyEsc);
    };
    PrintQuirl();
    EXPECT_EQ(printer.out, "\r\nalpha\r\nbrRESET\r\n");
}

TEST_F(PrintingTest, ARefusedByteIsSentAgainUntilItGoesThroughOrAKeyIsPressed) {
    printer.refuse = [](std::size_t index, int attempt) -> std::uint8_t {
        return index == 1 && attempt < 2 ? PrinterTimeOut : 0;
    };
    PrintLine("abc");
    EXPECT_EQ(printer.out, "abc\r\n");
    EXPECT_EQ(printer.attempts, 7);
    EXPECT_EQ(printer.retryWaits, 2);

    // A printer that never takes the byte: a key ends the tries and the line.
    printer = RecordingPrinter{};
    printer.refuse = [](std::size_t index, int attempt) -> std::uint8_t {
        if (index == 2 && attempt == 4) QueueKeys("k");
        return index == 2 ? PrinterOutOfPaper : 0;
    };
    PrintLine("abcdef");
    EXPECT_EQ(printer.out, "ab");
    EXPECT_EQ(printer.attempts, 2 + 5);
    EXPECT_TRUE(KeyWaiting()) << "the line output leaves the key to its caller";
}

TEST_F(PrintingTest, EachOfTheThreeBadBitsFailsTheCheckWithTheBox) {
    for (std::uint8_t bad : {PrinterTimeOut, PrinterIoError, PrinterOutOfPaper}) {
        printer = RecordingPrinter{};
        printer.status = static_cast<std::uint8_t>(bad | PrinterSelected);
        static std::string shown;
        shown.clear();
        SetDialogIdle([] {
            for (int row = 1; row <= ScreenRows; ++row) shown += ScreenRowUtf8(row) + "\n";
            QueueKey(KeyEnter);
        });
        QueueKeys("q");   // typed before the check: it must not dismiss the box
        EXPECT_FALSE(PrinterCheck()) << int(bad);
        EXPECT_NE(shown.find("Printer check"), std::string::npos) << int(bad);
        EXPECT_NE(shown.find("Printer error - please check printer."), std::string::npos) << int(bad);
        EXPECT_FALSE(KeyWaiting());
    }
    // Busy or acknowledging bits alone are not errors.
    printer = RecordingPrinter{};
    printer.status = 0x40 | PrinterSelected;
    EXPECT_TRUE(PrinterCheck());
    EXPECT_EQ(printer.statusReads, 1);
}

TEST_F(PrintingTest, APrinterThatNeverAnswersIsAskedUpTo255TimesAndPrintsNothing) {
    printer.status = PrinterIoError;
    SetDialogIdle([] { QueueKey(KeyEnter); });
    editor.lines = {"x"};
    PrintQuirl();
    EXPECT_EQ(printer.out, "");
    EXPECT_EQ(printer.statusReads, 3 * 255) << "set-up, text and reset each check the printer";
    EXPECT_EQ(printer.jobsEnded, 1);
}

}  // namespace
}  // namespace quirls
