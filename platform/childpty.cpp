// Child programs on a pseudo-terminal: the pty, the fork and exec, and the relay between the
// user's terminal, the child and the screen model.
//
// Hides posix_openpt, fork, exec, waitpid, poll and SIGCHLD. Invariants: the relay ends only
// once the child has been waited for, so no zombie is left; SIGCHLD's previous action is back
// when RunChild returns; the user's terminal is handed back on every path that handed it over.
#include "platform/childpty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/childscreen.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "platform/terminalio.h"

namespace quirls {
namespace {

constexpr int CaptureCols = 80, CaptureRows = 25;

int childExitPipe[2] = {-1, -1};

void OnChildExit(int) {
    char c = 1;
    [[maybe_unused]] ssize_t n = ::write(childExitPipe[1], &c, 1);
}

bool MakeChildExitPipe() {
    if (childExitPipe[0] >= 0) return true;
    return ::pipe2(childExitPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

void Drain(int fd) {
    char buf[256];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

bool EnterableDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// What the child process reports back through its close-on-exec pipe when it cannot run.
enum : char { FailedDirectory = 'D', FailedExec = 'E' };

[[noreturn]] void RunInChild(const ChildCommand& command, int slave, int report) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    if (slave > 2) ::close(slave);
    // Nothing of the program's but the standard files (every file it opens is close-on-exec
    // already; this also holds for any a library left open): the data file's lock stays here.
    if (report > 3) ::close_range(3, static_cast<unsigned>(report) - 1, 0);
    ::close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    for (int sig = 1; sig < NSIG; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!command.directory.empty() && ::chdir(command.directory.c_str()) != 0) {
        char c = FailedDirectory;
        [[maybe_unused]] ssize_t n = ::write(report, &c, 1);
        ::_exit(127);
    }
    std::vector<char*> argv;
    for (const std::string& a : command.argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    char c = FailedExec;
    [[maybe_unused]] ssize_t n = ::write(report, &c, 1);
    ::_exit(127);
}

bool IsCaptureSequence(std::string_view rest, std::size_t& length) {
    // The Print key in the kitty keyboard protocol (with any modifiers or event type), and
    // Ctrl-] where a child has turned that protocol or xterm's modifyOtherKeys on.
    static constexpr std::string_view Sequences[] = {"\x1b[57361", "\x1b[93;5u", "\x1b[27;5;93~"};
    for (std::string_view s : Sequences) {
        if (!rest.starts_with(s)) continue;
        if (s.back() == 'u' || s.back() == '~') {
            length = s.size();
            return true;
        }
        std::size_t i = s.size();
        while (i < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[i])) || rest[i] == ';' || rest[i] == ':'))
            ++i;
        if (i < rest.size() && rest[i] == 'u') {
            length = i + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string CommandInterpreter() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        std::string value = GetEnvironment(name);
        if (!value.empty()) return value;
    }
    return "/bin/sh";
}

std::string ChildKeyFilter::Filter(std::string_view typed, bool atPrompt, int& captures) {
    std::string out;
    out.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        std::size_t length = 0;
        if (c == 0x1D) {
            ++captures;
            continue;
        }
        if (c == 0x1B && IsCaptureSequence(typed.substr(i), length)) {
            ++captures;
            i += length - 1;
            continue;
        }
        if (exitWord_ && !atPrompt) {
            // A key for the program in the foreground (q to less, :wq to vi): the shell's line
            // starts afresh when its prompt comes back.
            line_.clear();
            clean_ = true;
        } else if (exitWord_) {
            if (c == '\r' || c == '\n') {
                if (clean_ && line_ == "EXIT") {
                    out += kill_;
                    out += "exit";
                }
                line_.clear();
                clean_ = true;
            } else if (c == erase_ || c == 0x7F || c == 0x08) {
                if (!line_.empty()) line_.pop_back();
            } else if (c == kill_ || c == 0x03) {
                line_.clear();
                clean_ = true;
            } else if (static_cast<unsigned char>(c) >= 0x20) {
                line_ += c;
            } else {
                clean_ = false;
            }
        }
        out += c;
    }
    return out;
}

ChildResult RunChild(const ChildCommand& command) {
    ChildResult result;
    if (command.argv.empty()) return result;
    if (!command.directory.empty() && !EnterableDirectory(command.directory)) {
        result.outcome = ChildOutcome::NoSuchDirectory;
        return result;
    }
    const bool terminal = TerminalActive();
    struct winsize size;
    std::memset(&size, 0, sizeof size);
    if (!terminal || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
        size.ws_col = static_cast<unsigned short>(command.cols);
        size.ws_row = static_cast<unsigned short>(command.rows);
    }

    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return result;
    char slaveName[128];
    int slave = -1;
    if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, slaveName, sizeof slaveName) == 0)
        slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    int report[2] = {-1, -1};
    if (slave < 0 || !MakeChildExitPipe() || ::pipe2(report, O_CLOEXEC) != 0) {
        if (slave >= 0) ::close(slave);
        ::close(master);
        return result;
    }
    CopyUserTerminalModes(slave);
    ::ioctl(master, TIOCSWINSZ, &size);
    struct termios modes;
    char erase = 0x7F, kill = 0x15;
    if (::tcgetattr(slave, &modes) == 0) {
        if (modes.c_cc[VERASE] != _POSIX_VDISABLE) erase = static_cast<char>(modes.c_cc[VERASE]);
        if (modes.c_cc[VKILL] != _POSIX_VDISABLE) kill = static_cast<char>(modes.c_cc[VKILL]);
    }

