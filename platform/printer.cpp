// Printers on Linux: a device or file opened without blocking, or a command fed through a
// pipe (posix_spawn of /bin/sh -c, the one place a printer command is interpreted: the
// user names it in the port table as a BIOS setup would). SIGPIPE is held back while a byte
// goes to a command that has gone, so a printer that went away is a status, not the end
// of the program.
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/text.h"

extern char** environ;

namespace quirls {
namespace {

struct Port {
    int fd = -1;
    pid_t pid = -1;          // the command's process while it may run
    bool command = false;
    bool exited = false;     // the command has ended
    bool utf8 = false;       // the text goes as UTF-8: a command or a file, not a device
    std::uint8_t lastError = 0;
};

std::array<Port, PrinterPortCount> ports;
std::array<std::optional<std::string>, PrinterPortCount> overrides;
std::vector<pid_t> unreaped;   // commands whose job ended before they did

bool ValidPort(int port) { return port >= 0 && port < PrinterPortCount; }

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry of PATH is the current directory.
        std::string full = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + program;
        struct stat st;
        if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void ReapFinished() {
    for (std::size_t i = 0; i < unreaped.size();) {
        int status = 0;
        pid_t r = ::waitpid(unreaped[i], &status, WNOHANG);
        if (r == 0) {
            ++i;
        } else {
            unreaped.erase(unreaped.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

bool Spawn(Port& p, const std::string& command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string shell = "/bin/sh", dashC = "-c", cmd = command;
    char* argv[] = {shell.data(), dashC.data(), cmd.data(), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        ::close(fds[1]);
        return false;
    }
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    p.fd = fds[1];
    p.pid = pid;
    p.command = true;
    p.exited = false;
    p.utf8 = true;
    return true;
}

bool Open(int port) {
    Port& p = ports[static_cast<std::size_t>(port)];
    if (p.fd >= 0) return true;
    p = Port{};
    const std::string target = PrinterTarget(port);
    if (!target.empty() && target[0] == '|') return Spawn(p, target.substr(1));
    // A device that is not there (a printer unplugged, no parallel port) is an I/O error: no
    // file is made in its place under /dev, where the job would vanish as if printed.
    const bool device = target.rfind("/dev/", 0) == 0;
    p.fd = ::open(target.c_str(), O_WRONLY | O_APPEND | (device ? 0 : O_CREAT) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600);
    if (p.fd < 0) return false;
    // A file, or a named pipe some program reads, takes UTF-8; a character device is a printer.
    struct stat st;
    p.utf8 = ::fstat(p.fd, &st) != 0 || !S_ISCHR(st.st_mode);
    return true;
}

// Whether the command has ended (it is reaped here when it has).
bool CommandGone(Port& p) {
    if (!p.command) return false;
    if (p.exited) return true;
    int status = 0;
    pid_t r = ::waitpid(p.pid, &status, WNOHANG);
    // ECHILD: someone else reaped it; either way it is gone.
    if (r == p.pid || (r < 0 && errno == ECHILD)) {
        p.exited = true;
        p.pid = -1;
    }
    return p.exited;
}

// write(2) of the bytes with SIGPIPE held back; a SIGPIPE the write raised is taken away.
// Returns the count when all were written, else -1 and errno. The few bytes of a character
// reach a pipe whole or not at all (a write of up to PIPE_BUF bytes is never split); a file
// cuts them short only when the disk is full, and then the rest fails (an I/O error).
ssize_t WriteHoldingSigpipe(int fd, const char* bytes, std::size_t count) {
    sigset_t pipeSet, old;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
    std::size_t done = 0;
    int err = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            err = n < 0 ? errno : EIO;
            break;
        }
    }
    if (err == EPIPE && !wasPending) {
        struct timespec zero = {0, 0};
        ::sigtimedwait(&pipeSet, nullptr, &zero);
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    errno = err;
    return done == count ? static_cast<ssize_t>(count) : -1;
}

std::uint8_t SendBytes(int port, const char* bytes, std::size_t count) {
    Port& p = ports[static_cast<std::size_t>(port)];
    const ssize_t n = WriteHoldingSigpipe(p.fd, bytes, count);
    if (n == static_cast<ssize_t>(count)) {
        p.lastError = 0;
        return PrinterReady;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return CommandGone(p) ? PrinterOutOfPaper : PrinterTimeOut;
    if (errno == EPIPE) {
        p.lastError = PrinterOutOfPaper;
        return PrinterOutOfPaper;
    }
    p.lastError = PrinterIoError;
    return PrinterIoError;
}

}  // namespace

std::string PrinterTarget(int port) {
    if (!ValidPort(port)) return std::string();
    if (overrides[static_cast<std::size_t>(port)]) return *overrides[static_cast<std::size_t>(port)];
    const char* value = std::getenv(port == 0 ? "QUIRLS_LPT1" : "QUIRLS_LPT2");
    if (value && *value) return value;
    if (port == 0) return OnPath("lp") ? "|lp" : "/dev/lp0";
    return "/dev/lp1";
}

void SetPrinterTarget(int port, std::optional<std::string> target) {
    if (!ValidPort(port)) return;
    ClosePrinter(port);
    overrides[static_cast<std::size_t>(port)] = std::move(target);
}

std::uint8_t PrinterStatus(int port) {
    if (!ValidPort(port)) return PrinterIoError;
    ReapFinished();
    if (!Open(port)) return PrinterIoError;
    Port& p = ports[static_cast<std::size_t>(port)];
    if (CommandGone(p)) return PrinterOutOfPaper;
    if (p.lastError) return p.lastError;
    return PrinterReady;
}

std::uint8_t PrinterSend(int port, std::uint8_t byte) {
    if (!ValidPort(port)) return PrinterIoError;
    if (!Open(port)) return PrinterIoError;
    const char raw = static_cast<char>(byte);
    return SendBytes(port, &raw, 1);
}

std::uint8_t PrinterSendText(int port, std::uint8_t byte) {
    if (!ValidPort(port)) return PrinterIoError;
    if (!Open(port)) return PrinterIoError;
    if (!ports[static_cast<std::size_t>(port)].utf8 || byte < 0x20) return PrinterSend(port, byte);
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(byte));
    return SendBytes(port, utf8.data(), utf8.size());
}

void ClosePrinter(int port) {
    if (!ValidPort(port)) return;
    Port& p = ports[static_cast<std::size_t>(port)];
    if (p.fd >= 0) ::close(p.fd);
    if (p.command && !p.exited && p.pid > 0) unreaped.push_back(p.pid);
    p = Port{};
    ReapFinished();
}

}  // namespace quirls
