// The launcher menu and its steps, headless: what the menu shows, choosing a program by its
// keys, adding, deleting and changing through the dialogs, and when the list is written.
#include "tools/launcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/tools_fixture.h"
#include "tui/dialog.h"
#include "tui/menu.h"

namespace quirls {
namespace {

// The fields are name, program, directory and keys, in that order.
const ProgramEntry ListFiles{"List files", "ls -la; read x", "/tmp", "LF"};
const ProgramEntry Editor{"Editor", "vi notes.txt", "", "ED"};

// While a menu waits with nothing to read, the test looks at the screen and then types.
std::vector<std::vector<std::string>> snapshots;
// One step for each wait, taken from the front. When none is left OnMenuIdle sends Esc, so a menu
// that got no usable key still closes and the test ends.
std::vector<std::function<void()>> whenIdle;

void OnMenuIdle() {
    std::vector<std::string> rows;
    for (int r = 1; r <= ScreenRows; ++r) rows.push_back(ScreenRowUtf8(r));
    // The picture is taken before the step types anything, so snapshots[0] is the first menu that
    // found no key waiting, not necessarily the first one opened.
    snapshots.push_back(rows);
    if (whenIdle.empty()) {
        QueueKey(KeyEsc);
        return;
    }
    // The step is copied out and removed before it runs, so it may change whenIdle or lead to
    // another wait without destroying itself or running twice.
    std::function<void()> next = whenIdle.front();
    whenIdle.erase(whenIdle.begin());
    next();
}

// The frame characters take several bytes in UTF-8, so the std::string constructor that repeats
// one char cannot draw them.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class LauncherTest : public testing::ToolsTest {
protected:
    void SetUp() override {
        ToolsTest::SetUp();
        // The snapshots and steps are globals and would otherwise carry over from the test before.
        snapshots.clear();
        whenIdle.clear();
        SetMenuIdle(&OnMenuIdle);
        // The chosen program is only recorded, so no test here starts a real process.
        launcher.runProgram = [this](const ProgramEntry& e) { ran.push_back(e); };
    }
    void TearDown() override {
        SetMenuIdle(nullptr);
        ToolsTest::TearDown();
    }
    // Writes the starting list and remembers its position and the file size, the state that
    // Unwritten() compares with. A test that calls Unwritten() has to call this first.
    void Store(std::vector<ProgramEntry> entries) {
        LauncherList list;
        list.Entries = std::move(entries);
        WriteLauncherList(list);
        stored = Data.Header.LauncherPos;
        size = DataFileSize();
    }
    // Read back from the data file, so it shows what was stored and not what the launcher holds in
    // memory.
    std::vector<ProgramEntry> Entries() { return LoadLauncherList().Entries; }
    // A rewrite goes to another block, which moves LauncherPos. Two rewrites can bring it back to
    // the old block, so the file size is compared as well.
    bool Unwritten() { return Data.Header.LauncherPos == stored && DataFileSize() == size; }
    std::vector<std::string> Screen() {
        std::vector<std::string> rows;
        for (int r = 1; r <= ScreenRows; ++r) rows.push_back(ScreenRowUtf8(r));
        return rows;
    }

