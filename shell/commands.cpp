// Where each command of the program is bound to the code that does it, one line each.
#include "shell/commands.h"

#include "alarm/alarmhandoff.h"
#include "editor/maineditor.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "notes/maineditorlink.h"
#include "notes/notesscreen.h"
#include "notes/projects.h"
#include "notes/quirldialogs.h"
#include "shell/mainloop.h"
#include "shell/mainscreen.h"
#include "shell/splash.h"
#include "tools/appointments.h"
#include "tools/appointmentstore.h"
#include "tools/calculator.h"
#include "tools/dialer.h"
#include "tools/launcher.h"
#include "tools/monthcalendar.h"
#include "tools/printing.h"
#include "tools/setup.h"
#include "tools/todo.h"

namespace quirls {

// Edit
void CmdMarkBlock() { TheMainEditor->MarkBlockCommand(); }
void CmdDeleteBlock() { TheMainEditor->DeleteBlockCommand(); }
void CmdCopyBlock() { TheMainEditor->CopyBlockCommand(); }
void CmdPaste() { TheMainEditor->PasteCommand(); }
void CmdWriteBlock() { TheMainEditor->WriteBlockCommand(); }
void CmdViewClipboard() { TheMainEditor->ViewClipboardCommand(); }
void CmdImportText() { TheMainEditor->ImportCommand(); }
void CmdInsertNow() { TheMainEditor->InsertNowCommand(); }
void CmdFindText() { TheMainEditor->FindCommand(); }
// Find
void CmdFindByWord() { FindWordsCommand(); }
void CmdFindWordAtCursor() { FindWordAtCursorCommand(); }
void CmdFindByDate() { FindByDateCommand(); }
void CmdFindRemindersNow() { FindRemindersCommand(false); }
void CmdLoadAll() { LoadAllCommand(); }
// Quirl
void CmdSaveQuirl() { SaveQuirlCommand(); }
void CmdDeleteQuirl() { DeleteQuirlCommand(); }
void CmdSetReminder() { EditReminderDate(); }
void CmdQuirlSettings() { EditQuirlSettings(); }
void CmdPrintQuirl() { PrintQuirlCommand(); }
// Group
void CmdNextQuirl() { NextQuirlCommand(); }
void CmdPreviousQuirl() { PreviousQuirlCommand(); }
void CmdJumpToNew() { JumpToNewCommand(); }
void CmdRejectQuirl() { RejectQuirlCommand(); }
void CmdImportGroup() { ImportGroup(); }
void CmdExportGroup() { ExportGroup(); }
void CmdDeleteAllInGroup() { DeleteAllCommand(); }
void CmdListGroup() { ListGroupCommand(); }
void CmdClearGroup() { ClearGroupCommand(); }
void CmdSelectThisOnly() { SelectThisOnlyCommand(); }
void CmdOverrideSettings() { OverrideGroup(); }
// Tools
void CmdMonthlyCalendar() { RunMonthlyCalendar(); }
void CmdCalculator() { CalculatorCommand(); }
void CmdPhoneDialer() { PhoneDialerCommand(); }
void CmdDosShell() { DosShell(); }
void CmdToDoList() { ToDoListCommand(); }
void CmdLaunchApplication() { LaunchApplication(); }
void CmdAppointmentCalendar() { RunAppointmentCalendar(); }
// SetUp
void CmdSetupQuirls() { SetupQuirlsDialog(); }
void CmdSetupCountry() { SetupCountryDialog(); }
void CmdSetupDialer() { SetupDialerDialog(); }
void CmdSetupSecurity() { SetupSecurityDialog(); }
void CmdPrinterSetup() { PrinterSetupDialog(); }
void CmdProjectNamesEdit() { EditProjectNames(); }
void CmdActiveProjectsEdit() { EditActiveProjects(); }
// Quit and Help
void CmdQuit() { ExitHandler(); }
void CmdShowAbout() { ShowAbout(); }

// The editor of the current quirl. Start-up makes it before the main loop runs; the
// guards keep the screen usable in the moments before that and after shutdown.
void EditorHandleKey(Text& key) {
    if (TheMainEditor) TheMainEditor->HandleKey(key, IsGlyphKey(key, LastScan));
}
void EditorRefresh() {
    if (TheMainEditor) TheMainEditor->Flush();
}
bool EditorIsBlank() { return !TheQuirlText || TheQuirlText->IsBlank(); }
void EditorClear() {
    if (!TheMainEditor) return;
    TheQuirlText->Clear();
    TheMainEditor->NewText();
    // Nothing typed since the text was emptied: the key line's mark says so at once.
    TheQuirlText->modified = false;
    ShowModifiedMark(false);
    TheMainView->MarkAll();
}
bool EditorModified() { return TheQuirlText && TheQuirlText->modified; }
bool EditorMarking() { return TheMainEditor && TheMainEditor->blockMode; }

// The group.
void GoToNewRecord() { TheGroup().GoToMember(0); }
std::uint16_t GroupSize() { return TheGroup().MemberCount(); }

// Start-up and shutdown.
void CreateWorkingObjects() {
    CreateMainEditor(TheKeyLine());
    TheMainView->Open();
    TheMainView->MarkAll();
    InstallNotesScreen().showPosition = ShowGroupPosition;
    InstallMainEditorLink();   // once the main editor exists; until then the link is in memory
    CurrentQuirlSettings.Init();
    InstallAppointmentAlarmFeed();
}
void DisposeWorkingObjects() {
    SetEditorLink(nullptr);
    DisposeMainEditor();
}
void FindDueReminders(bool reminderRun) { FindRemindersCommand(reminderRun); }
Text AppointmentNow() { return AppointmentTextNow(); }
bool SplashAndPassword() { return ShowSplashAndPassword(); }
void AlarmHandOffAtStart() {
    FindResidentAlarm();
    ResidentAlarmLoaded = AlarmPresent;
    AlarmProgramStarted();
    FetchAlarmQueue();
    // Every reminder search hands the refreshed queue over.
    AlarmHooks().HandOff = HandAlarmQueue;
}
void AlarmHandOffAtEnd() {
    HandAlarmQueue();
    AlarmProgramEnded();
}

}  // namespace quirls
