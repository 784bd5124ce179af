// The menu tree. Texts carry their blanks on purpose: they pad the shortcut labels into one
// column. Items keep the order added, which is also the order hot letters are matched in, so
// where two items of one menu share a letter the first one wins.
#include "shell/menutree.h"

#include <array>
#include <memory>

#include "shell/commands.h"
#include "tui/helpfile.h"
#include "tui/helpview.h"
#include "tui/palette.h"

namespace quirls {

namespace {

// Builds the whole menu structure and holds it for the rest of the program. BuildMenuTree creates
// each pull-down, fills it through Add or AddPage, then hangs the eight on the bar and makes the
// separate help popup. The unique_ptrs here are the owners, and the accessors at the end hand out
// plain references into them. Those references are valid only between BuildMenuTree and
// DisposeMenuTree.
std::array<std::unique_ptr<PullDown>, 8> menus;
std::unique_ptr<MenuBar> bar;
std::unique_ptr<PullDown> helpPopup;

// The scans follow the PC extended key codes, where each shift state has its own run of function
// keys. F3 is 0x3D, Ctrl-F3 0x60 and Alt-F3 0x6A. A shortcut and the label typed into the item's
// text are separate, so change both together.
KeyText Key(std::uint8_t scan) { return ExtendedKey(scan); }
const KeyText kNone = NoShortcut;
// Used by one item only, the Alt-Space one in the group menu; it is an empty KeyText, kept apart
// from kNone.
const KeyText kEmpty = KeyText();

// Row 2 puts each pull-down directly below the bar, which is made at row 1; only the column
// differs.
std::unique_ptr<PullDown> MenuAt(int col) { return NewPullDown(2, col, PaletteAttr(PalettePullDownItem), PaletteAttr(PalettePullDownSelected), PaletteAttr(PalettePullDownHotLetter)); }

// The hot letter is passed separately from the tilde in the text, and nothing here compares them.
// Keep them in step by hand: "S~ettings" goes with "E". AddItem takes the command before the help
// key, the reverse of the order here.
void Add(PullDown& menu, const char* hot, const Text& text, const KeyText& shortcut, const Text& helpKey,
         void (*command)()) {
    AddItem(KeyText(hot), text, shortcut, command, helpKey, menu);
}

// Two help names are involved: helpKey belongs to the item itself, page is what choosing it shows.
// The lambda copies page because it runs long after the caller's temporary Text is gone.
void AddPage(PullDown& menu, const char* hot, const Text& text, const Text& helpKey, const Text& page) {
    AddItem(KeyText(hot), text, kNone, [page] { ShowHelp(page); }, helpKey, menu);
}

}  // namespace

// Dispose an existing tree before building again, since each assignment to a menus slot frees the
// old pull-down while the old bar still stands. Palette attributes are looked up during the build,
// which start-up does after ApplyScreenSettings has set IsColor.
void BuildMenuTree() {
    // The assignment gives the array ownership and yields the slot, so edit is just an alias for
    // *menus[0]. The slot number is also the index TheMenu takes.
    PullDown& edit = *(menus[0] = MenuAt(2));
    Add(edit, "M", "~Mark a block of text                  F10", Key(0x44), "EdBlock"_help, CmdMarkBlock);
    Add(edit, "D", "~Delete marked block               Alt-F10", Key(0x71), "EdDelBlk"_help, CmdDeleteBlock);
    Add(edit, "C", "~Copy marked block to clipboard   Ctrl-F10", Key(0x67), "EdCpyBlk"_help, CmdCopyBlock);
    Add(edit, "P", "~Paste from clipboard to cursor   Shft-F10", Key(0x5D), "EdPaste"_help, CmdPaste);
    Add(edit, "W", "~Write marked block to text file...       ", kNone, "EdWrite"_help, CmdWriteBlock);
    Add(edit, "V", "~View clipboard                           ", kNone, "EdView"_help, CmdViewClipboard);
    Add(edit, "I", "~Import text file at cursor...          F5", Key(0x3F), "EdImport"_help, CmdImportText);
    Add(edit, "N", "Insert ~Now date/time at cursor           ", kNone, "EdNow"_help, CmdInsertNow);
    Add(edit, "F", "~Find text within this Quirl...           ", kNone, "EdFind"_help, CmdFindText);

    PullDown& find = *(menus[1] = MenuAt(10));
    Add(find, "F", "~Find quirl by word...                 F3", Key(0x3D), "Find"_help, CmdFindByWord);
    Add(find, "C", "Find quirl by word at ~Cursor...   Alt-F3", Key(0x6A), "FindCur"_help, CmdFindWordAtCursor);
    Add(find, "D", "Find by ~Date range ...                  ", kNone, "FindDate"_help, CmdFindByDate);
    Add(find, "N", "Find reminders for ~Now                  ", kNone, "FindNow"_help, CmdFindRemindersNow);
    Add(find, "A", "Load ~All quirls                  Ctrl-F3", Key(0x60), "FindAll"_help, CmdLoadAll);

    PullDown& quirl = *(menus[2] = MenuAt(18));
    Add(quirl, "S", "~Save quirl                 F2", Key(0x3C), "QrlSave"_help, CmdSaveQuirl);
    Add(quirl, "D", "~Delete quirl               F4", Key(0x3E), "QrlDel"_help, CmdDeleteQuirl);
    Add(quirl, "R", "Set ~Reminder date... Shift-F2", Key(0x55), "QrlSetRm"_help, CmdSetReminder);
    // S already belongs to Save, so this item marks its second letter.
    Add(quirl, "E", "S~ettings...           Ctrl-F2", Key(0x5F), "QrlSet"_help, CmdQuirlSettings);
    // P is its key: r, which the item once marked, is Set Reminder's.
    Add(quirl, "P", "~Print quirl                  ", kNone, "QrlPrn"_help, CmdPrintQuirl);

    PullDown& group = *(menus[3] = MenuAt(26));
    // Gray + and Gray - appear only as label text: both items are given kNone, so no shortcut is
    // attached to them here.
    Add(group, "+", "~+ Next quirl in group        Gray +", kNone, "Gr+"_help, CmdNextQuirl);
    Add(group, "-", "~- Previous quirl in group    Gray -", kNone, "Gr-"_help, CmdPreviousQuirl);
    Add(group, "N", "Jump to ~New quirl         Alt-Space", kEmpty, "GrZero"_help, CmdJumpToNew);
    Add(group, "R", "~Reject quirl from group            ", kNone, "GrReg"_help, CmdRejectQuirl);
    Add(group, "I", "~Import group from text file...     ", kNone, "GrIm"_help, CmdImportGroup);
    Add(group, "E", "~Export group to text file...       ", kNone, "GrEx"_help, CmdExportGroup);
    Add(group, "D", "~Delete all quirls in group...      ", kNone, "GrDelAll"_help, CmdDeleteAllInGroup);
    Add(group, "L", "~List quirls in group             F6", Key(0x40), "GrList"_help, CmdListGroup);
    Add(group, "C", "~Clear group                        ", kNone, "GrClear"_help, CmdClearGroup);
    Add(group, "S", "~Select this quirl only             ", kNone, "GrSelTh"_help, CmdSelectThisOnly);
    Add(group, "O", "~Override settings...               ", kNone, "GrOvr"_help, CmdOverrideSettings);

    PullDown& tools = *(menus[4] = MenuAt(34));
    Add(tools, "M", "~Monthly calendar    ", kNone, "TlM"_help, CmdMonthlyCalendar);
    Add(tools, "C", "~Calculator          ", kNone, "TlCalc"_help, CmdCalculator);
    Add(tools, "P", "~Phone Dialer        ", kNone, "TlPhone"_help, CmdPhoneDialer);
    Add(tools, "D", "~DOS Shell           ", kNone, "TlDOS"_help, CmdDosShell);
    Add(tools, "T", "~ToDo List           ", kNone, "TlToDo"_help, CmdToDoList);
    Add(tools, "L", "~Launch Application  ", kNone, "TlLaunch"_help, CmdLaunchApplication);
    Add(tools, "A", "~Appointment Calendar", kNone, "TlAppoi"_help, CmdAppointmentCalendar);

    PullDown& setup = *(menus[5] = MenuAt(42));
    Add(setup, "S", "~Setup Quirls...     Shift-F1", Key(0x54), "Setup"_help, CmdSetupQuirls);
    // Setup Quirls has S, so the items that begin with the same word mark a letter of their second
    // word: u, D and c.
    Add(setup, "U", "Setup Co~untry...            ", kNone, "Country"_help, CmdSetupCountry);
    Add(setup, "D", "Setup ~Dialer...             ", kNone, "SetDial"_help, CmdSetupDialer);
    Add(setup, "C", "Setup Se~curity...           ", kNone, "SetSec"_help, CmdSetupSecurity);
    Add(setup, "N", "Pri~nter setup...            ", kNone, "SetPrn"_help, CmdPrinterSetup);
    Add(setup, "P", "~Project names edit...       ", kNone, "SetProj"_help, CmdProjectNamesEdit);
    Add(setup, "A", "~Active projects edit...     ", kNone, "SetActiv"_help, CmdActiveProjectsEdit);

    PullDown& quit = *(menus[6] = MenuAt(49));
    Add(quit, "Q", "~Quit Quirls    Alt-X", Key(0x2D), "Exit"_help, CmdQuit);

    PullDown& help = *(menus[7] = MenuAt(58));
    AddPage(help, "B", "~Basic Skills  ", "Help"_help, "HelpBasi"_help);
    AddPage(help, "E", "~Editor keys   ", "Help"_help, "HelpEdt"_help);
    AddPage(help, "D", "~Dialogue boxes", "Help"_help, "HelpDiag"_help);
    AddPage(help, "M", "~Menus         ", "Help"_help, "HelpMenu"_help);
    AddPage(help, "G", "~Glossary      ", "Help"_help, "HelpGlos"_help);
    AddPage(help, "H", "~Hints         ", "Help"_help, "HelpHint"_help);
    AddPage(help, "U", "~Using Help    ", "Help"_help, "HelpUsin"_help);
    // About runs a command instead of opening a help page, hence Add and not AddPage.
    Add(help, "A", "~About Quirls  ", kNone, "About"_help, CmdShowAbout);

    bar = NewMenuBar(1, 1, PaletteAttr(PaletteMenuBar), PaletteAttr(PaletteMenuHotLetter));
    // The scan is Alt with the marked letter. Quirl marks its r and takes 0x13, Alt-R, because
    // Alt-Q (0x10) is Quit's.
    AddBarItem(Key(0x12), "~Edit", edit, *bar);
    AddBarItem(Key(0x21), "~Find", find, *bar);
    AddBarItem(Key(0x13), "Qui~rl", quirl, *bar);
    AddBarItem(Key(0x22), "~Group", group, *bar);
    AddBarItem(Key(0x14), "~Tools", tools, *bar);
    AddBarItem(Key(0x16), "Set~Up", setup, *bar);
    AddBarItem(Key(0x10), "~Quit", quit, *bar);
    AddBarItem(Key(0x23), "~Help", help, *bar);

    // The popup is not added to the bar; callers reach it through TheHelpPopup.
    helpPopup = NewPullDown(10, 28, PaletteAttr(PalettePullDownItem), PaletteAttr(PalettePullDownSelected), PaletteAttr(PalettePullDownHotLetter));
    AddPage(*helpPopup, "E", "Help about this ~Editor", "HelpEd"_help, "HelpEdt"_help);
    AddPage(*helpPopup, "R", "Help about Qui~rls     ", "HelpQr"_help, "HelpQuir"_help);
}

// The bar goes before the pull-downs that were added to it. Resetting an empty pointer does
// nothing, so a call without a built tree, or a second call, is harmless.
void DisposeMenuTree() {
    helpPopup.reset();
    bar.reset();
    for (auto& menu : menus) menu.reset();
}

MenuBar& TheMenuBar() { return *bar; }
PullDown& TheHelpPopup() { return *helpPopup; }
// at() throws std::out_of_range for 8 and above, and for a negative index too, as the cast turns
// -1 into a huge value. It does not catch an empty slot, so the tree must be built first.
PullDown& TheMenu(int index) { return *menus.at(static_cast<std::size_t>(index)); }

}  // namespace quirls
