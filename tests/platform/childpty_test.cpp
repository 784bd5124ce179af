// Child programs on a pseudo-terminal: what reaches the child of the user's keys, the screen
// model the capture reads, and real children run through RunChild (exit status, directory,
// window size, signals, the files they inherit, the capture key, EXIT at a shell's prompt).
#include "platform/childpty.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/childscreen.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/terminalio.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

// --- The key filter -------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    // Whether the filter may replace EXIT at all; false stands for a child that is not a shell.
    bool exitWord;
    bool atPrompt;
    // The filter remembers the line between calls, so a word split over several reads must be
    // recognised as if it came in one.
    std::vector<std::string> reads;   // one Filter call each
    std::string passed;               // everything the child gets
    int captures;
};

// EXIT goes to the child as it is typed. Only at Enter does the filter add the kill character 15h,
// which wipes the shell's line, and then exit and the Enter itself. A line edited with cursor keys
// may hold text the filter never saw, so EXIT passes unchanged there until the next Enter starts a
// fresh line.
TEST(ChildKeyFilter, TakesOutTheCaptureKeyAndTurnsEXITAtThePromptIntoExit) {
    // Literals are split after an escape when the next letter is a hex digit: written together,
    // the b after \x1d or the e after \x15 would become part of the escape.
    const std::vector<FilterCase> cases = {
        {"ordinary keys pass", true, true, {"ls -la\r"}, "ls -la\r", 0},
        {"Ctrl-] is the capture key", true, true, {"a\x1d" "b"}, "ab", 1},
        {"Print, kitty protocol", false, false, {"\x1b[57361u"}, "", 1},
        {"Print with modifiers and event type", false, false, {"\x1b[57361;1:1u"}, "", 1},
        {"Ctrl-] with the kitty protocol on", false, false, {"\x1b[93;5u"}, "", 1},
        {"Ctrl-] with modifyOtherKeys 2", false, false, {"\x1b[27;5;93~"}, "", 1},
        {"cursor keys pass", false, false, {"\x1b[A\x1bOB"}, "\x1b[A\x1bOB", 0},
        {"an unfinished Print sequence passes", false, false, {"\x1b[57361"}, "\x1b[57361", 0},
        {"two presses in one read", false, false, {"\x1d\x1d"}, "", 2},
        {"EXIT at the prompt", true, true, {"EXIT\r"}, "EXIT\x15" "exit\r", 0},
        {"EXIT typed key by key", true, true, {"E", "X", "I", "T", "\r"}, "EXIT\x15" "exit\r", 0},
        {"EXIT while a program runs", true, false, {"EXIT\r"}, "EXIT\r", 0},
        {"not a shell", false, true, {"EXIT\r"}, "EXIT\r", 0},
        {"exit itself", true, true, {"exit\r"}, "exit\r", 0},
        {"EXIT with arguments", true, true, {"EXIT 3\r"}, "EXIT 3\r", 0},
        {"EXIT after a typo rubbed out", true, true, {"EXIY\x7fT\r"}, "EXIY\x7fT\x15" "exit\r", 0},
        {"EXIT after the line was killed", true, true, {"xx\x15" "EXIT\r"}, "xx\x15" "EXIT\x15" "exit\r", 0},
        {"EXIT on a line edited with cursor keys", true, true, {"\x1b[AEXIT\r"}, "\x1b[AEXIT\r", 0},
        {"the next line is clean again", true, true, {"\x1b[A\r", "EXIT\r"}, "\x1b[A\rEXIT\x15" "exit\r", 0},
    };
    for (const FilterCase& c : cases) {
        // 7Fh is the erase character and 15h the kill character. A new filter for each case keeps
        // a half-typed line from reaching the next one.
        ChildKeyFilter filter(c.exitWord, 0x7F, 0x15);
        std::string passed;
        int captures = 0;
        for (const std::string& r : c.reads) passed += filter.Filter(r, c.atPrompt, captures);
        EXPECT_EQ(passed, c.passed) << c.name;
        EXPECT_EQ(captures, c.captures) << c.name;
    }
}

