// The quirl dialogs, the project dialogs and the import/export dialogs, driven by keys in
// headless mode against a real data file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/notes/groupfile_fixture.h"
#include "notes/alarmqueue.h"
#include "notes/groupfile.h"
#include "notes/projects.h"
#include "notes/quirldialogs.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

const KeyText Tab = "\t";
const KeyText Enter = "\r";
const KeyText Esc = "\x1b";
const KeyText CtrlY = "\x19";
const KeyText Down = ExtendedKey(ScanDown);
const KeyText F1 = ExtendedKey(ScanF1);

void Keys(std::initializer_list<KeyText> keys) {
    for (const KeyText& k : keys) QueueKey(k);
}

// The screen as it stood when F1 was pressed in a field.
std::vector<std::string> HelpScreen;
std::vector<std::vector<unsigned char>> HelpScreenAttrs;
void CaptureScreen(const Text&) {
    HelpScreen.clear();
    HelpScreenAttrs.clear();
    for (int row = 1; row <= ScreenRows; ++row) {
        HelpScreen.push_back(ScreenRowUtf8(row));
        HelpScreenAttrs.push_back(ScreenRowAttrs(row));
    }
}
bool ScreenHas(const std::string& text) {
    for (const std::string& row : HelpScreen)
        if (row.find(text) != std::string::npos) return true;
    return false;
}

class QuirlDialogsTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        SetDialogHelp(&CaptureScreen);
        HelpScreen.clear();
        ClearAlarmQueue();
    }
    void TearDown() override {
        SetDialogHelp(nullptr);
        StoreFixture::TearDown();
    }
    // Shows member `index` freshly loaded.
    void Show(std::uint16_t index) {
        TheGroup().GoToMember(0);
        TheGroup().GoToMember(index);
    }
};

TEST_F(QuirlDialogsTest, SettingsDialogShowsNeverWithoutAReminderAndEscapeChangesNothing) {
    QuirlSettings s = Defaults();
    s.Created = At(1992, 6, 15, 9, 5);
    Store({Text("text")}, s);
    Show(1);
    Keys({F1, Esc});
    EditQuirlSettings();
    EXPECT_TRUE(ScreenHas("Created: 06/15/92 09:05"));
    EXPECT_TRUE(ScreenHas("Activate at: Never"));
    EXPECT_TRUE(ScreenHas("Project: <none>"));
    EXPECT_FALSE(CurrentQuirlSettings.dirty);
    EXPECT_EQ(CurrentQuirlSettings.Modified, 0u);

    CurrentQuirlSettings.Activate = At(2027, 1, 31, 7, 45);
    CurrentQuirlSettings.Project = 9;   // a number with no name shows an empty name
    Keys({F1, Esc});
    EditQuirlSettings();
    EXPECT_TRUE(ScreenHas("Activate at: 01/31/27 07:45"));
    EXPECT_FALSE(ScreenHas("General"));
    EXPECT_EQ(CurrentQuirlSettings.Project, 9);
}

// Encrypt on: the next save stores the body scrambled, and the text loads unchanged.
TEST_F(QuirlDialogsTest, EncryptAndUnindexedInTheSettingsDialogTakeEffectAtTheNextSave) {
    std::vector<Text> text = {Text("plain words"), Text::FromBytes("\x82\xE1 and more")};
    Store(text, Defaults());
    Show(1);
    ASSERT_NE(Members()[0].record.IndexPos, 0);
    Show(1);
    Keys({Tab, " ", Tab, " ", Enter, Enter});   // Protect, Unindexed on, Encrypt on, OK
    EditQuirlSettings();
    EXPECT_TRUE(CurrentQuirlSettings.IsEncrypted());
    EXPECT_EQ(CurrentQuirlSettings.Unindexed, 1);
    EXPECT_EQ(CurrentQuirlSettings.Modified, FixedNow());
    TheGroup().GoToMember(0);   // saves the changed member

    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].settings.IsEncrypted());
    EXPECT_EQ(got[0].record.IndexPos, 0);   // unindexed: the word list is gone
    EXPECT_EQ(got[0].lines, text);
    EXPECT_EQ(LoadBlock(got[0].record.BodyPos), EncodeBody(text, true));
}

TEST_F(QuirlDialogsTest, OkInTheSettingsDialogTouchesEvenWithoutChanges) {
    Store({Text("x")}, Defaults());
    Show(1);
    Keys({Enter, Enter});
    EditQuirlSettings();
    EXPECT_TRUE(CurrentQuirlSettings.dirty);
    EXPECT_EQ(CurrentQuirlSettings.Modified, FixedNow());
    EXPECT_FALSE(TheEditorLink().IsChanged());   // the text stays as it was
}

