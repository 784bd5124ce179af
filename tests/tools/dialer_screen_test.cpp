// quirls in tmux: the dialer set up, a number found at the cursor, and the modem strings as
// a pseudo-terminal standing in for the modem receives them, the pause included.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "modempty.h"
#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::TmuxSession;

TEST(DialerScreen, NumberAtTheCursorIsDialedAndHungUpOnConfirmation) {
    testing::ModemPty modem;
    ASSERT_TRUE(modem.Ready());
    screentest::SessionOptions options;
    options.env = {{"QUIRLS_COM1", modem.SlaveName()}};
    TmuxSession s(screentest::BuildPath("shell/quirls"), options);
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu")) << s.Text();

    s.SendKeys("M-u");
    ASSERT_TRUE(s.WaitForText("Setup Dialer...")) << s.Text();
    s.SendKeys("d");
    ASSERT_TRUE(s.WaitForText("Auto-Dialer setup")) << s.Text();
    s.SendKeys("Space");   // None -> COM1:
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Auto-Dialer setup") == std::string::npos; })) << s.Text();

    s.SendText("Call (555) 123-4567 today");
    ASSERT_TRUE(s.WaitForText("Call (555) 123-4567 today")) << s.Text();
    for (int i = 0; i < 6; ++i) s.SendKeys("Left");   // just after the last 7
    s.SendKeys("M-t");
    ASSERT_TRUE(s.WaitForText("Phone Dialer")) << s.Text();
    s.SendKeys("p");
    ASSERT_TRUE(s.WaitForText("Number to dial")) << s.Text();
    ASSERT_TRUE(s.WaitForText("(555) 123-4567      ")) << s.Text();
    s.SendKeys("C-y");
    s.SendText("5551234");
    s.SendKeys("Enter");
    s.SendKeys("Enter");

    std::string init = modem.ReadUntil("ATZ\r", 10000);
    auto initAt = std::chrono::steady_clock::now();
    EXPECT_EQ(init, "ATZ\r");
    std::string dial = modem.ReadUntil("ATDP5551234;\r", 10000);
    double pause = std::chrono::duration<double>(std::chrono::steady_clock::now() - initAt).count();
    EXPECT_EQ(dial, "ATDP5551234;\r");
    // The program waits a second between the two; half of it is proof enough on a busy machine.
    EXPECT_GE(pause, 0.5);
    ASSERT_TRUE(s.WaitForText("Pick OK to hangup modem now or when connected")) << s.Text();
    EXPECT_TRUE(s.WaitForText("Auto Dialer Dialing....")) << s.Text();
    EXPECT_EQ(modem.Read(300), "");   // nothing more until the user confirms
    s.SendKeys("Enter");
    EXPECT_EQ(modem.ReadUntil("ATZ\r", 10000), "ATZ\r");
    ASSERT_TRUE(s.WaitUntil([&] { return s.Text().find("Pick OK") == std::string::npos; })) << s.Text();
}

}  // namespace
}  // namespace quirls
