// Background processes: a program that goes on running after it has given its answer.
//
// The start is in two halves: `ForkIntoBackground` makes the child, the child gets its
// service ready and reports with `ReportStartToParent`, and the parent, waiting in
// `WaitForBackgroundStart`, writes the outcome and ends. The child then leaves the
// terminal's session (`DetachFromTerminal`), so closing the terminal does not end it.
// `TerminalBell` keeps a way to ring the terminal it was started from for as long as that
// terminal exists; `StartHelperCommand` runs a user's command without waiting for it.
#pragma once

#include <string>

namespace quirls {

enum class ForkRole { Parent, Child, Failed };
ForkRole ForkIntoBackground();
// In the child, once: ready (`ok`) or the reason it is not.
void ReportStartToParent(bool ok, const std::string& message);
// In the parent: true when the child reported ready; otherwise false with its reason
// (also when it ended without a word).
bool WaitForBackgroundStart(std::string& message);
// In the child: a session of its own, standard input and output on /dev/null, the root
// directory as its working directory.
void DetachFromTerminal();

// The terminal of standard output or standard error (else the controlling one), opened
// anew so that nothing about it changes for the shell that shares it.
class TerminalBell {
public:
    TerminalBell() = default;
    ~TerminalBell();
    TerminalBell(const TerminalBell&) = delete;
    TerminalBell& operator=(const TerminalBell&) = delete;

    bool Open();
    bool Available() const { return fd_ >= 0; }
    // One BEL. A terminal that has gone away is let go for good; one that cannot take the
    // byte now (output stopped) misses this ring.
    void Ring();

private:
    int fd_ = -1;
};

// Runs `command` through /bin/sh with `argument` as its one argument ("$1"): the argument
// is never read as shell text. Does not wait; false when it could not be started.
bool StartHelperCommand(const std::string& command, const std::string& argument);
// Collects the helpers that have ended, so none is left a zombie.
void ReapHelperCommands();

// Whether a process with this id exists (of any user).
bool ProcessExists(int pid);
// Asks the process to end (SIGTERM); false when it cannot be asked.
bool StopProcess(int pid);

}  // namespace quirls
