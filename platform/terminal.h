// Terminal: taking the user's terminal over as the program's screen and keyboard.
//
// StartTerminal puts the terminal in raw mode, enters the alternate screen and asks for
// application cursor keys and keypad, xterm's keypad-NumLock mode 1035 off and its Meta/Alt
// sending ESC (1036, 1039), modifyOtherKeys, the kitty keyboard protocol (keypad keys as
// their own codes, with the shifted key and the text typed) and SGR mouse reports with
// button-event tracking (not under GNU screen, which would hold every lone Esc). It also
// tells the key decoder which terminal it reads (TERM, and inside tmux tmux's client's).
// StopTerminal takes every one of those back, restores the cursor and the termios settings
// and leaves the alternate screen; it also runs at exit, after a fatal error and on
// SIGINT, SIGQUIT and the crash signals. A SIGTSTP from outside gives the terminal back
// while the program is stopped and takes it again, repainted, on SIGCONT.
// The end without the user (SIGHUP, SIGTERM, the terminal's input ending) is reported to
// the end procedure first: see SetEndProcedure.
#pragma once

#include <string>
#include <vector>

namespace quirls {

// The smallest terminal the screen layout fits: the menu bar, the status line, the editor
// and the key line need 24 rows (a tmux pane in a 25-row window has 24).
inline constexpr int MinScreenCols = 80;
inline constexpr int MinScreenRows = 24;

// What to tell the user about a terminal of `cols` x `rows` that is too small: what is
// needed, what it has, and how to fix it (at start, or while the program runs).
std::vector<std::string> TooSmallMessage(int cols, int rows, bool running);

enum class TerminalStart {
    Started,
    TooSmall,      // TooSmallMessage was written
    NotATerminal,  // standard input or output is not a terminal
};

// Geometry is the terminal's size at start, at most 255 each way.
TerminalStart StartTerminal();
void StopTerminal();
bool TerminalActive();

// Why the program has to end without its user: the terminal went away (its window closed,
// the ssh connection dropped: SIGHUP, or its input ended) or the program was told to stop
// (SIGTERM).
enum class EndCause { TerminalGone, Terminated };
// The program's answer to such an end: it saves what the user had not saved and closes its
// files, waiting for nothing. The layer notices the end in a wait for input (never inside a
// signal handler) and calls the procedure once; it then gives the terminal back when it is
// still there and ends the program: after a signal by that signal (its default action),
// after the input ended with exit code 0. Without a procedure the program just ends. A
// SIGHUP that was ignored when the terminal was taken (nohup) stays ignored.
using EndProcedure = void (*)(EndCause cause);
void SetEndProcedure(EndProcedure procedure);

// Around a child program: leave raw mode and the alternate screen, and come back repainted.
void SuspendTerminal();
void ResumeTerminal();

}  // namespace quirls
