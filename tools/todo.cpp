// The ToDo list tool: its screen, key loop and dialogs.
#include "tools/todo.h"

#include <algorithm>

#include "datafile/settings.h"
#include "notes/find.h"
#include "notes/group.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "tools/printing.h"
#include "tools/todolist.h"
#include "tools/todolog.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/messages.h"
#include "tui/palette.h"

namespace quirls {

namespace {

constexpr int ListPalette = 17;      // the ToDo list
constexpr int FramePalette = 1;      // title and key help, as the menu bar
constexpr int SelectPalette = 8;     // the highlight, as a pull-down's
constexpr int HotPalette = 7;

const KeyText KeyAltX = ExtendedKey(0x2D);
const KeyText KeyF3 = ExtendedKey(ScanF1 + 2);
const KeyText KeyF4 = ExtendedKey(ScanF1 + 3);

// "Who" is character 59 (11 + 47 + 1); written from column 3 it stands in column 61, above the
// list's own column.
const Text Heading = Text("Description") + Text(47, ' ') + "Who   When Priority";
const Text KeyHelp1 = Text::FromBytes("\x18\x19 Scroll \xBA <Enter> Edit \xBA A/Ins add \xBA D/Del delete \xBA S Sort \xBA <Esc> abort");
const Text KeyHelp2 = Text::FromBytes("          \xBA V View attached quirl    \xBA P Print      \xBA F Find \xBA            ");

bool IsOneOf(const KeyText& key, std::initializer_list<KeyText> keys) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Runs a built dialog; true when it closed with OK.
bool RunDialog(Dialog& dialog, std::uint8_t& choice) {
    KeyText key;
    dialog.Run(key);
    // choice starts at 0, which is also the value for OK, so Esc is tested on its own.
    return key != KeyEsc && choice == 0;
}

// The tool that is open: its list is saved when the program ends without the user.
ToDoTool* OpenTool = nullptr;

}  // namespace

// Charge and release use the same constant, so the heap account balances over the object's life.
ToDoTool::HeapCharge::HeapCharge() { ForceChargeHeap(ToDoObjectBytes); }
ToDoTool::HeapCharge::~HeapCharge() { ReleaseHeap(ToDoObjectBytes); }

ToDoTool::ToDoTool() {
    entries_.reserve(MaxToDoEntries);
    entries_ = LoadToDoList(foreignBlock_);
    // Set once the entries are in and before OpenTool makes this object reachable, so a save from
    // outside finds a loaded list.
    loaded_ = true;
    OpenTool = this;
    ShowWindows();
    Rebuild();
}

// The list, the key help and the title close in the reverse of the order they were opened.
// OpenTool is cleared after the save, so that SaveOpenToDoList cannot reach a destroyed tool.
ToDoTool::~ToDoTool() {
    list_.reset();
    SaveNow();
    if (OpenTool == this) OpenTool = nullptr;
    keyHelp_.reset();
    title_.reset();
}

void ToDoTool::SaveNow() {
    if (!loaded_) return;
    // Cleared before the write, so a second call, such as the destructor's after SaveOpenToDoList,
    // does nothing. Changes made to entries_ after this point are not written.
    loaded_ = false;
    SaveToDoList(entries_, foreignBlock_);
}

void ToDoTool::ShowWindows() {
    // Registered: the clock and the status line, and the editor behind, write into the saved
    // backgrounds instead of over the list.
    title_ = OpenWindow(1, 1, ScreenCols, 2);
    // If a window could not be opened its part is skipped and the list still works.
    if (title_) {
        Register(title_.get());
        title_->SetColor(PaletteAttr(FramePalette));
        title_->Fill(' ');
        const Text name = "ToDo list";
        // Centred: on 80 columns the 9 characters start at (80 - 9) / 2 + 1 = 36.
        title_->WriteAt(static_cast<int>((ScreenCols - name.size()) / 2) + 1, 1, name);
        title_->WriteAt(3, 2, Heading);
    }
    keyHelp_ = OpenWindow(ScreenRows - 1, 1, ScreenCols, 2);
    if (keyHelp_) {
        Register(keyHelp_.get());
        keyHelp_->SetColor(PaletteAttr(FramePalette));
        keyHelp_->Fill(' ');
        // Both help lines use this x, so the second is aligned by the blanks in its own text. The
        // lower bound of 1 covers a screen narrower than the line.
        const int x = std::max(1, (ScreenCols - static_cast<int>(KeyHelp1.size())) / 2 + 1);
        keyHelp_->WriteAt(x, 1, KeyHelp1);
        keyHelp_->WriteAt(x, 2, KeyHelp2);
    }
}

// A result equal to entries_.size() means the end line, which has no entry; callers must test for
// it before indexing. Without an open list the result is 0.
std::size_t ToDoTool::Highlight() const { return list_ ? list_->Current : 0; }
std::size_t ToDoTool::TopLine() const { return list_ ? list_->Top : 0; }

// Makes the pick list anew and keeps the user's place. The highlight goes to the first line whose
// text equals the one highlighted before, so it follows an entry through a sort or an insert; if
// no line matches, as after an edit or a delete, the old line number is used.
void ToDoTool::Rebuild() {
    Text remembered;
    std::size_t oldCurrent = 0, oldTop = 0;
    const bool first = !list_;
    if (list_) {
        remembered = list_->CurrentItem().Text;
        oldCurrent = list_->Current;
        oldTop = list_->Top;
        list_.reset();
    }
    // The end line makes this at least 1, so there is always a line to highlight and lines - 1
    // cannot wrap below zero.
    const std::size_t lines = entries_.size() + 1;
    // On 25 rows at most 19 lines show; with 5 entries the list is 6 lines high.
    const int visible = static_cast<int>(std::min<std::size_t>(std::max(1, ScreenRows - 6), lines));
    list_ = NewScrollingPullDown(3, 1, PaletteAttr(ListPalette), PaletteAttr(SelectPalette),
                                 PaletteAttr(HotPalette), visible);
    list_->ExecuteOnChoose = false;
    // One time for all lines, so that every entry is judged against the same moment.
    const std::uint32_t now = Now();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        AddPickItem(KeyText(), ToDoListLine(entries_[i], now), static_cast<std::intptr_t>(i + 1), "TlToDo"_help, *list_);
    // Value 0 marks the end line, as entries count from 1. It also gives Add a place behind the
    // last entry.
    AddPickItem(KeyText(), ToDoEndLine(), 0, "TlToDo"_help, *list_);

    std::size_t current = std::min(oldCurrent, lines - 1);
    if (!first) {
        for (std::size_t i = 0; i < lines; ++i) {
            if (list_->Items[i].Text == remembered) {
                current = i;
                break;
            }
        }
    }
    // Keeps the window full, then pulls it to the highlight. With 30 lines and 19 visible, top is
    // at most 11; an old top of 5 with the highlight on 25 becomes 25 - 19 + 1 = 7.
    std::size_t top = std::min(oldTop, lines - static_cast<std::size_t>(visible));
    if (current < top) top = current;
    if (current >= top + static_cast<std::size_t>(visible)) top = current - static_cast<std::size_t>(visible) + 1;
    list_->Current = current;
    list_->Top = static_cast<std::uint8_t>(top);
    OpenPullDown(*list_);
}

void ToDoTool::Run() {
    for (;;) {
        KeyText key = WaitForInput();
        TakeRightClick(key);
        if (!HandleKey(key)) break;
    }
}

// Returns false when the tool is to close, true to go on reading keys.
bool ToDoTool::HandleKey(const KeyText& key) {
    if (key == KeyF1) {
        ShowFieldHelp("ToDoGen"_help);
    } else if (key == MouseKey || IsOneOf(key, {KeyDown, KeyUp, KeyHome, KeyEnd, KeyPgDn, KeyPgUp})) {
        // A click moves the highlight; what the pick list makes of it beyond that is not a
        // command here. A click outside the list is dropped, so it is not offered again.
        KeyText listKey = key;
        // The pick list gets a copy, since the key passed in is const.
        PullDownKey(listKey, *list_);
        LeftClicks = 0;
    } else if (IsOneOf(key, {"A", "a", KeyIns})) {
        Add();
    } else if (IsOneOf(key, {"D", "d", KeyDel, KeyF4, "*"})) {
        Delete();
    } else if (IsOneOf(key, {"S", "s"})) {
        Sort();
    } else if (IsOneOf(key, {"E", "e", KeyEnter})) {
        Edit();
    } else if (IsOneOf(key, {"L", "l", "F", "f", KeyF3})) {
        Find();
    } else if (IsOneOf(key, {"P", "p"})) {
        Print();
    } else if (IsOneOf(key, {KeyEsc, KeyAltX})) {
        list_.reset();
        return false;
    } else if (IsOneOf(key, {"V", "v"})) {
        // View leaves the tool even when the entry has no quirl attached; the destructor then
        // saves the list as it does after Esc.
        View();
        return false;
    }
    return true;
}

// Sends the pick list a Down key, so that it scrolls and redraws by its own rules.
void ToDoTool::MoveDown() {
    KeyText down = KeyDown;
    PullDownKey(down, *list_);
}

// --- Add and edit -------------------------------------------------------------------------

void ToDoTool::Add() {
    if (entries_.size() >= MaxToDoEntries) return;
    // Edited outside the vector, so a cancelled dialog leaves no half-made entry behind.
    ToDoEntry entry;
    entry.Created = Now();
    if (!EditEntry(entry)) return;
    const std::size_t place = std::min(Highlight(), entries_.size());
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(place), entry);
    Rebuild();
}

