// The ToDo list tool on the headless screen: keys queued for its dialogs, the list and the
// data file read back. The clock stands at Sunday 15 March 2026 10:30.
#include "tools/todo.h"

#include <gtest/gtest.h>


#include "datafile/settings.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "tests/notes/notes_fixture.h"
#include "tests/tools/todo_fixture.h"
#include "tools/printing.h"
#include "tools/todolist.h"
#include "tui/dialog.h"

namespace quirls::testing {
namespace {

const KeyText Tab = KeyTab;
// Function keys have consecutive scan codes, so F3 is two after F1 and F4 three after.
const KeyText KeyF3 = ExtendedKey(ScanF1 + 2);
const KeyText KeyF4 = ExtendedKey(ScanF1 + 3);

// This printer is always ready and keeps what it is sent: `out` has every byte in order, `raw`
// just those sent as printer codes. Comparing the two shows whether a piece was sent as text or as
// a code.
class CollectingPrinter : public PrintDevice {
public:
    std::uint8_t Status(int) override { return PrinterReady; }
    std::uint8_t Send(int, std::uint8_t byte, PrintAs as) override {
        out.push_back(static_cast<char>(byte));
        if (as == PrintAs::Raw) raw.push_back(static_cast<char>(byte));
        // The callback runs after the byte has been stored, so the count it gets includes that
        // byte. A test can use it to act at an exact point of the printout.
        if (onSend) onSend(out.size());
        return PrinterReady;
    }
    void EndJob(int) override { ++jobs; }
    void Pause(int) override {}
    void RetryWait() override {}
    std::string out, raw;   // raw: the bytes sent as printer codes
    int jobs = 0;
    std::function<void(std::size_t)> onSend;
};

// The help hook is a lambda without captures and cannot reach the fixture, so the keys go to a
// static list that SetUp clears for each test.
std::vector<Text>& HelpShown() {
    static std::vector<Text> shown;
    return shown;
}

// The bar ends each description because these contain blanks, and it makes an entry with an empty
// description visible.
std::string Descriptions(const std::vector<ToDoEntry>& entries) {
    std::string out;
    for (const ToDoEntry& e : entries) out += std::string(e.Description.bytes()) + "|";
    return out;
}

// A tool call runs its dialogs to the end before it returns, so a test queues the dialog's keys
// first and then sends the command key. The list passes through the data file: Plant writes it
// before the tool opens, opening the tool loads it, and destroying the tool saves it.
class ToDoToolTest : public NotesTest {
protected:
    void SetUp() override {
        StartHeadless();
        NotesTest::SetUp();
        savedCountry_ = Country;
        Country = CountryInfo{};
        SetPrintDevice(&printer);
        HelpShown().clear();
        SetDialogHelp([](const Text& key) { HelpShown().push_back(key); });
    }
    void TearDown() override {
        // Destroying the tool saves the list, so it must go before the base fixture is torn down.
        tool.reset();
        SetPrintDevice(nullptr);
        SetDialogHelp(nullptr);
        Country = savedCountry_;
        NotesTest::TearDown();
    }
    void Open() { tool = std::make_unique<ToDoTool>(); }
    void Close() { tool.reset(); }
    // The old tool has to be gone before the new one is made. Assigning a new one directly would
    // construct it first, and it would load the list before the old tool had saved it.
    void Reopen() {
        Close();
        Open();
    }
    // The edit dialog's fields from the description to the check box of a new entry, then
    // OK. Tab in a date field that holds a date goes to its time first.
    static void QueueEdit(const char* description, const char* due = "", const char* priority = "",
                          const char* who = "", bool tickAttach = false) {
        QueueKeys(description);
        QueueKey(Tab);
        QueueKeys(due);
        QueueKey(Tab);
        QueueKeys(priority);
        QueueKey(Tab);
        QueueKeys(who);
        // Three Tabs lead from the who field to the check box, six in all from the description
        // when no due date is set.
        QueueKey(Tab);
        QueueKey(Tab);
        QueueKey(Tab);
        // Ticking the box opens a further dialog after this one, and the caller must queue the
        // keys for it.
        if (tickAttach) QueueKeys(" ");
        QueueKey(KeyEnter);
        QueueKey(KeyEnter);
    }
    // HandleKey answers true while the tool stays open. Keys that close it are sent to HandleKey
    // directly, with false expected.
    void Key(const KeyText& key) { EXPECT_TRUE(tool->HandleKey(key)); }
    void AddEntry(const char* description, const char* due = "", const char* priority = "", const char* who = "") {
        QueueEdit(description, due, priority, who);
        Key("a");
    }
    // Plants a list in the data file before the tool opens.
    void Plant(const std::vector<ToDoEntry>& entries) { SaveToDoList(entries); }
    // The line must be from 0 to the number of entries, the last being the closing line; with a
    // larger one the loop would never end.
    void Highlight(std::size_t line) {
        while (tool->Highlight() != line) Key(tool->Highlight() < line ? KeyDown : KeyUp);
    }
    std::string Row(int row) { return ScreenRowUtf8(row); }
    // This looks through the tones requested so far, so a true answer doesn't say which key caused
    // the beep.
    bool Beeped() {
        for (const Tone& t : RequestedTones())
            if (t == Tone{220, 200}) return true;
        return false;
    }
    std::string LogText() { return ReadText(Path("todo.txt")); }

