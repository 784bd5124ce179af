// Windows 3.0 as a GTK 3 window: the few Windows services the desktop monitor calls.
//
// StartWindowing opens the display (false without one). The text window is a character
// view of a fixed size in a monospace font: lines are written at the bottom and scroll
// up, a line longer than the view goes on in the next, and the characters typed into it
// wait in a queue until read (Esc is 1Bh). Alt-F4 or the window's close button closes it.
// SetTimer and KillTimer are GLib time-outs that only wake the loop; GetMessage is one
// blocking turn of the main loop (0 once the text window is closed); MessageBeep is the
// display's bell; MessageBox a modal message dialog with the information icon and the
// named buttons; WinExec starts a command in the user's terminal emulator.
//
// With QUIRLS_WINDOW_TRANSCRIPT naming a file, every line written to the text window and
// every message box (caption, text, answer) is appended to it as well: what the window
// showed, for tests that drive the program on a virtual display.
#pragma once

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/text.h"

namespace quirls {

bool StartWindowing();

// The one text window.
bool CreateTextWindow(const std::string& title, int cols, int rows);
void SetTextWindowTitle(const std::string& title);
void WriteTextWindowLine(const Text& line);
bool TextKeyWaiting();
KeyText ReadTextKey();   // empty when none is waiting
bool TextWindowClosed();

unsigned SetTimer(unsigned milliseconds);   // the timer's id, 0 when none could be made
void KillTimer(unsigned id);
int GetMessage();
// Handles what has come (keys, redraws, a close) without waiting: a long piece of work
// calls it now and then, so the window stays alive meanwhile.
void PeekMessages();

void MessageBeep(unsigned type);

inline constexpr unsigned MB_OK = 0x00, MB_YESNO = 0x04, MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1, IDYES = 6, IDNO = 7;
// The answer (IDOK, IDYES, IDNO), 0 when the box could not be shown. Closing a Yes/No box
// without an answer is No, an OK box OK.
int MessageBox(const std::string& text, const std::string& caption, unsigned style);

// Starts `command` (an argument vector, never shell text) in a terminal emulator: the
// first of $TERMINAL, x-terminal-emulator and xterm that can be started, each given
// "-e" and the command. 33 when one was started, 2 when none could be.
inline constexpr int SW_SHOWNORMAL = 1;
int WinExec(const std::vector<std::string>& command, int show);
// The command lines tried, in order, for a value of $TERMINAL (empty: unset).
std::vector<std::vector<std::string>> TerminalCommands(const std::vector<std::string>& command,
                                                       const std::string& terminal);

}  // namespace quirls