void ToDoTool::Edit() {
    const std::size_t i = Highlight();
    if (entries_.empty()) return;
    // The highlight is on the end line, which cannot be edited.
    if (i >= entries_.size()) {
        RefuseBeep();
        return;
    }
    EditEntry(entries_[i]);
    Rebuild();
}

// The dialog works on copies, and the entry changes only after OK, so a cancelled edit needs no
// undoing. The result tells Add whether to keep its new entry.
bool ToDoTool::EditEntry(ToDoEntry& entry) {
    Text description = entry.Description;
    DateStamp due = entry.Due;
    Text priority(1, entry.Priority == 0 ? ' ' : static_cast<char>(entry.Priority));
    Text who = entry.Who;
    DateStamp created = entry.Created;
    std::uint8_t attach = entry.AttachedQuirl != 0 ? 1 : 0;
    std::uint8_t choice = 0;
    bool ok;
    {
        const std::uint8_t pickerAttr = PaletteAttr(15);
        Dialog dialog(77, 16);
        dialog.WriteAt(2, 1, "Edit ToDo Item");
        dialog.WriteAt(2, 3, "Description");
        dialog.Add(std::make_unique<TextField>(2, 4, description, static_cast<int>(ToDoDescriptionLength), "ToDoEd1"_help));
        dialog.WriteAt(2, 6, Text("Due Date (") + DateTimeHint() + ") Press F10 for calendar");
        dialog.Add(std::make_unique<DateField>(2, 7, due, pickerAttr, "ToDoEd2"_help));
        dialog.WriteAt(2, 9, "Priority");
        dialog.Add(std::make_unique<TextField>(14, 9, priority, 2, "ToDoEd3"_help));
        dialog.WriteAt(20, 9, "Who");
        dialog.Add(std::make_unique<TextField>(24, 9, who, static_cast<int>(ToDoWhoLength), "ToDoEd4"_help));
        dialog.WriteAt(30, 9, "Date created");
        dialog.Add(std::make_unique<DateField>(45, 9, created, pickerAttr, "ToDoEd5"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 11, attach, "Attach quirl", "ToDoEd6"_help));
        dialog.AddOkCancel(choice);
        ok = dialog.RunToAnswer();
    }
    if (!ok) return false;
    entry.Description = description.substr(0, ToDoDescriptionLength);
    entry.Due = due;
    // Only the first character counts; an emptied field stores 0.
    entry.Priority = priority.empty() ? 0 : priority[0];
    entry.Who = who.substr(0, ToDoWhoLength);
    entry.Created = created;
    // Unchecking the box drops the link. A box that stays checked keeps the quirl already
    // attached; only a newly checked one asks which quirl to take. If that question is cancelled,
    // the other changes are kept and the entry stays unattached.
    if (!attach) entry.AttachedQuirl = 0;
    else if (entry.AttachedQuirl == 0) Attach(entry);
    return true;
}

