// quirls ending without its user, in tmux: the terminal's window closed (the pane killed),
// a hang-up (SIGHUP) and a stop (SIGTERM), also while the DOS shell runs. Nothing typed is lost: at the next start the
// text of the New record is there as a quirl, and a member changed but not saved holds the
// change; the data file's lock went with the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "tests/screenlib/screentest.h"

namespace quirls {
namespace {

using screentest::SessionOptions;
using screentest::TmuxSession;

std::string Quirls() { return screentest::BuildPath("shell/quirls"); }

struct EndCase {
    const char* name;
    int signal;   // 0: the pane is killed, as when the terminal's window is closed
};
const EndCase Ends[] = {{"terminal closed", 0}, {"SIGHUP", SIGHUP}, {"SIGTERM", SIGTERM}};

// Ends the program in `s` the way `end` says and waits until it has gone.
void EndWithoutUser(TmuxSession& s, const EndCase& end) {
    ASSERT_TRUE(s.EndWithoutUser(end.signal)) << end.name;
    // The shell under the pane reports how the program ended: by that signal.
    if (end.signal != 0) {
        ASSERT_TRUE(s.WaitForExit(20000)) << s.Text();
        EXPECT_EQ(s.ExitStatus(), 128 + end.signal);
    }
}

// The next start, on the same data directory.
SessionOptions SameData(TmuxSession& before) {
    SessionOptions options;
    options.env.push_back({"XDG_DATA_HOME", before.DataHome()});
    return options;
}

void LoadAll(TmuxSession& s, const std::string& found) {
    s.SendKeys("C-F3");
    ASSERT_TRUE(s.WaitForText(found)) << s.Text();
    s.SendKeys("Enter");
}

TEST(EndWithoutUser, TextInTheNewRecordComesBackAsAQuirl) {
    for (const EndCase& end : Ends) {
        SCOPED_TRACE(end.name);
        TmuxSession first(Quirls());
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(first.WaitForText("New")) << first.Text();
        first.SendText(std::string("typed before the ") + end.name);
        first.SendKeys("Enter");
        first.SendText("and its second line");
        ASSERT_TRUE(first.WaitForText("and its second line")) << first.Text();
        EndWithoutUser(first, end);

        TmuxSession next(Quirls(), SameData(first));
        ASSERT_TRUE(next.WaitForText("New")) << next.Text();
        LoadAll(next, "Found 1 matching quirl.");
        EXPECT_TRUE(next.WaitForText(std::string("typed before the ") + end.name)) << next.Text();
        EXPECT_TRUE(next.WaitForText("and its second line")) << next.Text();
    }
}

// The end comes while the DOS shell runs: the shell is hung up, and the program saves and
// ends at once instead of waiting for the user to leave the shell.
TEST(EndWithoutUser, TheShellIsHungUpAndTheTextSaved) {
    for (const EndCase& end : Ends) {
        SCOPED_TRACE(end.name);
        SessionOptions options;
        options.env = {{"SHELL", "/bin/sh"}, {"COMSPEC", ""}};
        TmuxSession first(Quirls(), options);
        ASSERT_TRUE(first.WaitForText("New")) << first.Text();
        first.SendText(std::string("typed before the shell and the ") + end.name);
        ASSERT_TRUE(first.WaitForText(end.name)) << first.Text();
        first.SendKeys("M-t");
        ASSERT_TRUE(first.WaitForText("DOS Shell")) << first.Text();
        first.SendKeys("d");
        ASSERT_TRUE(first.WaitForText("Shelling to DOS - type EXIT to return")) << first.Text();
        // The shell's prompt on the line below.
        ASSERT_TRUE(first.WaitUntil([&] { return !first.Line(2).empty(); })) << first.Text();
        EndWithoutUser(first, end);

        TmuxSession next(Quirls(), SameData(first));
        ASSERT_TRUE(next.WaitForText("New")) << next.Text();
        LoadAll(next, "Found 1 matching quirl.");
        EXPECT_TRUE(next.WaitForText(std::string("typed before the shell and the ") + end.name)) << next.Text();
    }
}

TEST(EndWithoutUser, AChangedMemberAndTheNewRecordPutAsideAreBothSaved) {
    TmuxSession first(Quirls());
    ASSERT_TRUE(first.WaitForText("New")) << first.Text();
    first.SendText("the stored quirl");
    ASSERT_TRUE(first.WaitForText("the stored quirl")) << first.Text();
    first.SendKeys("F2");
    ASSERT_TRUE(first.WaitForText("Set reminder date for quirl")) << first.Text();
    first.SendKeys("Enter");
    first.SendKeys("Enter");
    ASSERT_TRUE(first.WaitUntil([&] { return first.Text().find("the stored quirl") == std::string::npos; }))
        << first.Text();

    // Text in the New record, then the stored quirl shown (the text put aside) and changed.
    first.SendText("left in the New record");
    ASSERT_TRUE(first.WaitForText("left in the New record")) << first.Text();
    LoadAll(first, "Found 1 matching quirl.");
    ASSERT_TRUE(first.WaitForText("the stored quirl")) << first.Text();
    first.SendKeys("End");
    first.SendText(", changed");
    ASSERT_TRUE(first.WaitForText("the stored quirl, changed")) << first.Text();
    EndWithoutUser(first, Ends[1]);

    TmuxSession next(Quirls(), SameData(first));
    ASSERT_TRUE(next.WaitForText("New")) << next.Text();
    LoadAll(next, "Found 2 matching quirls.");
    next.SendKeys("F6");
    ASSERT_TRUE(next.WaitForText("<Esc> to abort")) << next.Text();
    EXPECT_TRUE(next.WaitForText("the stored quirl, changed")) << next.Text();
    EXPECT_TRUE(next.WaitForText("left in the New record")) << next.Text();
}

}  // namespace
}  // namespace quirls
