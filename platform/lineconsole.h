// Line console: a program that talks in plain lines on its terminal and reads single keys.
//
// The reminder monitor's window is the terminal it runs in, used as a teletype: lines are
// written at the bottom and scroll away into the terminal's own history, and a key counts
// as soon as it is pressed (no Enter). StartLineConsole turns the terminal's echo and line
// editing off and nothing else: no alternate screen, output stays cooked (a line end is
// CR LF). The terminal's settings come back at exit and on the ending signals.
// SIGINT, SIGTERM and SIGHUP do not kill the program: they ask it to end (EndRequested),
// so that it ends the way Esc ends it.
// Without a terminal on standard input no key ever waits, and lines still go to standard
// output.
#pragma once

#include "platform/keyboard.h"

namespace quirls {

void StartLineConsole();
void StopLineConsole();
bool LineConsoleActive();

// Clears the terminal's screen (when standard output is one) and homes the cursor.
void ClearLineConsole();
// Bytes as they are (a BEL rings the terminal's bell).
void LineConsoleWrite(std::string_view bytes);

// A key has been typed and not read yet.
bool ConsoleKeyWaiting();
// Waits at most `ms` for a key; true as soon as one is waiting (or an end was asked for).
bool WaitForConsoleKey(int ms);
// The next key (decoded as the main program decodes keys: Esc is a lone ESC, an arrow key
// is one key). Waits for one.
KeyText ReadConsoleKey();

// A signal asked the program to end.
bool EndRequested();

}  // namespace quirls