void ToDoTool::Attach(ToDoEntry& entry) {
    std::uint8_t how = 0;
    std::uint8_t choice = 0;
    bool ok;
    {
        Dialog dialog(70, 9);
        dialog.WriteAt(2, 1, "Attach a quirl");
        dialog.Add(std::make_unique<ChoiceField>(3, 3, 2, how, 2, "Next New Quirl  Pick from Group ", 16, "ToDoAt"_help));
        dialog.AddOkCancel(choice);
        ok = RunDialog(dialog, choice);
    }
    if (!ok) return;
    if (how == 0) {
        // Links to the serial number that comes next, before a quirl with that number exists.
        entry.AttachedQuirl = Settings.NextSerial;
        return;
    }
    Group& group = TheGroup();
    if (group.MemberCount() == 0) {
        ReportWarning("Group Empty - Attach Aborted");
        return;
    }
    group.ListGroup();
    // Index 0 means no member is current, and the entry then stays without a quirl.
    if (group.CurrentIndex() != 0) entry.AttachedQuirl = group.Member(group.CurrentIndex()).Serial;
}

// --- Delete, sort, find -------------------------------------------------------------------

void ToDoTool::Delete() {
    const std::size_t i = Highlight();
    if (entries_.empty()) return;
    if (i >= entries_.size()) {
        RefuseBeep();
        return;
    }
    std::uint8_t choice = 0;
    bool ok;
    {
        Dialog dialog(26, 7);
        dialog.WriteAt(2, 1, "Delete this entry:");
        dialog.AddOkCancel(choice);
        ok = RunDialog(dialog, choice);
    }
    if (!ok) return;
    // An entry whose deletion cannot be logged stays in the list.
    if (!LogDeletedEntry(ToDoLogPath(), entries_[i], Now())) {
        ReportWarning(Text("Unable to write ") + ToDoLogName);
        return;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    // The deleted line's text is normally gone, so the highlight keeps its number and lands on the
    // entry that moved up: after deleting index 2, the former index 3 is highlighted.
    Rebuild();
}

void ToDoTool::Sort() {
    if (entries_.empty()) return;
    // The stored byte may lie beyond the last choice; a 9, for example, is taken as SortByWho.
    std::uint8_t primary = std::min<std::uint8_t>(Settings.ToDoSort1, SortByWho);
    std::uint8_t secondary = std::min<std::uint8_t>(Settings.ToDoSort2, SortByWho);
    std::uint8_t choice = 0;
    bool ok;
    {
        // Twelve places each, so "Description" keeps a blank before the next choice.
        const Text keys = "Description Priority    Due Date    Who         ";
        Dialog dialog(62, 13);
        dialog.WriteAt(2, 1, "Sort Order");
        dialog.WriteAt(2, 3, "Sort by:");
        dialog.Add(std::make_unique<ChoiceField>(12, 3, 2, primary, 4, keys, 12, "ToDoSr"_help));
        dialog.WriteAt(2, 6, "   and  ");
        dialog.Add(std::make_unique<ChoiceField>(12, 6, 2, secondary, 4, keys, 12, "ToDoSr"_help));
        dialog.AddOkCancel(choice);
        ok = RunDialog(dialog, choice);
    }
    // The choices are kept however the dialog closed; only OK sorts.
    Settings.ToDoSort1 = primary;
    Settings.ToDoSort2 = secondary;
    if (!ok) return;
    SortToDoEntries(entries_, primary, secondary);
    Rebuild();
}

void ToDoTool::Find() {
    if (entries_.empty()) return;
    std::uint8_t choice = 0;
    bool ok;
    {
        Dialog dialog(40, 10);
        dialog.WriteAt(2, 1, "To Do find");
        dialog.WriteAt(2, 3, "Text to find:");
        // searchText_ belongs to the tool, so the last search is offered again next time.
        dialog.Add(std::make_unique<TextField>(2, 4, searchText_, 36, "ToDoF1"_help));
        dialog.AddOkCancel(choice);
        ok = dialog.RunToAnswer();
    }
    if (!ok || searchText_.empty()) return;
    const std::size_t from = Highlight();
    // From the end line there is no entry to start at, so the search counts as not found.
    std::optional<std::size_t> found =
        from < entries_.size() ? FindToDoEntry(entries_, from, searchText_) : std::nullopt;
    if (!found) {
        ReportWarning("Could not find!");
        return;
    }
    // Walks there one line at a time: from 2 to a match at 5 takes three steps, and a match on the
    // highlighted entry takes none.
    for (std::size_t i = from; i < *found; ++i) MoveDown();
}

// --- Print and view -----------------------------------------------------------------------

void ToDoTool::Print() {
    std::uint8_t range = 0;
    std::uint8_t choice = 0;
    bool ok;
    {
        Dialog dialog(40, 12);
        dialog.WriteAt(2, 1, "Print ToDo List");
        dialog.WriteAt(2, 3, "Print:");
        dialog.Add(std::make_unique<ChoiceField>(3, 4, 1, range, 4,
                                                 "all                    top to highlight bar   "
                                                 "highlight bar to bottom today or earlier       ",
                                                 23, "ToDoP1"_help));
        dialog.AddOkCancel(choice);
        ok = RunDialog(dialog, choice);
    }
    if (!ok) return;
    // The printer the settings name is the one checked, from the first check on.
    UsePrinterPort();
    if (!PrinterCheck() || !AskPreparePrinter("Print ToDo List")) {
        // Once the port is chosen, each way out of Print goes through EndPrintJob.
        EndPrintJob();
        return;
    }
    // The prompt may have been open for a while, so the first check no longer tells whether the
    // printer is ready.
    UsePrinterPort();
    if (!PrinterCheck()) {
        EndPrintJob();
        return;
    }
    if (PrinterCheck()) PrintLine(Settings.PrinterSetup, PrintAs::Raw);
    // The heading, the choice of entries and the printed lines share this one time, so a print
    // running past midnight stays consistent.
    const std::uint32_t now = Now();
    PrintLine(Text(" ToDo list as of ") + LongDate(now));
    PrintLine("");
    PrintLine(ToDoPrintHeading());
    PrintLine(Text(" ") + Text(76, '-'));
    // Holds indexes into entries_, not copies. The range is cut to 3, the last of the four
    // choices, before the cast; the highlight is the limit for the two ranges that name it.
    const std::vector<std::size_t> chosen =
        ToDoPrintSelection(entries_, static_cast<ToDoPrintRange>(std::min<std::uint8_t>(range, 3)), Highlight(), now);
    std::unique_ptr<ProgressBox> progress = OpenProgressBox("Printing...", static_cast<std::int32_t>(chosen.size()));
    std::int32_t done = 0;
    for (std::size_t i : chosen) {
        // A key pressed while printing ends the list; it is taken below, so that the
        // printer still gets its reset and the key does not go on to run a command here.
        if (KeyWaiting()) break;
        PrintLine(Text(" ") + ToDoPrintLine(entries_[i], now));
        if (progress) quirls::Progress(*progress, ++done);
    }
    while (KeyWaiting()) ReadKey();
    // PrintLine stops as soon as a key waits, so these lines and the reset string get through only
    // because waiting keys were read off first.
    PrintLine("");
    PrintLine("");
    if (PrinterCheck()) PrintLine(Settings.PrinterReset, PrintAs::Raw);
    if (progress) CloseProgressBox(progress);
    EndPrintJob();
}

void ToDoTool::View() {
    // Read before the list closes, as Highlight gives 0 afterwards and would name the first entry.
    const std::size_t i = Highlight();
    const std::int32_t serial = i < entries_.size() ? entries_[i].AttachedQuirl : 0;
    list_.reset();
    if (serial == 0) ReportWarning("No attached quirls");
    else FindQuirlBySerial(serial);
}

void ToDoListCommand() {
    if (MaxAvail() < ToDoMemoryNeeded) {
        ReportWarning("Not Enough Memory!");
        return;
    }
    {
        // The inner block ends the tool, saving the list and closing its windows, before the
        // group's status is updated.
        ToDoTool tool;
        tool.Run();
    }
    TheGroup().UpdateStatus();
}

void SaveOpenToDoList() {
    // OpenTool is null when no list is open, and there is then nothing to save.
    if (OpenTool) OpenTool->SaveNow();
}

}  // namespace quirls