    CollectingPrinter printer;
    std::unique_ptr<ToDoTool> tool;
    CountryInfo savedCountry_;
};

TEST_F(ToDoToolTest, TheScreenHasTitleHeadingListAndKeyHelp) {
    Plant({ToDoItem("Buy milk", "JS", At(2026, 3, 20, 14, 5), 'A', 3)});
    Open();
    EXPECT_NE(Row(1).find("ToDo list"), std::string::npos);
    EXPECT_EQ(Row(2), "  Description" + std::string(47, ' ') + "Who   When Priority");
    // The frame's two characters on the left and one on the right enclose a 77-character list
    // line, which fills the 80 columns. The who starts after 2 + 58 = 60 characters, the same
    // place as "Who" in the heading above.
    EXPECT_EQ(Row(4), "│ ■Buy milk" + std::string(49, ' ') + "JS   14:05 20Mar A │");
    EXPECT_EQ(Row(5).rfind("│ --end---", 0), 0u);
    EXPECT_EQ(Row(24).rfind("   ↑↓ Scroll ║", 0), 0u);
    EXPECT_NE(Row(25).find("V View attached quirl"), std::string::npos);
    Key(KeyF1);
    EXPECT_EQ(HelpShown(), std::vector<Text>{"ToDoGen"});
}

TEST_F(ToDoToolTest, ThePickListShowsAsManyLinesAsTheScreenLeaves) {
    // Restarting the screen with 30 rows replaces the one SetUp made, and must happen before the
    // tool opens and lays itself out.
    StartHeadless(80, 30);
    Plant(std::vector<ToDoEntry>(40, ToDoItem("same")));
    // The top border is on row 3 and the 24 lines follow, so the bottom border is on row 28; 40
    // entries are more than fit.
    Open();
    // The frame of 30 - 6 lines from row 3; the key help on the last two rows.
    EXPECT_EQ(Row(3 + 24 + 1).rfind("└", 0), 0u);
    EXPECT_EQ(Row(29).rfind("   ↑↓ Scroll ║", 0), 0u);
    Close();
    // The list is planted only after the close, because closing saves the 40 entries and would
    // overwrite it.
    Plant({ToDoItem("one"), ToDoItem("two")});
    Open();
    // The frame shrinks to a short list: 3 lines below row 3 put the bottom border on row 7.
    EXPECT_EQ(Row(3 + 3 + 1).rfind("└", 0), 0u) << "two entries and the closing line";
}

TEST_F(ToDoToolTest, AnEmptyListShowsOnlyTheEndLineAndOnlyAddDoesAnything) {
    Open();
    EXPECT_EQ(Row(4).rfind("│ --end---", 0), 0u);
    // No dialog opens: one would read a key, and none is queued.
    for (const KeyText& key : {KeyText("e"), KeyEnter, KeyText("d"), KeyDel, KeyText("s"), KeyText("f")}) Key(key);
    EXPECT_TRUE(tool->Entries().empty());
    AddEntry("first");
    ASSERT_EQ(Descriptions(tool->Entries()), "first|");
    // The entry went in at index 0, above the highlighted closing line, which thereby moved from 0
    // to 1.
    EXPECT_EQ(tool->Highlight(), 1u) << "the highlight stays on the line it was on";
}

TEST_F(ToDoToolTest, AddGoesBeforeTheHighlightAndEscapeAddsNothing) {
    Open();
    AddEntry("one");
    // The highlight is still on the closing line after "one", so inserting before it appends, and
    // entries come out in the order they were typed.
    AddEntry("two");
    EXPECT_EQ(Descriptions(tool->Entries()), "one|two|");
    Highlight(0);
    AddEntry("zero");
    EXPECT_EQ(Descriptions(tool->Entries()), "zero|one|two|");
    // "zero" took index 0 and pushed "one" to 1, and the highlight went along with "one".
    EXPECT_EQ(tool->Highlight(), 1u);
    QueueKeys("never");
    QueueKey(KeyEsc);
    Key(KeyIns);
    EXPECT_EQ(Descriptions(tool->Entries()), "zero|one|two|");
}

TEST_F(ToDoToolTest, TheFieldsOfTheEditDialogReachTheEntry) {
    Open();
    AddEntry("Dentist", "3/20/26 14:05", "B", "ann");
    ASSERT_EQ(tool->Entries().size(), 1u);
    const ToDoEntry& e = tool->Entries()[0];
    EXPECT_EQ(e.Description, "Dentist");
    EXPECT_EQ(e.Due, At(2026, 3, 20, 14, 5));
    EXPECT_EQ(e.Priority, 'B');
    EXPECT_EQ(e.Who, "ann");
    // The creation stamp is not typed by the test: it is the time on the test clock.
    EXPECT_EQ(e.Created, At(2026, 3, 15, 10, 30));
    EXPECT_EQ(e.AttachedQuirl, 0);
    // Edit: the priority field emptied stores none; Cancel keeps everything.
    Highlight(0);
    // This entry has a due date, so three Tabs are needed to reach the priority: to the date, to
    // its time, and on.
    QueueKey(Tab);
    QueueKey(Tab);
    QueueKey(Tab);
    QueueKey(KeyDel);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key(KeyEnter);
    EXPECT_EQ(tool->Entries()[0].Priority, 0);
    // The typed text must be lost with Esc, so the dialog has to work on a copy and not on the
    // entry itself.
    QueueKeys("XYZ");
    QueueKey(KeyEsc);
    Key("e");
    EXPECT_EQ(tool->Entries()[0].Description, "Dentist");
}

TEST_F(ToDoToolTest, AnEntryWithNoTextAndNoDueDateIsGoneAtTheNextOpening) {
    Open();
    AddEntry("");
    AddEntry("kept");
    // The blank entry stays in the open list and is saved with it; it is dropped when the list is
    // loaded.
    EXPECT_EQ(tool->Entries().size(), 2u);
    Reopen();
    EXPECT_EQ(Descriptions(tool->Entries()), "kept|");
}

TEST_F(ToDoToolTest, TheListIsSavedAtEveryCloseWithTheOldRecordFreed) {
    Open();
    AddEntry("one");
    Close();
    const std::int32_t first = Data.Header.ToDoPos;
    ASSERT_NE(first, 0);
    Open();
    Close();   // unchanged, still written
    // An unchanged list still goes to a new block, and the former one heads the free chain.
    EXPECT_NE(Data.Header.ToDoPos, first);
    EXPECT_EQ(Data.Header.FreeHead, first);
    Open();
    EXPECT_EQ(Descriptions(tool->Entries()), "one|");
}

TEST_F(ToDoToolTest, TwoHundredEntriesRefuseAnotherWithoutADialog) {
    Plant(std::vector<ToDoEntry>(MaxToDoEntries, ToDoItem("full")));
    Open();
    // No keys are queued, so a dialog opening here would have nothing to read; the refusal must
    // come before it.
    Key("a");
    Key(KeyIns);
    EXPECT_EQ(tool->Entries().size(), MaxToDoEntries);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(ToDoToolTest, AttachingTheNextNewQuirlOrOneOfTheGroup) {
    // The attachment refers to a quirl that doesn't exist yet, so the serial is fixed in advance
    // to have a known value.
    Settings.NextSerial = 7;
    Open();
    // Next New Quirl (the preset choice): the serial the next saved quirl will get.
    QueueEdit("with quirl", "", "", "", true);
    // These two keys accept the attach dialog that follows the edit dialog because the box was
    // ticked.
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("a");
    ASSERT_EQ(tool->Entries().size(), 1u);
    EXPECT_EQ(tool->Entries()[0].AttachedQuirl, 7);
    EXPECT_EQ(Row(4).rfind("│ ■wit", 0), 0u);
    // Unticking the box drops the attachment.
    Highlight(0);
    for (int i = 0; i < 6; ++i) QueueKey(Tab);   // to the check box
    // The blank toggles the box, which is ticked because the entry has an attachment. No attach
    // dialog follows, so no keys are queued for one.
    QueueKeys(" ");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key(KeyEnter);
    EXPECT_EQ(tool->Entries()[0].AttachedQuirl, 0);

    // Pick from Group with an empty group.
    for (int i = 0; i < 6; ++i) QueueKey(Tab);   // to the check box
    QueueKeys(" ");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    QueueKeys(" ");   // the second choice
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key(KeyEnter);
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Group Empty - Attach Aborted"});
    // The aborted attach leaves the entry with no serial rather than a half-made attachment.
    EXPECT_EQ(tool->Entries()[0].AttachedQuirl, 0);
}

TEST_F(ToDoToolTest, PickFromGroupAttachesTheQuirlCurrentWhenTheListCloses) {
    SaveNew(Lines({"first quirl"}));
    SaveNew(Lines({"second quirl"}));
    // The group must hold quirls before the tool opens, or the pick would end in the warning for
    // an empty group.
    LoadAllCommand();
    ASSERT_EQ(TheGroup().MemberCount(), 2);
    ui.listChoice = 2;
    Open();
    QueueEdit("pick", "", "", "", true);
    QueueKeys(" ");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("a");
    ASSERT_EQ(ui.listRuns, 1);
    EXPECT_EQ(TheGroup().CurrentIndex(), 2);
    EXPECT_EQ(tool->Entries()[0].AttachedQuirl, TheGroup().Member(2).Serial);
    // The comparison above would also hold if both serials were 0, which stands for no attachment.
    EXPECT_NE(tool->Entries()[0].AttachedQuirl, 0);
}

TEST_F(ToDoToolTest, DeleteLogsTheEntryAndOnlyTheFirstDeletionWritesTheHeadings) {
    Plant({ToDoItem("alpha", "AB"), ToDoItem("bravo"), ToDoItem("charlie")});
    Open();
    Highlight(1);
    // Esc answers the confirmation, so the command is refused with the highlight on a real entry.
    QueueKey(KeyEsc);
    Key("d");
    EXPECT_EQ(tool->Entries().size(), 3u) << "cancelled";
    QueueKey(KeyEnter);
    Key("d");
    EXPECT_EQ(Descriptions(tool->Entries()), "alpha|charlie|");
    EXPECT_EQ(tool->Highlight(), 1u) << "on the entry after the deleted one";
    const std::string heading = "ToDo list - Deleted entries\n\nDescription" + std::string(44, ' ') +
                                "|Who  |Time|When|O|P\n" + std::string(75, '-') + "\n";
    // "bravo" and 52 blanks fill the 57-character description; the empty columns after it add 4,
    // 6, 5 and 4.
    const std::string bravo = "bravo" + std::string(52 + 4 + 6 + 5 + 4, ' ') + "\nCompleted: 03/15/26 10:30\n\n";
    EXPECT_EQ(LogText(), heading + bravo);
    Highlight(0);
    QueueKey(KeyEnter);
    Key(KeyF4);
    // The second deletion adds its own lines and no headings. "AB " and 16 blanks make up the same
    // 19 characters as the empty columns of "bravo".
    EXPECT_EQ(LogText(), heading + bravo + "alpha" + std::string(52, ' ') + "AB " + std::string(16, ' ') +
                             "\nCompleted: 03/15/26 10:30\n\n");
    // On the closing line nothing is deleted.
    Highlight(1);
    Key("*");
    EXPECT_TRUE(Beeped());
    EXPECT_EQ(Descriptions(tool->Entries()), "charlie|");
}

TEST_F(ToDoToolTest, AnEntryWhoseDeletionCannotBeLoggedStays) {
    // A directory with the log's name makes writing the log fail.
    std::filesystem::create_directory(Path("todo.txt"));
    Plant({ToDoItem("alpha")});
    Open();
    QueueKey(KeyEnter);
    Key("d");
    // The log is written before the entry is removed, so a failed write loses nothing.
    EXPECT_EQ(Descriptions(tool->Entries()), "alpha|");
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Unable to write todo.txt"});
}

TEST_F(ToDoToolTest, FindMovesDownToTheMatchAndWarnsFromTheLastEntry) {
    Plant({ToDoItem("Buy milk"), ToDoItem("bread"), ToDoItem("more MILK"), ToDoItem("eggs")});
    Open();
    QueueKeys("milk");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("f");
    // The search starts below the highlighted "Buy milk" and ignores case, so it lands on "more
    // MILK".
    EXPECT_EQ(tool->Highlight(), 2u);
    // The text is remembered: the next find starts from it.
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key(KeyF3);
    // The remembered "milk" occurs again only above the highlight, and the search doesn't wrap.
    // The highlight stays where it was.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Could not find!"});
    EXPECT_EQ(tool->Highlight(), 2u);
    Highlight(3);
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("L");
    EXPECT_EQ(Warnings().size(), 2u) << "from the last entry";
}

TEST_F(ToDoToolTest, SortKeepsTheChoicesHoweverItClosesAndSortsOnlyOnOk) {
    Plant({ToDoItem("c", "", 0, '2'), ToDoItem("a", "", 0, '3'), ToDoItem("b", "", 0, '1')});
    Settings.ToDoSort1 = SortByDescription;
    Settings.ToDoSort2 = SortByDescription;
    Open();
    // One blank moves the first sort key from Description to the next choice. Esc then leaves the
    // list alone but keeps the setting, and the second sort depends on that.
    QueueKeys(" ");   // Priority
    QueueKey(KeyEsc);
    Key("s");
    EXPECT_EQ(Settings.ToDoSort1, SortByPriority);
    EXPECT_EQ(Descriptions(tool->Entries()), "c|a|b|");
    Highlight(0);   // on "c"
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("S");
    EXPECT_EQ(Descriptions(tool->Entries()), "b|c|a|");
    EXPECT_EQ(tool->Highlight(), 1u) << "the highlight follows its entry";
}

TEST_F(ToDoToolTest, SortByDueDatePutsUndatedEntriesFirst) {
    Plant({ToDoItem("late", "", At(2026, 5, 1, 0, 0)), ToDoItem("undated"), ToDoItem("early", "", At(2026, 4, 1, 0, 0))});
    Settings.ToDoSort1 = SortByDueDate;
    Open();
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    Key("s");
    // An entry without a due date has stamp 0, lower than that of a dated one.
    EXPECT_EQ(Descriptions(tool->Entries()), "undated|early|late|");
}

TEST_F(ToDoToolTest, ViewClosesTheListAndShowsTheAttachedQuirl) {
    SaveNew(Lines({"the attached quirl"}));
    SaveNew(Lines({"another"}));
    // The back of the list order is the quirl saved first, which the text shown in the editor
    // confirms below.
    const std::int32_t serial = ReadQuirlRecord(ListOrder().back()).Serial;
    Plant({ToDoItem("plain"), ToDoItem("attached", "", 0, 0, serial)});
    Open();
    Highlight(1);
    EXPECT_FALSE(tool->HandleKey("v"));
    // The group holds just the attached quirl, although two quirls are in the file.
    ASSERT_EQ(TheGroup().MemberCount(), 1);
    EXPECT_EQ(TheGroup().Member(1).Serial, serial);
    EXPECT_EQ(editor.lines, Lines({"the attached quirl"}));
    Reopen();
    // After reopening, the highlight is on "plain", which has nothing attached. The tool warns but
    // closes all the same.
    EXPECT_FALSE(tool->HandleKey("V"));
    EXPECT_EQ(Warnings(), std::vector<std::string>{"No attached quirls"});
}

TEST_F(ToDoToolTest, EscAltXAndTheRightButtonClose) {
    Open();
    EXPECT_FALSE(tool->HandleKey(KeyEsc));
    Reopen();
    // 0x2D is the scan code of X, so this extended key is Alt-X.
    EXPECT_FALSE(tool->HandleKey(ExtendedKey(0x2D)));
    Reopen();
    QueueMouseClick(10, 10, true);
    tool->Run();   // returns: the click is Esc
}

TEST_F(ToDoToolTest, NotEnoughMemoryKeepsTheToolClosed) {
    // One byte less than needed tests the boundary itself.
    SetHeapBudget(ToDoMemoryNeeded - 1);
    ToDoListCommand();
    EXPECT_EQ(Warnings(), std::vector<std::string>{"Not Enough Memory!"});
    // A tool that had opened would have saved its list on closing, so position 0 shows that it
    // never did.
    EXPECT_EQ(Data.Header.ToDoPos, 0);
    // The budget outlives this test and has to be put back for the tests that follow.
    SetHeapBudget(DefaultHeapBudget);
}

// Three entries cover the cases a printout tells apart: undated, overdue, and due later at
// midnight, which prints no time. Setup and reset strings are plain words so that they can be
// recognised in the collected output.
class ToDoPrintTest : public ToDoToolTest {
protected:
    void SetUp() override {
        ToDoToolTest::SetUp();
        Plant({ToDoItem("undated", "AB", 0, 'A'), ToDoItem("past", "", At(2026, 3, 1, 8, 15)),
               ToDoItem("future", "", At(2026, 4, 2, 0, 0), '3')});
        Settings.PrinterSetup = "SETUP";
        Settings.PrinterReset = "RESET";
        Open();
    }
    // The print dialog with `spaces` presses on the range, then "Prepare printer.".
    void Print(int spaces) {
        // Each blank moves to the next range: 0 is all, 1 top to bar, 2 bar to bottom, 3 today or
        // earlier. The dialog starts at "all" every time, so the counts don't add up over several
        // printouts.
        for (int i = 0; i < spaces; ++i) QueueKeys(" ");
        // Two Enter keys finish the range dialog, and the third answers "Prepare printer.".
        QueueKey(KeyEnter);
        QueueKey(KeyEnter);
        QueueKey(KeyEnter);
        Key("p");
    }
    // The printer setup comes first. The title takes its date from the test clock, and each
    // printed line is led by one blank.
    static std::string Head() {
        return "SETUP\r\n ToDo list as of March 15, 2026, Sunday\r\n\r\n Description" + std::string(45, ' ') +
               "|Who  |Time|When|O|P\r\n " + std::string(76, '-') + "\r\n";
    }
    // One blank, then the 76-character print line: "undated" and 50 blanks are the 57 of the
    // description, followed by the who, the empty time and date, and the priority.
    const std::string undated = " undated" + std::string(50, ' ') + "AB " + std::string(1 + 6 + 5 + 2, ' ') + "A \r\n";
    const std::string past = " past" + std::string(53, ' ') + std::string(4, ' ') + "08:15  1Mar!   \r\n";
    const std::string future = " future" + std::string(51, ' ') + std::string(4 + 6, ' ') + " 2Apr  3 \r\n";
    const std::string tail = "\r\n\r\nRESET\r\n";
};

TEST_F(ToDoPrintTest, AllEntriesPrintUnderTheHeadings) {
    Print(0);
    EXPECT_EQ(printer.out, Head() + undated + past + future + tail);
    EXPECT_EQ(printer.jobs, 1);
    std::string lineEnds;
    // There are 4 line ends in the headings (title, blank line, columns, rule), 3 after the
    // entries and 2 before the reset. All of them are sent as codes, unlike the text they end.
    for (int i = 0; i < 4 + 3 + 2; ++i) lineEnds += "\r\n";
    EXPECT_EQ(printer.raw, "SETUP\r\n" + lineEnds + "RESET\r\n") << "headings and entries are text";
}

TEST_F(ToDoPrintTest, TheRangesAroundTheHighlightAndToday) {
    Highlight(1);
    Print(1);
    EXPECT_EQ(printer.out, Head() + undated + past + tail) << "top to highlight bar";
    // The collected output is cleared between printouts, since the printer keeps adding to it.
    printer.out.clear();
    Print(2);
    EXPECT_EQ(printer.out, Head() + past + future + tail) << "highlight bar to bottom";
    printer.out.clear();
    Print(3);
    // The result equals the first one for a different reason: the undated entry and the past one
    // count as due, and the future one does not.
    EXPECT_EQ(printer.out, Head() + undated + past + tail) << "today or earlier";
}

TEST_F(ToDoPrintTest, CancelledDialogsPrintNothing) {
    QueueKey(KeyEsc);
    Key("p");
    QueueKey(KeyEnter);
    QueueKey(KeyEnter);
    // The first two keys accept the range, so this Esc cancels at the second dialog. Not even the
    // setup string may have been sent by then.
    QueueKey(KeyEsc);   // "Prepare printer."
    Key("p");
    EXPECT_EQ(printer.out, "");
}

TEST_F(ToDoPrintTest, AKeyDuringThePrintoutStopsTheListButNotTheReset) {
    // The cut falls after the third character of the first entry's line, which leaves " un" of it.
    const std::size_t cut = Head().size() + 3;
    printer.onSend = [cut](std::size_t sent) {
        // The key is queued from within the send, so it arrives while printing is under way. If it
        // were queued earlier, the print dialogs would read it.
        if (sent == cut) QueueKeys("d");
    };
    Print(0);
    // The reset string still follows, so a stopped printout doesn't leave the printer in its setup
    // state.
    EXPECT_EQ(printer.out, Head() + undated.substr(0, 3) + tail);
    EXPECT_EQ(tool->Entries().size(), 3u) << "the key that stopped the print is not a command";
    // The key was taken from the queue; left there, "d" would be read later as the delete command.
    EXPECT_FALSE(KeyWaiting());
}

}  // namespace
}  // namespace quirls::testing
