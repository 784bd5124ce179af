// Test scaffolding for the notes layer: a fresh data file, a plain in-memory editor, and a
// user interface whose answers are scripted and whose messages are recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/notesui.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "tests/datafile/fixture.h"

namespace quirls::testing {

// Lets tests of the notes commands run on a real data file with no screen and no user. NotesTest
// opens the file and registers its own editor and ScriptedUi through global links; the commands
// then call back into ScriptedUi, which answers from fields the test set beforehand and records
// what it was asked. Answers are therefore set before the command runs and records read after it.
// The group, the links and the clock are global state, so SetUp puts them in place and TearDown
// undoes them for the next test.
class ScriptedUi : public NotesUi {
public:
    void Inform(const Text& message) override { informs.push_back(ToUtf8(message)); }
    // Status boxes still open: every one opened must be closed again.
    void OpenStatus(const Text&) override { ++statusOpen; }
    void CloseStatus() override { --statusOpen; }
    void ShowGroupStatus(std::uint16_t count, std::uint16_t index) override {
        statusCount = count;
        statusIndex = index;
    }
    void AskReminder() override {
        ++reminderAsked;
        // With no scripted reminder Activate stays as it was, but the settings are touched either
        // way.
        if (reminder) CurrentQuirlSettings.Activate = *reminder;
        CurrentQuirlSettings.Touch();
    }
    bool ConfirmDelete() override {
        ++deleteAsked;
        return confirmDelete;
    }
    bool AskDeleteAll(std::uint16_t size, bool& confirmEach, OnProtected& onProtected) override {
        deleteAllSize = size;
        confirmEachDefault = confirmEach;
        // The dialog's defaults are recorded before this point, and a refusal leaves both output
        // arguments unchanged.
        if (!deleteAllOk) return false;
        confirmEach = deleteAllConfirmEach;
        onProtected = deleteAllProtected;
        return true;
    }
    EachDeleteAnswer AskEachDelete() override {
        // A script that runs out answers Abort, so a delete loop longer than the test expected is
        // told to stop.
        if (eachAnswers.empty()) return EachDeleteAnswer::Abort;
        EachDeleteAnswer a = eachAnswers.front();
        eachAnswers.pop_front();
        return a;
    }
    bool AskDeleteProtected() override {
        ++protectedAsked;
        return protectedAnswer;
    }
    bool EscapeWaiting() override {
        // Counts calls down: with escapeAfter at 2 the answers are false, false, true. The count
        // then stands at -1, which means no Escape, so later calls give false again.
        if (escapeAfter < 0) return false;
        return escapeAfter-- == 0;
    }
    std::optional<std::uint16_t> RunGroupList(Group& group, const Text& message) override {
        ++listRuns;
        listOpenedAt = group.CurrentIndex();
        listMessage = ToUtf8(message);
        // Asks for the title of each member, counted from 1, as a list window showing them all
        // would. The current index is noted before this.
        for (std::uint16_t i = 1; i <= group.MemberCount(); ++i) group.EnsureTitle(i);
        return listChoice;
    }
    std::optional<Text> AskFindWords(const Text& text, FindHistory&) override {
        dialogStartText = ToUtf8(text);
        // An empty queue and a queued nullopt both answer with no text; the latter lets a test
        // script a refusal between two answers.
        if (findTexts.empty()) return std::nullopt;
        std::optional<Text> t = findTexts.front();
        findTexts.pop_front();
        return t;
    }
    bool AskDateRanges(DateRanges& r) override {
        dialogRanges = r;
        // Unlike findTexts, this answer is not used up: it serves each later call until the test
        // changes it.
        if (!dateAnswer) return false;
        r = *dateAnswer;
        return true;
    }

    std::vector<std::string> informs;
    std::uint16_t statusCount = 0, statusIndex = 0;
    int statusOpen = 0;
    std::optional<PackedDateTime> reminder;
    int reminderAsked = 0;
    bool confirmDelete = true;
    int deleteAsked = 0;
    bool deleteAllOk = true, deleteAllConfirmEach = false, confirmEachDefault = false;
    OnProtected deleteAllProtected = OnProtected::Ask;
    std::uint16_t deleteAllSize = 0;
    std::deque<EachDeleteAnswer> eachAnswers;
    bool protectedAnswer = false;
    int protectedAsked = 0;
    int escapeAfter = -1;
    std::optional<std::uint16_t> listChoice;
    std::string listMessage;   // shown over the list window
    int listRuns = 0;
    std::uint16_t listOpenedAt = 0;
    std::deque<std::optional<Text>> findTexts;
    std::string dialogStartText;
    std::optional<DateRanges> dateAnswer;
    DateRanges dialogRanges;
};

inline PackedDateTime Stamp(int y, int mo, int d, int h, int mi) {
    return PackDateTime(DateTime{y, mo, d, 0, h, mi, 0, 0});
}

// A data file opened in a temporary directory, with the group emptied and the editor and
// user interface replaced by test doubles. The clock stands at 15 March 2026 10:30.
class NotesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        SetClock(2026, 3, 15, 10, 30);
        file = Path("QUIRLS.DAT");
        CreateDataFile(file);
        // A failure here leaves SetUp at once, and GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_EQ(OpenDataFile(file), 0);
        SetEditorLink(&editor);
        SetNotesUi(&ui);
        ResetGroup();
        CurrentQuirlSettings.Init();
        Settings.NoReminderPrompt = 1;
    }
    void TearDown() override {
        ResetGroup();
        // The links point at members of this fixture, which is destroyed after the test, so they
        // must be cleared or they would dangle.
        SetEditorLink(nullptr);
        SetNotesUi(nullptr);
        SetClockOverride(std::nullopt);
        TempDirTest::TearDown();
    }
    static void ResetGroup() { TheGroup() = Group(); }
    static void SetClock(int y, int mo, int d, int h, int mi) {
        SetClockOverride(DateTime{y, mo, d, 0, h, mi, 0, 0});
    }

    // Types `lines` into the New record and saves it as F2 does; returns its position.
    std::int32_t SaveNew(std::vector<Text> lines) {
        editor.SetText(std::move(lines));
        SaveQuirlCommand();
        // Relies on a new quirl becoming the head of the list. If the command adds none, this is
        // the position of the earlier head, or 0 for an empty list.
        return Data.Header.FirstQuirl;
    }

    // The positions of the quirl list from FirstQuirl on.
    std::vector<std::int32_t> ListOrder() {
        std::vector<std::int32_t> order;
        // The limit of 1000 ends the walk on a list that loops; a longer list is cut off there.
        for (std::int32_t p = Data.Header.FirstQuirl; p != 0 && order.size() < 1000;
             p = ReadQuirlRecord(p).NextQuirl)
            order.push_back(p);
        return order;
    }

    std::vector<std::uint8_t> BlockData(std::int32_t position) { return LoadBlock(position); }

    std::string file;
    MemoryEditor editor;
    ScriptedUi ui;
};

inline std::vector<Text> Lines(std::initializer_list<const char*> lines) {
    std::vector<Text> out;
    for (const char* l : lines) out.push_back(Text(l));
    return out;
}

}  // namespace quirls::testing
