// The launcher menu, its steps and dialogs.
#include "tools/launcher.h"

#include <algorithm>
#include <memory>

#include "platform/screen.h"
#include "tools/childrun.h"
#include "tui/helpfile.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/menu.h"
#include "tui/window.h"

namespace quirls {
namespace {

// The launcher menu's fixed colours: normal, highlight, hot keys.
constexpr std::uint8_t MenuNormal = 0x07, MenuSelect = 0x70, MenuHot = 0x0F;
constexpr std::size_t NameColumnWidth = 30;
const Text Bar = Text::FromBytes("\xBA");
const Text Pointer = Text::FromBytes("\x10");

// The one-line key help on the last screen row; the clock and the status line write into
// it, not over it. A registered window leaves the registry when it closes.
std::unique_ptr<Window> OpenKeyHelp(const Text& text) {
    // A null window is passed on unregistered; the callers only hold the pointer until they close
    // it, so the menu still runs without its help line.
    std::unique_ptr<Window> help = OpenKeyHelpLine(text);
    if (help) Register(help.get());
    return help;
}

// The pointer and text are padded to the same width as the program names, which lines up the key
// column of both kinds of line.
void AddCommandLine(PullDown& menu, const Text& text, const KeyText& keys, std::intptr_t value, const Text& helpKey) {
    AddPickItem(keys, PadRight(Pointer + text, NameColumnWidth) + "  ~" + keys + " ", value, helpKey, menu);
}

// The menu at row 2 and `col`: a line per program (name, then its keys as hot keys), then
// Add program and, when there are programs, Delete program and Change program.
std::unique_ptr<PullDown> BuildMenu(const LauncherList& list, int col, const Text& programHelp) {
    // Entries past MaxMenuPrograms get no line. The menu takes a row per line until only 5 screen
    // rows would be left, and then scrolls: on a 25-row screen, 23 lines would show in 20 rows.
    const std::size_t programs = std::min(list.Entries.size(), MaxMenuPrograms);
    const std::size_t lines = programs + (programs > 0 ? 3 : 1);
    const int rows = std::max(1, std::min(static_cast<int>(lines), ScreenRows - 5));
    std::unique_ptr<PullDown> menu = NewScrollingPullDown(2, col, MenuNormal, MenuSelect, MenuHot, rows);
    menu->ExecuteOnChoose = false;
    menu->TwoLetterKeys = true;
    for (std::size_t i = 0; i < programs; ++i) {
        const ProgramEntry& e = list.Entries[i];
        // The menu matches two-letter keys, so a shorter entry is filled with a blank: "x" is
        // matched as "X " but still shown as typed.
        Text keys = PadRight(e.Keys.substr(0, 2), 2);
        // The line's value is the entry's index, which holds only while the list stays unchanged.
        // Values from 0 up therefore mean programs, and the command lines need negative ones for
        // Run and PickProgram to tell them apart.
        AddPickItem(UpperCase(keys), PadRight(e.Name, NameColumnWidth) + "  ~" + keys + " ",
                    static_cast<std::intptr_t>(i), programHelp, *menu);
    }
    AddCommandLine(*menu, "Add program", "AP", AddProgramLine, "LaunAP"_help);
    if (programs > 0) {
        AddCommandLine(*menu, "Delete program", "DP", DeleteProgramLine, "LaunDP"_help);
        AddCommandLine(*menu, "Change program", "CP", ChangeProgramLine, "LaunCP"_help);
    }
    return menu;
}

// The chosen line's value, or nothing for Esc.
bool RunMenu(PullDown& menu, std::intptr_t& value) {
    KeyText key;
    RunPopup(key, menu);
    // Both tests come before the value is read, as Chosen may be null when the menu ends without a
    // choice; the caller's value is then left as it was.
    if (key == KeyEsc || menu.Chosen == nullptr) return false;
    value = menu.Chosen->Value;
    return true;
}

}  // namespace

// Serves both adding and changing, and edits the entry in place. When askChange is set it replaces
// the whole dialog, tidying included. After a false result the entry may hold partial edits, so a
// caller must not store it.
bool Launcher::ChangeDialog(ProgramEntry& entry) {
    if (askChange) return askChange(entry);
    Dialog dialog(63, 18);
    dialog.WriteAt(2, 1, Text("Change program - ") + entry.Name);
    dialog.WriteAt(2, 3, "Keys to use on Launch Menu");
    dialog.Add(std::make_unique<TextField>(2, 4, entry.Keys, 2, "Launch1"_help));
    dialog.WriteAt(2, 6, "Program name :");
    dialog.Add(std::make_unique<TextField>(17, 6, entry.Name, 30, "Launch2"_help));
    dialog.WriteAt(2, 8, "Program  :");
    dialog.Add(std::make_unique<TextField>(13, 8, entry.Program, 30, "Launch3"_help));
    dialog.WriteAt(2, 10, "Directory:");
    dialog.Add(std::make_unique<TextField>(13, 10, entry.Directory, 40, "Launch4"_help));
    if (!RunOkCancel(dialog)) return false;
    TidyProgramEntry(entry);
    return true;
}

// Only asks: the entry is removed by Run once this returns true. A set askDelete answers instead
// of the dialog.
bool Launcher::DeleteDialog(const ProgramEntry& entry) {
    if (askDelete) return askDelete(entry);
    Dialog dialog(45, 10);
    dialog.WriteAt(2, 1, Text("DELETE program - ") + entry.Name);
    dialog.WriteAt(2, 3, "Delete this program from the Launch Menu?");
    return RunOkCancel(dialog);
}

// Returns an index into the given list, or -1. It shows the same menu as Run, with its command
// lines, under a small banner naming the action. The banner is decoration: if its window does not
// open, the choice goes on without it.
int Launcher::PickProgram(const LauncherList& list, const Text& what, const Text& keyHelp, const Text& helpKey) {
    std::unique_ptr<Window> banner = OpenWindow(2, 6, 16, 3);
    if (banner) {
        banner->SetColor(MenuNormal);
        banner->Fill(' ');
        banner->Border(SingleFrame);
        banner->WriteAt(1, 1, what);
    }
    std::unique_ptr<Window> help = OpenKeyHelp(keyHelp);
    std::unique_ptr<PullDown> menu = BuildMenu(list, ScreenCols / 2 - 15, helpKey);
    std::intptr_t value = 0;
    bool chosen = RunMenu(*menu, value);
    // Windows close in the reverse order of opening: menu, help line, then the banner as the
    // function returns.
    menu.reset();
    help.reset();
    // Only a program line names a program: the command lines and Esc do nothing.
    return chosen && value >= 0 ? static_cast<int>(value) : -1;
}

// Each call does one action and ends. The list is a local copy, so every early return, after Esc,
// a cancelled dialog or a refused entry, leaves the stored list untouched; only a completed add,
// delete or change reaches the write at the end.
void Launcher::Run() {
    LauncherList list = LoadLauncherList();
    std::intptr_t value = 0;
    {
        std::unique_ptr<Window> help =
            OpenKeyHelp(Text("Select program to run ") + Bar + " AP/DP/CP = add/delete/change program " + Bar +
                        " <Esc> to end");
        std::unique_ptr<PullDown> menu = BuildMenu(list, ScreenCols / 2 - 20, "Launcher"_help);
        bool chosen = RunMenu(*menu, value);
        // The menu and its help line are gone before the chosen action starts, so a child
        // program's screen or a dialog does not open on top of them.
        menu.reset();
        help.reset();
        if (!chosen) return;
    }
    if (value >= 0) {
        // The index needs no further check, because BuildMenu made it from this same list and
        // nothing has changed the list since.
        const ProgramEntry& entry = list.Entries[static_cast<std::size_t>(value)];
        if (runProgram) runProgram(entry);
        else RunProgramEntry(entry);
        return;
    }
    if (value == AddProgramLine) {
        // A full menu takes no more programs: a further entry would be stored but get no line to
        // run, change or delete it by.
        if (list.Entries.size() >= MaxMenuPrograms) return;
        ProgramEntry entry;
        // The completeness check runs on the entry as the dialog left it, and an incomplete one is
        // dropped without a message.
        if (!ChangeDialog(entry) || !IsCompleteProgramEntry(entry)) return;
        list.Entries.push_back(entry);
    } else if (value == DeleteProgramLine) {
        int i = PickProgram(list, "Delete program", Text("Select program to DELETE ") + Bar + " <Esc> to end",
                            "LaunDP"_help);
        if (i < 0 || !DeleteDialog(list.Entries[static_cast<std::size_t>(i)])) return;
        // Later entries move up by one, so the remaining programs keep their order in the menu.
        list.Entries.erase(list.Entries.begin() + i);
    } else {
        int i = PickProgram(list, "Change program", Text("Select program to CHANGE ") + Bar + " <Esc> to end",
                            "LaunCP"_help);
        if (i < 0 || !ChangeDialog(list.Entries[static_cast<std::size_t>(i)])) return;
    }
    WriteLauncherList(list);
}

void LaunchApplication() { Launcher().Run(); }
void DosShell() { RunDosShell(); }

}  // namespace quirls
