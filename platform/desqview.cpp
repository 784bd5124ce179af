// DESQview as tmux: detection, window raising and the name of the client's terminal, through
// the tmux client.
//
// tmux is run directly (posix_spawnp, no shell), so nothing taken from the environment can
// change what the command does.
#include "platform/desqview.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/terminalio.h"

extern char** environ;

namespace quirls {
namespace {

// Runs tmux with `args`; its standard output (when `out` is given) is collected. True when
// it ran and exited with status 0.
bool RunTmux(const std::vector<std::string>& args, std::string* out) {
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFd[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFd[1]);
    std::vector<char*> argv;
    std::string program = "tmux";
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFd[1]);
    if (rc != 0) {
        ::close(pipeFd[0]);
        return false;
    }
    char buf[256];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0)
        if (out) out->append(buf, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::uint16_t DetectDesqview() {
    DesqviewPresent = false;
    const char* tmux = std::getenv("TMUX");
    if (!tmux || !*tmux) return 0;
    std::string version;
    if (!RunTmux({"display", "-p", "#{version}"}, &version)) return 0;
    // "3.3a", "next-3.4": the first two numbers.
    std::size_t i = version.find_first_of("0123456789");
    if (i == std::string::npos) return 0;
    int major = 0, minor = 0;
    while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i]))) major = major * 10 + (version[i++] - '0');
    if (i < version.size() && version[i] == '.') {
        ++i;
        while (i < version.size() && std::isdigit(static_cast<unsigned char>(version[i]))) minor = minor * 10 + (version[i++] - '0');
    }
    DesqviewPresent = true;
    std::uint16_t v = static_cast<std::uint16_t>(((major & 0xFF) << 8) | (minor & 0xFF));
    return v ? v : 1;
}

std::string TmuxClientTermName() {
    std::string name;
    if (!RunTmux({"display", "-p", "#{client_termname}"}, &name)) return {};
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

void RaiseDvWindow() {
    const char* pane = std::getenv("TMUX_PANE");
    if (!DesqviewPresent || !pane || !*pane) return;
    RunTmux({"select-window", "-t", pane}, nullptr);
    RunTmux({"select-pane", "-t", pane}, nullptr);
}

}  // namespace quirls
