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
#include <string_view>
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

namespace {

std::string Field(const DvProgramInfo& block, std::size_t at, std::size_t size, bool toNul) {
    std::string text(reinterpret_cast<const char*>(block.data() + at), size);
    if (toNul) {
        std::size_t nul = text.find('\0');
        if (nul != std::string::npos) text.resize(nul);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace

DvProgramFields ReadDvProgramInfo(const DvProgramInfo& block) {
    DvProgramFields f;
    f.Title = Field(block, DvTitleAt, DvTitleSize, false);
    f.Program = Field(block, DvProgramAt, DvProgramSize, true);
    f.Directory = Field(block, DvDirectoryAt, DvDirectorySize, false);
    std::string parameters = Field(block, DvParametersAt, DvParametersSize, true);
    std::size_t i = 0;
    while (i < parameters.size()) {
        std::size_t start = parameters.find_first_not_of(' ', i);
        if (start == std::string::npos) break;
        std::size_t end = parameters.find(' ', start);
        if (end == std::string::npos) end = parameters.size();
        f.Parameters.push_back(parameters.substr(start, end - start));
        i = end;
    }
    return f;
}

std::vector<std::string> DvProgramCommand(const DvProgramInfo& block) {
    DvProgramFields f = ReadDvProgramInfo(block);
    std::vector<std::string> args = {"new-window", "-P", "-F", "#{window_index}", "-n", f.Title};
    if (!f.Directory.empty()) {
        args.push_back("-c");
        args.push_back(f.Directory);
    }
    // A new window gets the tmux server's environment, which may be older than the
    // caller's: the variables that decide which data file, resident alarm, clock, locale
    // and ports the program sees are passed on, so it watches what the caller watched.
    for (char** e = environ; *e; ++e) {
        std::string_view v(*e);
        std::string_view name = v.substr(0, v.find('='));
        if (name == "HOME" || name == "PATH" || name == "TZ" || name == "LANG" || name == "LANGUAGE" ||
            name == "COMSPEC" || name == "XDG_DATA_HOME" || name == "XDG_RUNTIME_DIR" || name.starts_with("LC_") ||
            name.starts_with("QUIRLS_")) {
            args.push_back("-e");
            args.push_back(std::string(v));
        }
    }
    // tmux hands a command of one word to the shell, and runs one of several words
    // itself: a program without parameters goes through env, so that it is never shell text.
    args.push_back("--");
    if (f.Parameters.empty()) args.push_back("env");
    args.push_back(f.Program);
    for (const std::string& p : f.Parameters) args.push_back(p);
    return args;
}

std::uint16_t StartDvProgram(const DvProgramInfo& block) {
    if (!DesqviewPresent || ReadDvProgramInfo(block).Program.empty()) return 0;
    std::string index;
    if (!RunTmux(DvProgramCommand(block), &index)) return 0;
    int n = 0;
    bool digits = false;
    for (char c : index) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        digits = true;
        if (n > 65534) return 0;
    }
    return digits ? static_cast<std::uint16_t>(n + 1) : 0;
}

void RaiseDvWindow() {
    const char* pane = std::getenv("TMUX_PANE");
    if (!DesqviewPresent || !pane || !*pane) return;
    RunTmux({"select-window", "-t", pane}, nullptr);
    RunTmux({"select-pane", "-t", pane}, nullptr);
}

}  // namespace quirls