    struct sigaction onExit, previous;
    std::memset(&onExit, 0, sizeof onExit);
    onExit.sa_handler = OnChildExit;
    sigemptyset(&onExit.sa_mask);
    onExit.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    Drain(childExitPipe[0]);
    ::sigaction(SIGCHLD, &onExit, &previous);

    // The child starts on an empty screen, as the model does: what the normal screen held is
    // scrolled into the terminal's history, not wiped.
    ChildScreen model(size.ws_col, size.ws_row);
    HandTerminalToChild();
    std::string opening = "\x1b[" + std::to_string(size.ws_row) + ";1H" + std::string(size.ws_row, '\n') + "\x1b[H";
    TerminalWrite(opening);
    if (!command.banner.empty()) {
        model.Feed(command.banner);
        TerminalWrite(command.banner);
    }

    pid_t pid = ::fork();
    if (pid == 0) RunInChild(command, slave, report[1]);
    ::close(slave);
    ::close(report[1]);
    char failure = 0;
    if (pid > 0) {
        ssize_t n;
        do n = ::read(report[0], &failure, 1);
        while (n < 0 && errno == EINTR);
        if (n <= 0) failure = 0;
    }
    ::close(report[0]);

    if (pid > 0) {
        result.outcome = failure == FailedDirectory ? ChildOutcome::NoSuchDirectory
                         : failure == FailedExec    ? ChildOutcome::CannotStart
                                                    : ChildOutcome::Ran;
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        const int input = command.inputFd >= 0 ? command.inputFd : (terminal ? STDIN_FILENO : -1);
        const int wake = terminal ? TerminalWakeFd() : -1;
        ChildKeyFilter filter(command.exitWordAtPrompt, erase, kill);
        std::string toChild;
        bool masterOpen = true, inputOpen = input >= 0, reaped = false, hungUp = false;
        int status = 0;
        char buf[16384];
        // Reads what the pseudo-terminal holds, up to `limit` bytes.
        auto readOutput = [&](std::size_t limit) {
            for (std::size_t total = 0; total < limit;) {
                ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0) {
                    std::string_view bytes(buf, static_cast<std::size_t>(n));
                    model.Feed(bytes);
                    TerminalWrite(bytes);
                    total += bytes.size();
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                // EIO: every holder of the child's side has closed it.
                if (n == 0 || errno != EAGAIN) masterOpen = false;
                return;
            }
        };
        while (!reaped) {
            struct pollfd fds[4];
            int count = 0, masterAt = -1, inputAt = -1, exitAt = -1, wakeAt = -1;
            if (masterOpen) {
                masterAt = count;
                fds[count++] = {master, static_cast<short>(POLLIN | (toChild.empty() ? 0 : POLLOUT)), 0};
            }
            if (inputOpen) {
                inputAt = count;
                fds[count++] = {input, POLLIN, 0};
            }
            exitAt = count;
            fds[count++] = {childExitPipe[0], POLLIN, 0};
            if (wake >= 0) {
                wakeAt = count;
                fds[count++] = {wake, POLLIN, 0};
            }
            if (::poll(fds, static_cast<nfds_t>(count), -1) < 0) {
                if (errno == EINTR) continue;
                // Nothing can be relayed any more: the child is hung up and waited for.
                ::kill(-pid, SIGHUP);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            // The child's output first, so the model holds everything shown before a capture
            // key that came in the same turn.
            if (masterAt >= 0 && (fds[masterAt].revents & (POLLIN | POLLHUP | POLLERR))) readOutput(1 << 20);
            if (masterAt >= 0 && masterOpen && (fds[masterAt].revents & POLLOUT) && !toChild.empty()) {
                ssize_t n = ::write(master, toChild.data(), toChild.size());
                if (n > 0) toChild.erase(0, static_cast<std::size_t>(n));
            }
            if (inputAt >= 0 && (fds[inputAt].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = ::read(input, buf, sizeof buf);
                if (n > 0) {
                    int captures = 0;
                    bool atPrompt = ::tcgetpgrp(master) == pid;
                    toChild += filter.Filter(std::string_view(buf, static_cast<std::size_t>(n)), atPrompt, captures);
                    if (captures > 0) {
                        result.captured = true;
                        result.capture = model.Rows(CaptureCols, CaptureRows);
                    }
                    if (!toChild.empty() && masterOpen) {
                        ssize_t w = ::write(master, toChild.data(), toChild.size());
                        if (w > 0) toChild.erase(0, static_cast<std::size_t>(w));
                    }
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    // The user's terminal is gone: the child is hung up as it would have been.
                    inputOpen = false;
                    ::kill(-pid, SIGHUP);
                }
            }
            if (wakeAt >= 0 && (fds[wakeAt].revents & POLLIN)) {
                Drain(wake);
                // The program was told to end (hang-up, SIGTERM): the child is hung up, so
                // that the program gets back to save and end instead of waiting for it.
                if (EndSignalPending() && !hungUp) {
                    hungUp = true;
                    ::kill(-pid, SIGHUP);
                }
                struct winsize now;
                if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &now) == 0 &&
                    (now.ws_col != size.ws_col || now.ws_row != size.ws_row)) {
                    size = now;
                    ::ioctl(master, TIOCSWINSZ, &size);
                    model.Resize(size.ws_col, size.ws_row);
                }
            }
            if (fds[exitAt].revents & POLLIN) Drain(childExitPipe[0]);
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid || (w < 0 && errno == ECHILD)) reaped = true;
        }
        // What the child wrote last may still be on its way through the pseudo-terminal. Once
        // no one holds the child's side, reading ends with EIO after the last byte; a program
        // left running in the background may hold it open and go on writing, so the wait for
        // more is short and the amount bounded.
        for (std::size_t rounds = 0; masterOpen && rounds < 64; ++rounds) {
            readOutput(1 << 20);
            struct pollfd last = {master, POLLIN, 0};
            if (!masterOpen || ::poll(&last, 1, 100) <= 0) break;
        }
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.exitStatus = 128 + WTERMSIG(status);
    }
    ::close(master);
    ::sigaction(SIGCHLD, &previous, nullptr);
    int cursorRow = -1, cursorCol = 0;
    if (!model.NormalScreenCursor(cursorRow, cursorCol)) cursorRow = -1;
    TakeTerminalFromChild(cursorRow, cursorCol);
    return result;
}

}  // namespace quirls
