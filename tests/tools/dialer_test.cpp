// The phone dialer on the headless screen: the suggested number, the setup it needs, and
// the bytes a modem receives on a pseudo-terminal standing in for the serial port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "datafile/settings.h"
#include "idlescript.h"
#include "modempty.h"
#include "platform/headless.h"
#include "platform/report.h"
#include "tools/dialer.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

// Columns count from 1: in the first line the "(" is column 6 and the last 7 is column 19, so
// column 20 still belongs to the number. The results are at most 16 characters long; the 17 of
// "0044 20 7946 0958" lose their last digit.
TEST(SuggestedNumber, TheNumberAroundTheCursor) {
    const Text line = "Call (555) 123-4567 today";
    struct Case { Text line; int col; const char* number; } cases[] = {
        {line, 20, "(555) 123-4567"},                     // just after the last 7
        {line, 14, "(555) 123-4567"},                     // inside it
        {line, 6, "(555) 123-4567"},                      // on the "("
        {line, 3, "ll (555) 123-456"},                    // plain text: the rest, cut to 16
        {"Call me", 1, "Call me"},
        {"Dial 0044 20 7946 0958 now", 23, "0044 20 7946 095"},   // over 16: cut
        {"555-1234", 30, "555-1234"},                     // beyond the line's end
        {"", 1, ""},
        {"tel: 555,,123", 14, "555,,123"},
    };
    for (const Case& c : cases) EXPECT_EQ(SuggestedNumber(c.line, c.col), Text(c.number)) << ToUtf8(c.line) << " @" << c.col;
}

// Global, so that the warning handler, a lambda without captures, can add to it; SetUp empties it
// because it outlives each test.
std::vector<Text> Warnings;
// Rows are joined with line breaks, so a text searched for in the result must stand within one
// screen row.
std::string ScreenText() {
    std::string all;
    for (int row = 1; row <= ScreenRows; ++row) all += ScreenRowUtf8(row) + "\n";
    return all;
}

class DialerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        // Without a working pseudo-terminal SlaveName() may be empty, so this is checked before
        // the name goes into the environment.
        ASSERT_TRUE(modem.Ready());
        setenv("QUIRLS_COM1", modem.SlaveName().c_str(), 1);
        // Port 2 is given a path that does not exist, for the test of a port that fails to open.
        setenv("QUIRLS_COM2", "/nonexistent/quirls-modem", 1);
        Settings = SettingsRecord::Defaults();
        Settings.DialerPort = 1;
        Warnings.clear();
        SetWarningHandler([](const Text& t) { Warnings.push_back(t); });
    }
    void TearDown() override {
        // A step left over means the program waited fewer times than the test expected, and a key
        // left over (next line) that it read fewer keys. The key check has to come before
        // ClearInputQueue.
        EXPECT_TRUE(script.Done());
        EXPECT_FALSE(KeyWaiting());
        ClearInputQueue();
        SetWarningHandler(nullptr);
        unsetenv("QUIRLS_COM1");
        unsetenv("QUIRLS_COM2");
        Settings = SettingsRecord::Defaults();
    }
    testing::ModemPty modem;
    testing::IdleScript script;
};

