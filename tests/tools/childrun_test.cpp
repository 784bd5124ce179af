// Running a launcher entry and the shell from the program, headless: the capture's lines in
// the clipboard, the directory, and the messages when nothing can run.
#include "tools/childrun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/maineditor.h"
#include "tests/tools/tools_fixture.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;
using testing::Warnings;

// Checks how captured screen rows become clipboard lines, how a launcher entry and the shell start
// through COMSPEC, and what the shell's banner says. The fixture's tests share the main editor
// with its clipboard, the process environment and the list of warnings, so the editor is built
// before each of them and COMSPEC is put back afterwards. The row and banner tests need none of
// that.
TEST(CaptureLines, AreCutTo78CharactersWithoutTrailingBlanks) {
    struct Case {
        std::string row, line;
    } cases[] = {
        {std::string(80, 'x'), std::string(78, 'x')},
        {"C:\\> dir" + std::string(72, ' '), "C:\\> dir"},
        {std::string(80, ' '), ""},
        // Blanks before the cut end the line too.
        {std::string(70, 'a') + std::string(8, ' ') + "zz", std::string(70, 'a')},
        {std::string(77, 'b') + " yz", std::string(77, 'b')},
        {"\xB3 box \xB3" + std::string(73, ' '), "\xB3 box \xB3"},
    };
    for (const Case& c : cases) {
        // The cut has to come before the trimming: 70 letters, 8 blanks and "zz" lose the "zz" at
        // 78, then the blanks. Trimmed first, that row would keep its blanks.
        std::vector<Text> lines = CaptureLines({Text::FromBytes(c.row)});
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::string(lines[0].bytes()), c.line) << c.row;
    }
}

class ChildRunTest : public testing::ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        keyLine = OpenArea(25, 1, 80, 1);
        // The editor gets a bare pointer; keyLine keeps ownership, so TearDown disposes of the
        // editor before it resets the area.
        CreateMainEditor(keyLine.get());
        // A std::string can't be built from null, so an unset variable is held as empty, which
        // TearDown turns back into unset.
        savedComspec = std::getenv("COMSPEC") ? std::getenv("COMSPEC") : "";
    }
    void TearDown() override {
        DisposeMainEditor();
        keyLine.reset();
        if (savedComspec.empty()) ::unsetenv("COMSPEC");
        else ::setenv("COMSPEC", savedComspec.c_str(), 1);
        ToolsTest::TearDown();
    }
    std::vector<std::string> Clipboard() {
        std::vector<std::string> lines;
        TextBuffer& clip = *TheMainEditor->clipboard;
        for (int l = 1; l <= clip.LineCount(); ++l) lines.emplace_back(clip.LineChars(l));
        return lines;
    }
    std::vector<std::string> Screen() {
        std::vector<std::string> rows;
        for (int r = 1; r <= ScreenRows; ++r) rows.push_back(ScreenRowUtf8(r));
        return rows;
    }

    std::unique_ptr<ScreenArea> keyLine;
    std::string savedComspec;
};

TEST_F(ChildRunTest, ACaptureReplacesTheClipboardWithItsTwentyFiveLines) {
    TheMainEditor->clipboard->AppendLine("old clipboard line");
    std::vector<Text> rows(25, Text(80, ' '));
    rows[0] = PadRight("first row", 80);
    rows[24] = Text(80, '=');
    PutCaptureInClipboard(rows);
    // The 23 blank rows in between stay as empty lines, keeping the count at 25.
    std::vector<std::string> expected(25, "");
    expected[0] = "first row";
    expected[24] = std::string(78, '=');
    EXPECT_EQ(Clipboard(), expected);
}

TEST_F(ChildRunTest, AnEntryRunsInItsDirectory) {
    const std::string dir = Path("work");
    fs::create_directories(dir);
    ::setenv("COMSPEC", "/bin/sh", 1);
    // The relative here.txt is found under dir only if the command really ran there.
    RunProgramEntry({"Where", "pwd > here.txt", Text::FromBytes(dir + "/"), "WH"});
    std::ifstream in(dir + "/here.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, dir);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ChildRunTest, WhatCannotRunGivesItsWarningAndTheScreenBack) {
    PutCellText(1, 1, "the main screen", 0x1F);
    std::vector<std::string> before = Screen();
    ::setenv("COMSPEC", "/bin/sh", 1);
    RunProgramEntry({"Nowhere", "touch ran.txt", Text::FromBytes(Path("not-there")), "NW"});
    EXPECT_EQ(Warnings(), std::vector<std::string>{"No such directory"});
    // Had the command run despite the missing directory, the file would be in the test's own
    // directory.
    EXPECT_FALSE(fs::exists("ran.txt"));
    EXPECT_EQ(Screen(), before);

    // The first warning would otherwise still be in the list compared below.
    Warnings().clear();
    ::setenv("COMSPEC", Path("no-such-shell").c_str(), 1);
    RunDosShell();
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Unable to Shell"});
    EXPECT_EQ(Screen(), before);
}

TEST(ShellBanner, KeepsTheShellsWordsAndNamesTheCaptureKey) {
    std::string banner(ShellBanner().bytes());
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(banner.rfind("Shelling to DOS - type EXIT to return", 0), 0u);
    EXPECT_NE(banner.find("Ctrl-]"), std::string::npos);
    EXPECT_LE(banner.size(), 80u);
}

}  // namespace
}  // namespace quirls