    Launcher launcher;
    std::vector<ProgramEntry> ran;
    std::int32_t stored = 0, size = 0;
};

// A menu line as drawn at `col` (the frame's column): the frame, a blank, the text.
std::string MenuRow(int col, const std::string& text) { return std::string(col - 1, ' ') + "│ " + text + " │"; }

TEST_F(LauncherTest, AnEmptyListShowsOnlyTheAddLine) {
    // Store() is not called here, so the size to compare with is taken now.
    size = DataFileSize();
    std::vector<std::string> before = Screen();
    launcher.Run();
    // One wait only: the menu found no key, OnMenuIdle sent Esc, and Run returned without opening
    // anything else.
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<std::string>& shown = snapshots[0];
    // The vector counts from 0, so shown[1] is screen row 2. The 37 dashes span the 35 characters
    // of a menu line and the blank on each side of it.
    EXPECT_EQ(shown[1], std::string(19, ' ') + "┌" + Repeat("─", 37) + "┐");
    EXPECT_EQ(shown[2], MenuRow(20, "►Add program                    AP "));
    EXPECT_EQ(shown[3], std::string(19, ' ') + "└" + Repeat("─", 37) + "┘");
    EXPECT_EQ(shown[24], " Select program to run ║ AP/DP/CP = add/delete/change program ║ <Esc> to end");
    // Esc: nothing run, nothing written, the screen as it was.
    EXPECT_TRUE(ran.empty());
    // Position 0 means that the file has no launcher list; leaving the menu must not create one.
    EXPECT_EQ(Data.Header.LauncherPos, 0);
    EXPECT_EQ(DataFileSize(), size);
    EXPECT_EQ(Screen(), before);
}

TEST_F(LauncherTest, ProgramsComeFirstWithTheirKeysThenTheThreeCommandLines) {
    Store({ListFiles, Editor});
    launcher.Run();
    ASSERT_EQ(snapshots.size(), 1u);
    const std::vector<std::string>& shown = snapshots[0];
    // The name is padded to 32 columns, then come the two keys and a blank, 35 in all: "List
    // files" is followed by 22 blanks.
    EXPECT_EQ(shown[2], MenuRow(20, "List files                      LF "));
    EXPECT_EQ(shown[3], MenuRow(20, "Editor                          ED "));
    EXPECT_EQ(shown[4], MenuRow(20, "►Add program                    AP "));
    EXPECT_EQ(shown[5], MenuRow(20, "►Delete program                 DP "));
    EXPECT_EQ(shown[6], MenuRow(20, "►Change program                 CP "));
    EXPECT_TRUE(Unwritten());
}

TEST_F(LauncherTest, AProgramRunsByItsTwoKeysOrEnterAndTheListIsNotWritten) {
    struct Case {
        const char* name;
        std::vector<KeyText> keys;
        std::optional<ProgramEntry> runs;
    } cases[] = {
        {"its keys", {"L", "F"}, ListFiles},
        {"the other's keys", {"E", "D"}, Editor},
        {"keys typed in small letters", {"e", "d"}, Editor},
        {"Enter on the first line", {KeyEnter}, ListFiles},
        {"Down and Enter", {KeyDown, KeyEnter}, Editor},
        {"Esc", {KeyEsc}, std::nullopt},
    };
    // Stored once for all cases: since none of them may write, the remembered position and size
    // stay valid through the loop.
    Store({ListFiles, Editor});
    for (const Case& c : cases) {
        ran.clear();
        ClearInputQueue();
        for (const KeyText& k : c.keys) QueueKey(k);
        launcher.Run();
        if (c.runs) {
            // Stops the test when nothing ran, since ran[0] would then not exist.
            ASSERT_EQ(ran.size(), 1u) << c.name;
            EXPECT_EQ(ran[0], *c.runs) << c.name;
        } else {
            EXPECT_TRUE(ran.empty()) << c.name;
        }
        EXPECT_TRUE(Unwritten()) << c.name;
    }
}

TEST_F(LauncherTest, AddGoesThroughTheChangeDialogAndIsWritten) {
    QueueKeys("AP");
    // The dialog's fields come in the order keys, name, program, directory, with Tab going to the
    // next.
    QueueKeys("lf");
    QueueKey(KeyTab);
    QueueKeys("List files");
    QueueKey(KeyTab);
    QueueKeys("ls -la; read x");
    QueueKey(KeyTab);
    QueueKeys("/tmp/x/");
    QueueKey(KeyEnter);   // on to the OK/Cancel bar
    QueueKey(KeyEnter);   // OK
    launcher.Run();
    // The entry is tidied on its way to the file: "lf" became "LF" and "/tmp/x/" lost its last
    // slash.
    EXPECT_EQ(Entries(), (std::vector<ProgramEntry>{{"List files", "ls -la; read x", "/tmp/x", "LF"}}));
    EXPECT_TRUE(ran.empty());
}

TEST_F(LauncherTest, AnEntryWithoutNameProgramOrKeysIsNotAdded) {
    struct Case {
        const char* name;
        ProgramEntry typed;
        bool ok;
        bool added;
    } cases[] = {
        {"no keys", {"List files", "ls", "", ""}, true, false},
        {"no name", {"", "ls", "", "LF"}, true, false},
        {"no program", {"List files", "", "", "LF"}, true, false},
        {"cancelled", {"List files", "ls", "", "LF"}, false, false},
        {"complete", {"List files", "ls", "", "LF"}, true, true},
    };
    for (const Case& c : cases) {
        // Takes the place of the dialog: it fills in the case's entry and returns whether OK was
        // chosen. The incomplete entries are confirmed with OK, so it is the launcher that has to
        // turn them down.
        launcher.askChange = [&c](ProgramEntry& e) {
            EXPECT_EQ(e, ProgramEntry{});   // a new entry starts empty
            e = c.typed;
            return c.ok;
        };
        QueueKeys("AP");
        launcher.Run();
        // The position stays 0 until the first write and does not go back to 0 afterwards, so the
        // one case that adds must be the last.
        EXPECT_EQ(Data.Header.LauncherPos != 0, c.added) << c.name;
    }
    EXPECT_EQ(Entries(), (std::vector<ProgramEntry>{{"List files", "ls", "", "LF"}}));
}

TEST_F(LauncherTest, DeleteAsksWhichProgramAndThenWhetherToDelete) {
    Store({ListFiles, Editor});
    QueueKeys("DP");
    // "DP" is already queued when the first menu opens, so the first wait, and with it
    // snapshots[0], is the menu that asks which program to delete.
    whenIdle = {[] {
        QueueKeys("LF");
        QueueKey(KeyEnter);   // OK in the delete dialog
    }};
    launcher.Run();
    // The step's banner, key help and menu, further right.
    ASSERT_GE(snapshots.size(), 1u);
    const std::vector<std::string>& shown = snapshots[0];
    // Only blanks stand before the banner, so byte offset 5 is also screen column 6.
    EXPECT_EQ(shown[2].find("│Delete program│"), 5u) << shown[2];
    EXPECT_NE(shown[3].find(std::string(3, ' ') + "│ Editor"), std::string::npos) << shown[3];
    EXPECT_EQ(shown[24], " Select program to DELETE ║ <Esc> to end");
    EXPECT_EQ(Entries(), std::vector<ProgramEntry>{Editor});
    EXPECT_TRUE(ran.empty());
}

TEST_F(LauncherTest, DeleteOfNothingOrCancelledWritesNothing) {
    struct Case {
        const char* name;
        std::vector<KeyText> pick;
        bool confirm;
        bool asked;
    } cases[] = {
        {"Cancel in the dialog", {"L", "F"}, false, true},
        {"the add line chosen", {"A", "P"}, true, false},
        {"the delete line chosen", {"D", "P"}, true, false},
        {"Esc", {KeyEsc}, true, false},
    };
    Store({ListFiles, Editor});
    for (const Case& c : cases) {
        bool asked = false;
        // Records that the question came up and for which program. Where a command line is chosen
        // the answer would be yes, so those cases write nothing only because the question is never
        // asked.
        launcher.askDelete = [&](const ProgramEntry& e) {
            asked = true;
            EXPECT_EQ(e, ListFiles);
            return c.confirm;
        };
        // "DP" is used up by the first menu; the case's own keys go to the second one.
        QueueKeys("DP");
        for (const KeyText& k : c.pick) QueueKey(k);
        launcher.Run();
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_TRUE(Unwritten()) << c.name;
    }
}

TEST_F(LauncherTest, ChangeEditsTheChosenProgramAndEscPutsItBack) {
    Store({ListFiles, Editor});
    // Esc in the real dialog after typing: every field back, nothing written.
    QueueKeys("CP");
    // Picks Editor in the second menu; "zz" then goes into the keys field and "changed" into the
    // name field of the real dialog.
    QueueKeys("ED");
    QueueKeys("zz");
    QueueKey(KeyTab);
    QueueKeys("changed");
    QueueKey(KeyEsc);
    launcher.Run();
    EXPECT_TRUE(Unwritten());
    EXPECT_EQ(Entries(), (std::vector<ProgramEntry>{ListFiles, Editor}));

    // From here on the dialog is replaced. The entry it receives must be the stored Editor, with
    // nothing left of the text typed before Esc.
    launcher.askChange = [](ProgramEntry& e) {
        EXPECT_EQ(e, Editor);
        e.Name = "Vim";
        return true;
    };
    QueueKeys("CP");
    QueueKeys("ED");
    launcher.Run();
    // The changed entry keeps its place in the list and the fields that were not touched.
    EXPECT_EQ(Entries(), (std::vector<ProgramEntry>{ListFiles, {"Vim", "vi notes.txt", "", "ED"}}));
}

}  // namespace
}  // namespace quirls
