// Terminal: taking the user's terminal over as the program's screen and keyboard.
//
// StartTerminal puts the terminal in raw mode, enters the alternate screen and asks for
// application cursor keys and keypad, xterm's keypad-NumLock mode 1035 off and its Meta/Alt
// sending ESC (1036, 1039), modifyOtherKeys, the kitty keyboard protocol's disambiguate flag
// and SGR mouse reports with button-event tracking.
// StopTerminal takes every one of those back, restores the cursor and the termios settings
// and leaves the alternate screen; it also runs at exit, after a fatal error and on
// SIGHUP, SIGTERM, SIGINT, SIGQUIT and the crash signals. A SIGTSTP from outside gives the
// terminal back while the program is stopped and takes it again, repainted, on SIGCONT.
#pragma once

namespace quirls {

enum class TerminalStart {
    Started,
    TooSmall,      // "Quirls needs a terminal of at least 80 columns and 25 rows." was written
    NotATerminal,  // standard input or output is not a terminal
};

// Geometry is the terminal's size at start, at most 255 each way.
TerminalStart StartTerminal();
void StopTerminal();
bool TerminalActive();

// Around a child program: leave raw mode and the alternate screen, and come back repainted.
void SuspendTerminal();
void ResumeTerminal();

}  // namespace quirls
