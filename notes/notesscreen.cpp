// Screen forms of the notes layer's questions, and the group list window.
#include "notes/notesscreen.h"

#include <algorithm>

#include "datafile/settings.h"
#include "notes/alarmqueue.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/quirldialogs.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"

namespace quirls {

namespace {

// Keys typed before a question appeared must not answer it.
void DiscardPendingInput() {
    while (KeyWaiting()) ReadKey();
    // Clicks are counted in globals, so a click made before the question appeared is wiped here
    // along with the keys.
    LeftClicks = 0;
    RightClicks = 0;
}

// A box with one text line and a button bar; the chosen button, or `onEscape` for Escape.
int AskWithButtons(const Text& question, int count, const Text& items, int itemWidth, const Text& helpKey,
                   int onEscape) {
    DiscardPendingInput();
    // The button bar is handed choice and leaves the pressed button's number in it, counted from
    // 0. Starting at 0 makes the first item the preset one.
    std::uint8_t choice = 0;
    KeyText key;
    {
        // Each button is drawn as a box two wider than its item, with two blanks between.
        const int width = std::max<int>(static_cast<int>(question.size()), count * (itemWidth + 4)) + 6;
        // For ConfirmDelete the question has 18 characters and the two buttons take 2 * (8 + 4) =
        // 24, so the box is 24 + 6 = 30 wide. AskEachDelete with three buttons gets 42.
        Dialog dialog(width, 7);
        dialog.WriteAt(2, 1, question);
        dialog.Add(std::make_unique<ButtonBar>(3, 3, choice, count, items, itemWidth, helpKey));
        dialog.DrawAll();
        dialog.Run(key);
    }
    // Escape leaves no button number of its own, so the key decides first. Callers pass the number
    // of the button that does no harm.
    return key == KeyEsc ? onEscape : choice;
}

// The search-words field: UpArrow brings back older search texts.
class HistoryField : public TextField {
public:
    HistoryField(int x, int y, Text& variable, FindHistory& history)
        : TextField(x, y, variable, static_cast<int>(MaxSearchText), "Find"_help), history_(history) {
        history_.StartBrowsing();
    }
    // Only UpArrow with a history that is not empty is handled here; any other key passes through
    // unchanged.
    void KeyHook(KeyText& key) override {
        if (key != KeyUp || history_.Empty()) return;
        Text older = history_.Older();
        // History texts are held to the same length limit as the field before they replace its
        // content.
        if (older.size() > MaxSearchText) older.resize(MaxSearchText);
        *variable_ = older;
        // Columns count from 1, so a text of 5 characters puts the cursor at 6, just after its
        // end.
        SetCursorPos(static_cast<int>(older.size()) + 1);
        Draw();
        // The key is handed back empty so that it is not acted on a second time as an UpArrow.
        key = Text();
    }

private:
    FindHistory& history_;
};

}  // namespace

void ScreenNotesUi::OpenStatus(const Text& text) {
    // Long work sends the screen once a frame, from between its steps, when no step's box is
    // open: there a box would be drawn and taken away again unseen, thousands of times.
    status_.push_back(InLongWork() ? nullptr : OpenStatusBox(text));
}

void ScreenNotesUi::CloseStatus() {
    // OpenStatus pushes an entry even when it shows no box, so each close takes off the entry of
    // its own open. A close with nothing open does nothing.
    if (!status_.empty()) status_.pop_back();
}

void ScreenNotesUi::OpenProgress(const Text& title, std::int32_t total) {
    progress_ = OpenProgressBox(title, total);
}

void ScreenNotesUi::Progress(std::int32_t done) {
    // The qualified name is needed: inside the class, Progress alone would find this method.
    // Without an open box the call is ignored.
    if (progress_) quirls::Progress(*progress_, done);
}

void ScreenNotesUi::CloseProgress() {
    if (progress_) CloseProgressBox(progress_);
}

void ScreenNotesUi::Inform(const Text& message) { quirls::Inform(message); }

void ScreenNotesUi::ShowGroupStatus(std::uint16_t memberCount, std::uint16_t currentIndex) {
    if (showPosition) showPosition(memberCount, currentIndex);
}

void ScreenNotesUi::AskReminder() { EditReminderDate(); }

bool ScreenNotesUi::ConfirmDelete() {
    // Only button 0, OK, confirms. Escape counts as button 1, Cancel.
    return AskWithButtons("Delete this quirl:", 2, "   OK    Cancel ", 8, "QrlDel"_help, 1) == 0;
}

// Works on byte copies of the two settings, which are written back only on OK, so a cancelled
// dialog leaves the caller's values as they were.
bool ScreenNotesUi::AskDeleteAll(std::uint16_t groupSize, bool& confirmEach, OnProtected& onProtected) {
    std::uint8_t confirm = confirmEach ? 1 : 0;
    // The enum's value serves as the position in the choice list below, so the enumerators and the
    // labels must keep the same order.
    std::uint8_t protect = static_cast<std::uint8_t>(onProtected);
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(48, 12);
        dialog.WriteAt(2, 1, Text("This will physically DELETE ") + NumberToText(groupSize) + Text(" Quirls!"));
        dialog.Add(std::make_unique<CheckBox>(3, 3, confirm, "Confirm each delete", "GrDl1"_help));
        dialog.WriteAt(3, 5, "On Protected Quirls");
        // The labels are one string cut every 14 characters, hence the padding inside it. A
        // changed label must keep that width.
        dialog.Add(std::make_unique<ChoiceField>(3, 6, 3, protect, 3, "Always Delete Never Delete  Ask", 14,
                                                 "GrDl2"_help));
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    // Both tests are needed, because choice may still be 0, the OK value, when the dialog was left
    // with Escape.
    if (key == KeyEsc || choice == 1) return false;
    confirmEach = confirm != 0;
    // A value outside the three choices falls back to asking, never to deleting unasked.
    onProtected = protect <= 2 ? static_cast<OnProtected>(protect) : OnProtected::Ask;
    return true;
}

EachDeleteAnswer ScreenNotesUi::AskEachDelete() {
    int answer = AskWithButtons("Delete this quirl:", 3, " Delete  Keep    Abort  ", 8, "GrDl3"_help, 2);
    return answer == 0 ? EachDeleteAnswer::Delete : answer == 1 ? EachDeleteAnswer::Keep : EachDeleteAnswer::Abort;
}

bool ScreenNotesUi::AskDeleteProtected() {
    return AskWithButtons("Protected Quirl!", 2, " Delete  Keep   ", 8, "GrDl4"_help, 1) == 0;
}

// Polls without waiting, for use between the steps of long work. Each call takes at most one key,
// and a key other than Escape is used up by the test.
bool ScreenNotesUi::EscapeWaiting() {
    if (!KeyWaiting()) return false;
    return ReadKey() == KeyEsc;
}

std::optional<Text> ScreenNotesUi::AskFindWords(const Text& text, FindHistory& history) {
    Text words = text.size() > MaxSearchText ? text.substr(0, MaxSearchText) : text;
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(54, 10);
        dialog.WriteAt(2, 1, "Find words:");
        dialog.Add(std::make_unique<HistoryField>(2, 2, words, history));
        dialog.WriteAt(2, 4, "Combine words with AND or OR.");
        dialog.WriteAt(2, 5, "Use UpArrow for previous find words.");
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    // No value means the question was cancelled; an empty text confirmed with OK is still returned
    // as an answer.
    if (key == KeyEsc || choice == 1) return std::nullopt;
    return words;
}

bool ScreenNotesUi::AskDateRanges(DateRanges& ranges) {
    DateRanges edited = ranges;
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(68, 18);
        dialog.WriteAt(2, 1, "Find quirls by dates");
        dialog.WriteAt(2, 3, "Find quirls that have creation, last modified and reminder dates");
        dialog.WriteAt(2, 4, "in the indicated range:");
        // Each row ties a label to two fields of the edited copy. The date fields write through
        // these pointers, so the copy is declared outside the dialog's block and outlives it.
        struct Row {
            const char* label;
            PackedDateTime* from;
            PackedDateTime* to;
            Text fromHelp, toHelp;
        };
        const Row rows[] = {
            {"Created between ", &edited.CreatedFrom, &edited.CreatedTo, "FnDR1"_help, "FnDR2"_help},
            {"Modified between", &edited.ModifiedFrom, &edited.ModifiedTo, "FnDR3"_help, "FnDR4"_help},
            {"Reminder between", &edited.ReminderFrom, &edited.ReminderTo, "FnDR5"_help, "FnDR6"_help},
        };
        const std::uint8_t pickerAttr = PaletteAttr(PaletteListWindow);
        int y = 6;
        for (const Row& row : rows) {
            dialog.WriteAt(2, y, row.label);
            dialog.Add(std::make_unique<DateField>(20, y, *row.from, pickerAttr, row.fromHelp));
            dialog.WriteAt(35, y, " and ");
            dialog.Add(std::make_unique<DateField>(41, y, *row.to, pickerAttr, row.toHelp));
            y += 2;
        }
        dialog.WriteAt(2, 12, "Press F10 for Calendar");
        dialog.WriteAt(2, 13, Text("Date format: ") + DateTimeHint());
        dialog.AddOkCancel(choice);
        dialog.Run(key);
    }
    if (key == KeyEsc || choice == 1) return false;
    ranges = edited;
    return true;
}