TEST_F(QuirlDialogsTest, ClearingTheReminderStoresNoReminder) {
    QuirlSettings s = Defaults();
    s.Activate = At(2027, 3, 1, 12, 0);
    Store({Text("remind me")}, s);
    AddAlarmTime(static_cast<std::int32_t>(s.Activate));
    Show(1);
    ASSERT_EQ(CurrentQuirlSettings.Activate, s.Activate);
    Keys({CtrlY, Enter, Enter});
    EditReminderDate();
    EXPECT_EQ(CurrentQuirlSettings.Activate, 0u);
    EXPECT_EQ(NextAlarmTime(), NoAlarmTime);   // the old time was withdrawn
    TheGroup().GoToMember(0);
    EXPECT_EQ(Members()[0].record.HasReminder, 0);
}

TEST_F(QuirlDialogsTest, ReminderTypedIsStoredAndQueued) {
    Store({Text("remind me")}, Defaults());
    Show(1);
    QueueKeys("12/25/27 10:30");
    Keys({Enter, Enter});
    EditReminderDate();
    EXPECT_EQ(CurrentQuirlSettings.Activate, At(2027, 12, 25, 10, 30));
    EXPECT_EQ(NextAlarmTime(), static_cast<std::int32_t>(At(2027, 12, 25, 10, 30)));
    TheGroup().GoToMember(0);
    auto got = Members();
    EXPECT_EQ(got[0].record.HasReminder, 1);
    EXPECT_EQ(got[0].settings.Activate, At(2027, 12, 25, 10, 30));
}

// The date field stands out from the dialog on a monochrome screen (a new data file's), empty
// or holding a date: its 15 cells in 07h inside the dialog's 70h, the cursor at its start.
TEST_F(QuirlDialogsTest, ReminderFieldIsVisibleOnAMonochromeScreen) {
    const std::uint8_t savedColor = IsColor;
    IsColor = 0;
    Store({Text("remind me")}, Defaults());
    for (DateStamp activate : {DateStamp{0}, At(2027, 3, 1, 12, 0)}) {
        SCOPED_TRACE(activate);
        Show(1);
        CurrentQuirlSettings.Activate = activate;
        Keys({F1, Esc});
        EditReminderDate();
        ASSERT_FALSE(HelpScreen.empty());
        // The dialog of 53 x 13 is centred: frame at column 14, row 7; the field at (2, 6).
        const int row = 7 + 6, col = 14 + 2;
        const auto& attrs = HelpScreenAttrs[row - 1];
        EXPECT_EQ(attrs[col - 2], 0x70);
        for (int c = col; c < col + 15; ++c) EXPECT_EQ(attrs[c - 1], 0x07) << c;
        EXPECT_EQ(attrs[col + 15 - 1], 0x70);
        if (activate != 0) {
            EXPECT_NE(HelpScreen[row - 1].find("03/01/27 12:00"), std::string::npos);
        }
    }
    IsColor = savedColor;
}

TEST_F(QuirlDialogsTest, EscapeInTheReminderDialogKeepsTheDateButTouches) {
    QuirlSettings s = Defaults();
    s.Activate = At(2027, 3, 1, 12, 0);
    Store({Text("x")}, s);
    Show(1);
    QueueKeys("01/01/28 00:00");
    Keys({Esc});
    EditReminderDate();
    EXPECT_EQ(CurrentQuirlSettings.Activate, s.Activate);
    EXPECT_EQ(CurrentQuirlSettings.Modified, FixedNow());
    EXPECT_TRUE(CurrentQuirlSettings.dirty);
    EXPECT_EQ(NextAlarmTime(), static_cast<std::int32_t>(s.Activate));   // offered again
}

TEST_F(QuirlDialogsTest, OverrideEncryptedOnScramblesEveryBody) {
    std::vector<std::vector<Text>> texts = {{Text("first")}, {Text("second"), Text("two lines")}};
    for (const auto& t : texts) Store(t, Defaults());
    Keys({Tab, Tab, " ", Enter, Enter});   // Encrypted: Set to ON
    OverrideGroup();
    EXPECT_EQ(TheGroup().CurrentIndex(), 1);   // the first member is shown at the end

    auto got = Members();
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got[i].settings.IsEncrypted());
        EXPECT_FALSE(got[i].settings.IsProtected());
        EXPECT_EQ(got[i].lines, texts[i]);
        EXPECT_EQ(LoadBlock(got[i].record.BodyPos), EncodeBody(texts[i], true));
        EXPECT_EQ(got[i].settings.Modified, FixedNow());
    }
}

TEST_F(QuirlDialogsTest, OverrideProjectSetIfNoneChangesOnlyQuirlsWithoutOne) {
    for (std::uint8_t project : {0, 3, 0}) {
        QuirlSettings s = Defaults();
        s.Project = project;
        Store({Text("q")}, s);
    }
    // Project choice "Set if <none>", then the pop-up: <none>, General; pick General.
    Keys({Tab, Tab, Tab, " ", " ", Tab, Down, Enter, Enter});
    OverrideGroup();
    auto got = Members();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].settings.Project, 1);
    EXPECT_EQ(got[1].settings.Project, 3);
    EXPECT_EQ(got[2].settings.Project, 1);
    EXPECT_EQ(got[0].record.Project, 1);
    EXPECT_EQ(got[1].settings.Flags, 0);
}

