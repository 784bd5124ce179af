// Child programs: another program run on a pseudo-terminal of its own while this one waits.
//
// The user's terminal is handed to the child for the time it runs (platform/terminalio.h):
// what the child writes passes through to it unchanged and is also kept in a screen model
// (platform/childscreen.h); what the user types goes to the child, except the capture key,
// which copies the model's screen. Window-size changes reach the child. The child runs in
// a session of its own with its own controlling terminal, so nothing it does to its
// terminal's modes, and no signal it gets, touches this program. It inherits no open file
// of the program but the three standard ones (the data file stays open and locked here).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace quirls {

// The command interpreter: $COMSPEC when set, else $SHELL, else /bin/sh. Its option for a
// command line is "-c".
std::string CommandInterpreter();

// The capture key: Ctrl-] everywhere, and the Print key where the terminal sends one for it
// (terminals with the kitty keyboard protocol on).
inline constexpr char CaptureKeyName[] = "Ctrl-]";

struct ChildCommand {
    std::vector<std::string> argv;   // argv[0] is looked up on PATH when it holds no "/"
    std::string directory;           // where the child runs; "" the current directory
    std::string banner;              // UTF-8 shown (and kept in the model) before the child starts
    // An interactive shell: "EXIT" typed at its own prompt (no other program in the
    // foreground) ends it as "exit" does.
    bool exitWordAtPrompt = false;
    int inputFd = -1;                // where the keys come from; -1: the terminal (tests pass a pipe)
    int cols = 80, rows = 25;        // the size when no terminal is there
};

enum class ChildOutcome {
    Ran,
    NoSuchDirectory,   // the directory cannot be made current: nothing was started
    CannotStart,       // no pseudo-terminal, or the program could not be executed
};

struct ChildResult {
    ChildOutcome outcome = ChildOutcome::CannotStart;
    int exitStatus = -1;        // the child's exit code; 128 + n after signal n
    bool captured = false;      // the capture key was pressed (at least once)
    std::vector<Text> capture;  // then: the top 25 rows of the screen, 80 characters each, at the last press
};

ChildResult RunChild(const ChildCommand& command);

// What the child gets of the user's keys: the capture key taken out, and (for a shell)
// "EXIT" at the prompt turned into the line kill character followed by "exit". Kept
// across reads, so a word typed key by key is seen as a whole.
class ChildKeyFilter {
public:
    ChildKeyFilter(bool exitWordAtPrompt, char eraseChar, char killChar)
        : exitWord_(exitWordAtPrompt), erase_(eraseChar), kill_(killChar) {}
    // `atPrompt`: the shell itself is in the foreground of its terminal. Adds the number
    // of capture key presses found to `captures`.
    std::string Filter(std::string_view typed, bool atPrompt, int& captures);

private:
    bool exitWord_;
    char erase_, kill_;
    std::string line_;    // printable characters typed since the last line end
    bool clean_ = true;   // the line holds nothing but those (no editing key, no escape)
};

}  // namespace quirls