// --- The list window ----------------------------------------------------------------------

void ListBar::Start(std::uint16_t current) {
    // The upper bound is at least 1 even for an empty list, since clamp needs its bounds in order.
    // A current index of 0 becomes 1.
    bar = std::clamp<std::uint16_t>(current, 1, std::max<std::uint16_t>(count, 1));
    // Leaves up to ten members in view above the bar: bar 25 gives top 15. MoveTo then corrects
    // top when the window is too low, so with 8 rows it becomes 18.
    top = static_cast<std::uint16_t>(std::max(1, static_cast<int>(bar) - 10));
    MoveTo(bar);
}

void ListBar::MoveTo(int target) {
    // The target is a signed int, so paging up from member 3 gives a negative number that is
    // clamped to 1 instead of wrapping round.
    bar = static_cast<std::uint16_t>(std::clamp(target, 1, std::max<int>(count, 1)));
    if (bar < top) top = bar;
    // Scrolls just far enough to show the bar: with top 1 and 18 rows, moving to 19 makes top 2.
    if (bar >= top + rows) top = static_cast<std::uint16_t>(bar - rows + 1);
}

// Runs the list as its own input loop until a member is selected or the user gives up. No value
// means aborted, or that the window could not be opened.
std::optional<std::uint16_t> ScreenNotesUi::RunGroupList(Group& group, const Text& message) {
    const int lastRow = ScreenRows - 3;
    std::unique_ptr<Window> window = OpenWindow(1, 3, 77, lastRow);
    if (!window) return std::nullopt;
    Register(window.get());   // the clock and the status line write into it, not over it
    window->SetColor(0x07);
    window->Border(SingleFrame);
    std::unique_ptr<Window> help = OpenWindow(ScreenRows, 1, ScreenCols, 1);
    // The key line is optional: if its window cannot be opened, the list works without it.
    if (help) {
        Register(help.get());
        help->SetColor(0x70);
        help->Fill(' ');
        help->WriteAt(2, 1, Text::FromBytes("\x18\x19 or Click move bar \xBA <Enter> or DoubleClick to select \xBA <Esc> to abort"));
    }
    ListBar bar;
    bar.count = group.MemberCount();
    // At least one row is assumed, because with 0 rows MoveTo would set top past the bar.
    bar.rows = std::max(1, static_cast<int>(window->Height));
    bar.Start(group.CurrentIndex());
    auto draw = [&] {
        for (int row = 0; row < bar.rows; ++row) {
            const int index = bar.top + row;
            Text line;
            // Titles are asked for only as their rows are drawn, so a large group is not read
            // whole. A title that cannot be had leaves its row blank.
            if (index <= bar.count && group.EnsureTitle(static_cast<std::uint16_t>(index)))
                line = group.Member(static_cast<std::uint16_t>(index)).Title;
            // Titles are cut to 77 characters, and to the frame's inside, never onto the frame.
            const std::size_t room = std::min<std::size_t>(77, window->Width);
            if (line.size() > room) line.resize(room);
            // Padding to the full width wipes what a longer title left in this row, and colours
            // the bar across the whole line.
            line = PadRight(line, room);
            window->WriteAtColor(1, row + 1, line, index == bar.bar ? 0x70 : 0x07);
        }
        HideCursor();
    };
    std::optional<std::uint16_t> result;
    bool done = false;
    draw();
    // The message comes after the first draw, so the list already stands on the screen behind it.
    if (!message.empty()) quirls::Inform(message);
    const int page = std::max(1, static_cast<int>(ScreenRows) - 6);
    ClickSeries clicks;
    while (!done) {
        KeyText key = WaitForInput();
        if (key == MouseKey) {
            if (RightClicks > 0) {
                RightClicks = 0;
                done = true;
                continue;
            }
            // Rows count from 1 inside the window: with window->Row 4, a click on screen row 6
            // gives row 3, which is member top + 2.
            const int row = MouseRow - window->Row + 1;
            const bool inside = MouseCol >= window->Col && MouseCol < window->Col + window->Width && row >= 1 &&
                                row <= bar.rows && bar.top + row - 1 <= bar.count;
            // Remembers the bar before this click moves it, so that two quick clicks on different
            // members only move the bar and select nothing.
            const int before = bar.bar;
            if (inside) bar.MoveTo(bar.top + row - 1);
            // The first click moves the bar at once; the second of a double click selects
            // the member it is on (it may come in a later read than the first).
            if (clicks.Take() >= 2 && inside && bar.bar == before) {
                result = bar.bar;
                done = true;
            }
        } else if (key == KeyEnter) {
            result = bar.bar;
            done = true;
        } else if (key == KeyEsc) {
            done = true;
        } else if (key == KeyDown) {
            bar.MoveTo(bar.bar + 1);
        } else if (key == KeyUp) {
            bar.MoveTo(bar.bar - 1);
        } else if (key == KeyPgDn) {
            bar.MoveTo(bar.bar + page);
        } else if (key == KeyPgUp) {
            bar.MoveTo(bar.bar - page);
        } else if (key == KeyEnd) {
            bar.MoveTo(bar.count);
        } else if (key == KeyHome) {
            bar.MoveTo(1);
        } else if (key == KeyF1) {
            ShowFieldHelp("List"_help);
        }
        if (!done) draw();
    }
    // The windows close in the reverse order of their opening, and only then does the cursor
    // hidden by draw come back.
    help.reset();
    window.reset();
    RestoreCursor();
    return result;
}

ScreenNotesUi& InstallNotesScreen() {
    // The object is static because SetNotesUi is given its address, which must stay valid after
    // this function returns. Calling again installs the same object.
    static ScreenNotesUi ui;
    SetNotesUi(&ui);
    return ui;
}

}  // namespace quirls
