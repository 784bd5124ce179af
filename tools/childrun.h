// Running another program from the main program: a launcher entry or the command shell.
//
// Both flush the data file first (it stays open and locked while the child runs), clear the
// screen in a full-screen window that saves it, run the child on a pseudo-terminal of its own
// (platform/childpty.h) and give the screen back afterwards. A screen captured with the
// capture key while the child ran replaces the main editor's clipboard when it ends.
#pragma once

#include <vector>

#include "platform/text.h"
#include "tools/launcherlist.h"

namespace quirls {

// The first line of the shell's screen: the shell's own words, then the capture key.
Text ShellBanner();

// The entry's program through the command interpreter ("-c" and its command line) in the
// entry's directory; "No such directory" when that cannot be entered. How the program ended
// is not reported.
void RunProgramEntry(const ProgramEntry& entry);
// The command interpreter itself; "Unable to Shell" when it cannot be started.
void RunDosShell();

// The clipboard lines of a captured screen: one per row, cut to 78 characters, without
// trailing blanks.
std::vector<Text> CaptureLines(const std::vector<Text>& rows);
// Replaces the main editor's clipboard with the captured screen's lines.
void PutCaptureInClipboard(const std::vector<Text>& rows);

}  // namespace quirls
