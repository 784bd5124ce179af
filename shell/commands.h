// The program's commands: what every menu item, shortcut, key-line label and main-loop key
// runs. The menu tree, the key line and the main loop call these names only; each is bound
// to the code that does the work in shell/commands.cpp, one line per command.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace quirls {

// Edit
void CmdMarkBlock();
void CmdDeleteBlock();
void CmdCopyBlock();
void CmdPaste();
void CmdWriteBlock();
void CmdViewClipboard();
void CmdImportText();
void CmdInsertNow();
void CmdFindText();
// Find
void CmdFindByWord();
void CmdFindWordAtCursor();
void CmdFindByDate();
void CmdFindRemindersNow();
void CmdLoadAll();
// Quirl
void CmdSaveQuirl();
void CmdDeleteQuirl();
void CmdSetReminder();
void CmdQuirlSettings();
void CmdPrintQuirl();
// Group
void CmdNextQuirl();
void CmdPreviousQuirl();
void CmdJumpToNew();
void CmdRejectQuirl();
void CmdImportGroup();
void CmdExportGroup();
void CmdDeleteAllInGroup();
void CmdListGroup();
void CmdClearGroup();
void CmdSelectThisOnly();
void CmdOverrideSettings();
// Tools
void CmdMonthlyCalendar();
void CmdCalculator();
void CmdPhoneDialer();
void CmdDosShell();
void CmdToDoList();
void CmdLaunchApplication();
void CmdAppointmentCalendar();
// SetUp
void CmdSetupQuirls();
void CmdSetupCountry();
void CmdSetupDialer();
void CmdSetupSecurity();
void CmdPrinterSetup();
void CmdProjectNamesEdit();
void CmdActiveProjectsEdit();
// Quit
void CmdQuit();   // the exit handler (shell/mainloop.cpp)
// Help
void CmdShowAbout();

// The current quirl in the editor, as the main loop and the exit handler need it. Bound in
// shell/commands.cpp like the commands; until the editor is there they answer "blank" and
// do nothing.
void EditorHandleKey(Text& key);  // the key as the editor leaves it
void EditorRefresh();             // the editor window and the editor redraw what changed
bool EditorIsBlank();
void EditorClear();               // empties the New record and redraws
bool EditorModified();
bool EditorMarking();              // a block is being marked

// The group's side of the main screen, bound like the editor's.
void GoToNewRecord();             // shows the New record (the exit handler's first step)
std::uint16_t GroupSize();

// Start-up and shutdown of the working objects (group, editor, current quirl settings) and
// the reminder steps of a start; bound like the commands.
void CreateWorkingObjects();
void DisposeWorkingObjects();
void FindDueReminders(bool reminderRun);   // the search behind Find reminders for Now
Text AppointmentNow();                      // today's calendar slot for the current time
// The splash and the system password; false ends the program (a wrong password).
bool SplashAndPassword();
// The resident alarm: told the program runs (its queue fetched) at start, handed the queue
// and told the program has ended at shutdown.
void AlarmHandOffAtStart();
void AlarmHandOffAtEnd();

}  // namespace quirls