TEST_F(QuirlDialogsTest, OverrideOfAnEmptyGroupWarns) {
    OverrideGroup();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], Text("Group Empty!"));
}

TEST_F(QuirlDialogsTest, NewDataFileOffersNoneAndGeneral) {
    auto choices = ProjectChoices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].text, Text("<none>  "));   // padded to the longest name + 1
    EXPECT_EQ(choices[0].value, 0);
    EXPECT_EQ(choices[1].text, Text("General "));
    EXPECT_EQ(choices[1].value, 1);
    EXPECT_EQ(ProjectPopupRow(), 11);

    Projects.ProjectNames[4] = "Garden";
    Projects.ProjectNames[20] = "A much longer name";
    choices = ProjectChoices();
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[2].value, 4);
    EXPECT_EQ(choices[3].value, 20);
    EXPECT_EQ(choices[3].text.size(), 19u);
    EXPECT_EQ(ProjectPopupRow(), 10);
}

TEST_F(QuirlDialogsTest, ProjectNamesAreTrimmedAndNameOneComesBack) {
    Keys({CtrlY, Tab});
    QueueKeys("  Work  ");
    Keys({Enter, Enter});
    EditProjectNames();
    EXPECT_EQ(Projects.ProjectNames[1], Text("General"));
    EXPECT_EQ(Projects.ProjectNames[2], Text("Work"));
    auto choices = ProjectChoices();
    ASSERT_EQ(choices.size(), 3u);

    // Clearing another name takes it out of the pop-up; Cancel puts everything back.
    Keys({Tab, CtrlY, Esc});
    EditProjectNames();
    EXPECT_EQ(Projects.ProjectNames[2], Text("Work"));
    Keys({Tab, CtrlY, Enter, Enter});
    EditProjectNames();
    EXPECT_TRUE(Projects.ProjectNames[2].empty());
    EXPECT_EQ(ProjectChoices().size(), 2u);
}

TEST_F(QuirlDialogsTest, ActiveSwitchesAreToggledAndCancelRestores) {
    Keys({" ", Tab, " ", Enter, Enter});
    EditActiveProjects();
    EXPECT_EQ(Projects.ProjectActive[1], 0);
    EXPECT_EQ(Projects.ProjectActive[2], 0);
    EXPECT_EQ(Projects.ProjectActive[0], 1);   // no check box for "no project"
    Keys({" ", Esc});
    EditActiveProjects();
    EXPECT_EQ(Projects.ProjectActive[1], 0);
}

// The question about text in the New record before an import.
TEST_F(QuirlDialogsTest, NewRecordTextIsSavedJunkedOrKept) {
    WriteBytes("in.txt", "imported\n~\n");
    struct Case {
        KeyText key;
        bool imports;
        std::size_t quirlsAfter;   // the New record saved counts too
        bool newRecordKept;
    } cases[] = {
        {"S", true, 2, false},
        {"j", true, 1, false},
        {Esc, false, 0, true},
        {"A", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.bytes());
        TheGroup().ClearGroup();
        std::int32_t before = Settings.QuirlCount;
        editor.SetText({Text("typed")});
        QueueKey(c.key);
        EXPECT_EQ(ImportMatchingFiles(Path("in.txt"), Text("~"), false, true), c.imports);
        EXPECT_EQ(Settings.QuirlCount - before, static_cast<std::int32_t>(c.quirlsAfter));
        TheGroup().GoToMember(0);
        EXPECT_EQ(editor.lines.size(), c.newRecordKept ? 1u : 0u);
    }
}

TEST_F(QuirlDialogsTest, ExportAndImportCommandsUseAndKeepTheirSettings) {
    Store({Text("exported")}, Defaults());
    Settings.GroupFileName = Path("cmd.txt");
    Settings.Separator = "%%";
    Keys({Tab, Tab, " ", Enter, Enter});   // file name, separator, "Include settings", OK
    ExportGroup();
    EXPECT_EQ(ReadBytes("cmd.txt"), "<<CREATED:12/20/26 10:00>>\nexported\n%%\n");

    TheGroup().ClearGroup();
    Settings.Separator = "~";
    Keys({Tab});
    QueueKeys("\x19%%");   // Ctrl-Y, then the separator
    Keys({Enter, Enter});
    ImportGroup();
    EXPECT_EQ(Settings.Separator, Text("%%"));
    EXPECT_EQ(Settings.GroupFileName, Path("cmd.txt"));
    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, std::vector<Text>{Text("exported")});

    // Cancel changes nothing.
    Settings.Separator = "~";
    Keys({Esc});
    ImportGroup();
    EXPECT_EQ(Settings.Separator, Text("~"));
    EXPECT_EQ(TheGroup().MemberCount(), 1);
}

}  // namespace
}  // namespace quirls