// The script step runs at the first wait without input, which is the "Dialing...." message. What
// the modem has by then is read before Enter is queued, so the second init string can be told
// apart from the first.
TEST_F(DialerTest, ModemGetsInitThenDialThenInitAgainOnConfirmation) {
    std::string beforeConfirm, screen;
    QueueKeys("5551234");
    QueueKey("\r");
    QueueKey("\r");
    script.Set({[&] {
        beforeConfirm = modem.ReadUntil("ATDP", 5000);
        // ReadUntil returns as soon as "ATDP" is in, when the number may still be on its way; this
        // collects the rest.
        beforeConfirm += modem.Read(200);
        screen = ScreenText();
        QueueKey("\r");
    }});
    RunDialer("");
    EXPECT_EQ(beforeConfirm, "ATZ\rATDP5551234;\r");
    EXPECT_EQ(modem.Read(2000), "ATZ\r");
    EXPECT_NE(screen.find("Auto Dialer Dialing...."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Pick OK to hangup modem now or when connected"), std::string::npos) << screen;
}

TEST_F(DialerTest, NumberIsSentExactlyAsEnteredWithTheSetUpStrings) {
    Settings.ModemInit = "AT&F";
    Settings.ModemDial = "ATDT";
    std::string screen;
    // No keys are queued before RunDialer, so the first wait is the number dialog itself. The
    // first Enter leaves the field, the second takes OK; the next step answers the dialing
    // message.
    script.Set({[&] { screen = ScreenText(); QueueKey("\r"); QueueKey("\r"); },   // the dialog as suggested
              [&] { QueueKey("\r"); }});
    RunDialer("(555) 123-4567");
    EXPECT_NE(screen.find("Auto dialer"), std::string::npos) << screen;
    EXPECT_NE(screen.find("(555) 123-4567"), std::string::npos) << screen;
    // The pseudo-terminal holds the bytes until they are read, so the whole exchange can be
    // checked in one string after RunDialer returns.
    EXPECT_EQ(modem.Read(2000), "AT&F\rATDT(555) 123-4567;\rAT&F\r");
}

TEST_F(DialerTest, FieldTakesTwentyCharacters) {
    // End puts the cursor behind the suggestion, so the digits are added to its 16 characters:
    // 1234 fills the field to 20 and the other 16 digits are dropped.
    QueueKey(ExtendedKey(ScanEnd));
    QueueKeys("12345678901234567890");   // the suggestion's 16 and 4 more fit
    QueueKey("\r");
    QueueKey("\r");
    script.Set({[] { QueueKey("\r"); }});
    RunDialer("0044 20 7946 095");
    EXPECT_EQ(modem.Read(2000), "ATZ\rATDP0044 20 7946 0951234;\rATZ\r");
}

TEST_F(DialerTest, EscapeOrCancelSendsNothing) {
    // Esc leaves at once; two Tabs go from the field past OK to Cancel, where Enter takes it.
    for (auto keys : {std::vector<KeyText>{"\x1b"}, std::vector<KeyText>{"\t", "\t", "\r"}}) {
        for (const KeyText& k : keys) QueueKey(k);
        RunDialer("555");
        EXPECT_EQ(modem.Read(200), "");
    }
}

TEST_F(DialerTest, NoPortSetUpWarnsAndDoesNothingElse) {
    // Ports run from 1 to 4, so these are the unset value, the first one too high and the largest
    // a byte can hold.
    for (std::uint8_t port : {0, 5, 255}) {
        Settings.DialerPort = port;
        Warnings.clear();
        RunDialer("555");
        EXPECT_EQ(Warnings, std::vector<Text>{"SetUp Dialer first!"}) << int(port);
    }
    EXPECT_EQ(modem.Read(200), "");
}

TEST_F(DialerTest, ThirdAndFourthPortsAreAccepted) {
    setenv("QUIRLS_COM4", modem.SlaveName().c_str(), 1);
    Settings.DialerPort = 4;
    QueueKey("\r");
    QueueKey("\r");
    script.Set({[] { QueueKey("\r"); }});
    RunDialer("1");
    // TearDown unsets only the first two port variables, so this one is removed here or it would
    // reach later tests.
    unsetenv("QUIRLS_COM4");
    EXPECT_EQ(modem.Read(2000), "ATZ\rATDP1;\rATZ\r");
}

TEST_F(DialerTest, PortThatCannotBeOpenedIsNamedAndTheSequenceEnds) {
    Settings.DialerPort = 2;
    std::string screen;
    QueueKey("\r");
    QueueKey("\r");
    // One step is enough because the error message is the only wait after the number dialog;
    // TearDown would find a second step unused.
    script.Set({[&] { screen = ScreenText(); QueueKey("\r"); }});
    RunDialer("5551234");
    EXPECT_NE(screen.find("COM2: /nonexistent/quirls-modem could not be"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Pick OK"), std::string::npos) << screen;
    // The failure is shown in a dialog, not through the warning handler that reports a missing
    // setup.
    EXPECT_TRUE(Warnings.empty());
}

}  // namespace
}  // namespace quirls
