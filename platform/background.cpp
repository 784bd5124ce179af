// Background processes on Linux: fork with a report pipe, setsid, a second open of the
// terminal's device with O_NONBLOCK, posix_spawn for helpers.
#include "platform/background.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

extern char** environ;

namespace quirls {
namespace {

int reportFd = -1;   // the child's end of the report pipe, or the parent's

}  // namespace

ForkRole ForkIntoBackground() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return ForkRole::Failed;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ForkRole::Failed;
    }
    if (pid == 0) {
        ::close(fds[0]);
        reportFd = fds[1];
        return ForkRole::Child;
    }
    ::close(fds[1]);
    reportFd = fds[0];
    return ForkRole::Parent;
}

void ReportStartToParent(bool ok, const std::string& message) {
    if (reportFd < 0) return;
    std::string word = (ok ? "+" : "-") + message;
    const char* p = word.data();
    std::size_t left = word.size();
    while (left > 0) {
        ssize_t n = ::write(reportFd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(reportFd);
    reportFd = -1;
}

bool WaitForBackgroundStart(std::string& message) {
    std::string word;
    char buffer[256];
    for (;;) {
        ssize_t n = ::read(reportFd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        word.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(reportFd);
    reportFd = -1;
    if (word.empty()) {
        message = "the background process ended before it was ready";
        return false;
    }
    message = word.substr(1);
    return word[0] == '+';
}

void DetachFromTerminal() {
    ::setsid();
    [[maybe_unused]] int ignored = ::chdir("/");
    int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0) return;
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
}

TerminalBell::~TerminalBell() {
    if (fd_ >= 0) ::close(fd_);
}

bool TerminalBell::Open() {
    std::string device;
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::isatty(fd)) {
            char name[256];
            if (::ttyname_r(fd, name, sizeof name) == 0) {
                device = name;
                break;
            }
        }
    }
    if (device.empty()) device = "/dev/tty";
    // A terminal of its own open: non-blocking here would otherwise be non-blocking for
    // the shell on the same terminal too. No controlling terminal is taken by the open.
    fd_ = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

void TerminalBell::Ring() {
    if (fd_ < 0) return;
    for (;;) {
        ssize_t n = ::write(fd_, "\a", 1);
        if (n == 1) return;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        // EIO once the terminal is closed: there is nobody left to hear it.
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

bool StartHelperCommand(const std::string& command, const std::string& argument) {
    std::string script = command + " \"$1\"";
    std::vector<char*> argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"), script.data(),
                               const_cast<char*>("qalarm"), const_cast<char*>(argument.c_str()), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The helper starts with the signals as a fresh program has them, not as we set them.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGHUP, SIGCHLD, SIGTERM, SIGINT}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int rc = ::posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

void ReapHelperCommands() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

bool ProcessExists(int pid) {
    if (pid <= 0) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool StopProcess(int pid) { return pid > 0 && ::kill(pid, SIGTERM) == 0; }

}  // namespace quirls