// Keys read by a program the shell ran (q to quit less, :q to quit vi) never reached the
// shell's line: EXIT typed at the prompt that comes back still returns.
TEST(ChildKeyFilter, KeysTypedToAProgramAreNotPartOfTheNextLineAtThePrompt) {
    // Here each read has its own prompt state, where FilterCase has one for all its reads.
    struct Read {
        const char* typed;
        bool atPrompt;
    };
    // If the q typed to less counted as part of the shell's line, the next line would look like
    // qEXIT and pass unchanged. In the last case the prompt is gone before the word is complete,
    // so EXIT is left as typed.
    const std::vector<std::pair<std::vector<Read>, std::string>> cases = {
        {{{"less x\r", true}, {"q", false}, {"EXIT\r", true}}, "less x\rqEXIT\x15" "exit\r"},
        {{{"vi\r", true}, {":q", false}, {"\r", false}, {"E", true}, {"XIT\r", true}}, "vi\r:q\rEXIT\x15" "exit\r"},
        {{{"EX", true}, {"IT\r", false}}, "EXIT\r"},
    };
    for (const auto& [reads, passed] : cases) {
        ChildKeyFilter filter(true, 0x7F, 0x15);
        std::string out;
        int captures = 0;
        for (const Read& r : reads) out += filter.Filter(r.typed, r.atPrompt, captures);
        EXPECT_EQ(out, passed);
    }
}

// --- The screen model -------------------------------------------------------------------------

std::string Row(const ChildScreen& model, int row) { return std::string(model.Rows(80, 25)[row].bytes()); }
// Comparing whole rows also catches stray characters to the right of the text. A string longer
// than `width` is cut, since resize works both ways.
std::string Padded(std::string s, std::size_t width = 80) {
    s.resize(width, ' ');
    return s;
}

TEST(ChildScreen, HoldsWhatTheChildDrewAsCp437) {
    ChildScreen model(80, 25);
    // The colour sequences leave no trace in the text. The e with an acute accent becomes 82h, its
    // CP437 code, and the euro sign, which CP437 lacks, becomes a question mark.
    model.Feed("plain\r\n\x1b[31mred\x1b[0m w\xc3\xa9rld \xe2\x82\xac\r\n");
    model.Feed("\x1b(0qx\x1b(B\r\n");             // DEC line drawing
    // The character fills two cells: a question mark for the first and a blank for the second, so
    // the bar stays in the third column.
    model.Feed("\xe5\xad\x97|\r\n");               // a double-width character
    // Column 70 leaves 11 cells, filled by "cut at the" and its space; the rest wraps to the next
    // row.
    model.Feed("\x1b[10;70Hcut at the edge of the screen");
    std::vector<Text> rows = model.Rows(80, 25);
    ASSERT_EQ(rows.size(), 25u);
    for (const Text& r : rows) EXPECT_EQ(r.size(), 80u);
    EXPECT_EQ(Row(model, 0), Padded("plain"));
    EXPECT_EQ(Row(model, 1), Padded("red w\x82rld ?"));
    EXPECT_EQ(Row(model, 2), Padded("\xC4\xB3"));
    EXPECT_EQ(Row(model, 3), Padded("? |"));
    EXPECT_EQ(Row(model, 9), Padded(std::string(69, ' ') + "cut at the"));
    EXPECT_EQ(Row(model, 10), Padded("edge of the screen"));
}

TEST(ChildScreen, FollowsTheAlternateScreenAndIsBlankBeyondItsSize) {
    // Smaller than the 80 x 25 that Row asks for, so the rows and columns outside the model have
    // to come back blank.
    ChildScreen model(40, 10);
    int row = -1, col = -1;
    model.Feed("main\r\nscreen");
    ASSERT_TRUE(model.NormalScreenCursor(row, col));
    // Row and column count from zero: six letters on the second line put the cursor at 1, 6.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 6);
    // Rewrites the first line, then switches to the alternate screen. While that is shown
    // NormalScreenCursor returns false; after the switch back the old text is there again, with
    // the cursor behind its 11 characters.
    model.Feed("\x1b[H\x1b[2Kmain screen\x1b[?1049h\x1b[Halternate");
    EXPECT_EQ(Row(model, 0), Padded("alternate"));
    EXPECT_FALSE(model.NormalScreenCursor(row, col));
    model.Feed("\x1b[?1049l");
    EXPECT_EQ(Row(model, 0), Padded("main screen"));
    ASSERT_TRUE(model.NormalScreenCursor(row, col));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 11);
    model.Feed("\x1b[10;1Hlast row");
    std::vector<Text> rows = model.Rows(80, 25);
    EXPECT_EQ(std::string(rows[9].bytes()), Padded("last row"));
    for (int r = 10; r < 25; ++r) EXPECT_EQ(std::string(rows[r].bytes()), Padded("")) << r;
    // Row 20, column 50 lies outside 40 x 10, so the text can land there only if the model really
    // grew.
    model.Resize(80, 25);
    model.Feed("\x1b[20;50Hgrown");
    EXPECT_EQ(Row(model, 19), Padded(std::string(49, ' ') + "grown"));
}

// --- Real children ------------------------------------------------------------------------------

class RunChildTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        // Collects what RunChild shows. The hook runs after the text is added and while the child
        // is still running, so a test can answer output as a user would.
        SetOutputSink([this](std::string_view bytes) {
            shown += bytes;
            if (onShown) onShown();
        });
        // The process id keeps test runs at the same time out of each other's directory.
        dir = fs::path(::testing::TempDir()) / ("quirls_child_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    // The sink holds `this`, so it is taken away first. -1 marks a descriptor that is not open: a
    // test that closes one itself must set it to -1, or it would be closed twice here.
    void TearDown() override {
        SetOutputSink(nullptr);
        for (int fd : input)
            if (fd >= 0) ::close(fd);
        fs::remove_all(dir);
    }
    ChildCommand Shell(const std::string& line) {
        ChildCommand c;
        c.argv = {"/bin/sh", "-c", line};
        return c;
    }
    // Keys for the child come through a pipe, written when the test says so.
    void PipeInput(ChildCommand& c) {
        ASSERT_EQ(::pipe(input), 0);
        c.inputFd = input[0];
    }
    // Needs PipeInput first, as input[1] is -1 until then. Keys may be written before the child
    // runs; they wait in the pipe, so they must be few enough to fit.
    void Type(const std::string& keys) { ASSERT_EQ(::write(input[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    std::string shown;
    std::function<void()> onShown;
    fs::path dir;
    int input[2] = {-1, -1};
};

TEST_F(RunChildTest, OutputPassesThroughAndTheExitStatusComesBack) {
    ChildResult r = RunChild(Shell("printf 'one\\ntwo\\n'; exit 3"));
    EXPECT_EQ(r.outcome, ChildOutcome::Ran);
    EXPECT_EQ(r.exitStatus, 3);
    // The child writes bare line feeds; the terminal turns each into a carriage return and line
    // feed.
    EXPECT_NE(shown.find("one\r\ntwo\r\n"), std::string::npos) << shown;
    EXPECT_FALSE(r.captured);
}

TEST_F(RunChildTest, RunsInItsDirectoryOnATerminalOfTheGivenSize) {
    ChildCommand c = Shell("pwd; stty size");
    c.directory = dir.string();
    c.cols = 100;
    c.rows = 30;
    ChildResult r = RunChild(c);
    EXPECT_EQ(r.outcome, ChildOutcome::Ran);
    // stty prints the rows before the columns.
    EXPECT_NE(shown.find(dir.string() + "\r\n30 100\r\n"), std::string::npos) << shown;
}

TEST_F(RunChildTest, WhatCannotRunIsReportedAndNothingStarts) {
    ChildCommand missingDir = Shell("echo RAN");
    missingDir.directory = (dir / "not-there").string();
    EXPECT_EQ(RunChild(missingDir).outcome, ChildOutcome::NoSuchDirectory);
    ChildCommand file = Shell("echo RAN");
    std::ofstream(dir / "a-file") << "x";
    file.directory = (dir / "a-file").string();
    EXPECT_EQ(RunChild(file).outcome, ChildOutcome::NoSuchDirectory);
    ChildCommand missingProgram;
    missingProgram.argv = {(dir / "no-such-shell").string()};
    // A program that cannot be started has an outcome of its own and is not reported as a child
    // that ran and failed.
    EXPECT_EQ(RunChild(missingProgram).outcome, ChildOutcome::CannotStart);
    EXPECT_EQ(shown.find("RAN"), std::string::npos);
}

TEST_F(RunChildTest, AChildKilledByASignalEnds) {
    // $$ is the shell's own process id, so the shell kills itself. The signal number is added to
    // 128, which gives 137.
    ChildResult r = RunChild(Shell("kill -9 $$"));
    EXPECT_EQ(r.outcome, ChildOutcome::Ran);
    EXPECT_EQ(r.exitStatus, 128 + 9);
}

TEST_F(RunChildTest, AChildLeftInTheBackgroundDoesNotHoldTheReturn) {
    // The sleep keeps the terminal open after the shell has ended, so RunChild must return when
    // the shell exits and not wait for the output to end.
    ChildResult r = RunChild(Shell("sleep 600 & echo started"));
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_NE(shown.find("started"), std::string::npos);
}

TEST_F(RunChildTest, TheChildGetsNoFileOfTheProgramAndTheLockStaysHere) {
    const std::string data = (dir / "QUIRLS.DAT").string();
    FileHandle held;
    ASSERT_EQ(CreateFile(data, held), DosOk);
    CloseFile(held);
    // Opened again in deny-all mode, so that the file is locked while the child runs.
    ASSERT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, held), DosOk);
    // A descriptor left without close-on-exec, as a library might leave one.
    int leaked = ::open(data.c_str(), O_RDONLY);
    ASSERT_GE(leaked, 0);
    // The count must be 0: neither `held` nor `leaked` may be open in the shell. flock -n tries
    // for the lock without waiting and fails as long as this process has it.
    ChildResult r = RunChild(Shell("ls -l /proc/$$/fd | grep -c QUIRLS.DAT; flock -n -x '" + data +
                                   "' true && echo UNLOCKED || echo LOCKED"));
    ::close(leaked);
    CloseFile(held);
    EXPECT_EQ(r.outcome, ChildOutcome::Ran);
    // The line end in front of LOCKED keeps UNLOCKED from matching.
    EXPECT_NE(shown.find("0\r\nLOCKED"), std::string::npos) << shown;
}

TEST_F(RunChildTest, TheCaptureKeyCopiesTheScreenAsShownAndDoesNotReachTheChild) {
    // The read keeps the child waiting, so the key arrives before the second line is printed.
    ChildCommand c = Shell("printf 'CAPTURE ME\\n'; read x; printf '[%s] after\\n' \"$x\"");
    PipeInput(c);
    // The hook runs at every piece of output and the words stay in `shown`, so without this flag
    // the keys would be typed again.
    bool typed = false;
    onShown = [&] {
        if (!typed && shown.find("CAPTURE ME") != std::string::npos) {
            typed = true;
            Type("\x1d\n");
        }
    };
    ChildResult r = RunChild(c);
    EXPECT_EQ(r.exitStatus, 0);
    ASSERT_TRUE(r.captured);
    ASSERT_EQ(r.capture.size(), 25u);
    EXPECT_EQ(std::string(r.capture[0].bytes()), Padded("CAPTURE ME"));
    for (int row = 1; row < 25; ++row) EXPECT_EQ(r.capture[row].size(), 80u);
    // The screen at the press: the line after it is not in the capture, and the child
    // read an empty line, not the key.
    EXPECT_NE(shown.find("[] after"), std::string::npos) << shown;
    for (const Text& row : r.capture) EXPECT_EQ(std::string(row.bytes()).find("after"), std::string::npos);
}

TEST_F(RunChildTest, EXITAtAnInteractiveShellsPromptEndsIt) {
    for (bool exitWord : {true, false}) {
        ChildCommand c;
        c.argv = {"/bin/sh"};
        c.exitWordAtPrompt = exitWord;
        PipeInput(c);
        // With the exit word on, the first line ends the shell with status 0 and the second is
        // never run. With it off, EXIT is just an unknown command and exit 7 ends the shell.
        Type("EXIT\rexit 7\r");
        ChildResult r = RunChild(c);
        EXPECT_EQ(r.exitStatus, exitWord ? 0 : 7) << exitWord;
        // Each pass opens a new pipe, so both ends are closed here and marked for TearDown.
        for (int& fd : input) {
            ::close(fd);
            fd = -1;
        }
    }
}

TEST_F(RunChildTest, ATerminalThatGoesAwayHangsTheChildUp) {
    ChildCommand c = Shell("sleep 30");
    PipeInput(c);
    ::close(input[1]);
    input[1] = -1;
    ChildResult r = RunChild(c);
    // The end of the input counts as the terminal going away. The child gets the hangup signal,
    // number 1, and so ends with 129 instead of sleeping out its 30 seconds.
    EXPECT_EQ(r.exitStatus, 128 + 1);
}

TEST(CommandInterpreter, IsComspecThenShellThenSh) {
    const char* savedComspec = std::getenv("COMSPEC");
    const char* savedShell = std::getenv("SHELL");
    // Copied before setenv, which may invalidate what getenv returned. The pointers later serve
    // only to tell whether a variable was set.
    std::string comspec = savedComspec ? savedComspec : "", shell = savedShell ? savedShell : "";
    ::setenv("COMSPEC", "/opt/cmd", 1);
    ::setenv("SHELL", "/bin/zsh", 1);
    // Both variables are set, so COMSPEC wins; each unsetenv then uncovers the next choice.
    EXPECT_EQ(CommandInterpreter(), "/opt/cmd");
    ::unsetenv("COMSPEC");
    EXPECT_EQ(CommandInterpreter(), "/bin/zsh");
    ::unsetenv("SHELL");
    EXPECT_EQ(CommandInterpreter(), "/bin/sh");
    // Both are unset by now, so a variable that did not exist before the test stays that way.
    if (savedComspec) ::setenv("COMSPEC", comspec.c_str(), 1);
    if (savedShell) ::setenv("SHELL", shell.c_str(), 1);
}

}  // namespace
}  // namespace quirls
