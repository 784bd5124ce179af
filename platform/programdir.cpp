// ProgramDir on Linux: the portable copy beside the executable, else the XDG data
// directory (created 0700); companion files are looked up there, beside the executable,
// then in the installation's share/quirls.
#include "platform/programdir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.h"

namespace quirls {

namespace {

std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Creates every missing directory of `dir` with mode 0700.
bool MakeDirectories(const std::string& dir) {
    std::string path;
    std::size_t i = 0;
    while (i < dir.size()) {
        std::size_t j = dir.find('/', i + 1);
        if (j == std::string::npos) j = dir.size();
        path = dir.substr(0, j);
        if (!path.empty() && path != "/" && MakeDirectory(path, 0700) != DosOk) return false;
        i = j;
    }
    return true;
}

}  // namespace

std::string ExecutablePath() {
    std::string buffer(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string DirectoryOnPath(const std::string& name, const std::string& path) {
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = WithSlash(path.substr(start, end - start));
        start = end + 1;
        if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + name)) return dir;
    }
    return {};
}

std::string ProgramDirFor(const std::string& executableDir, const std::string& xdgDataHome,
                          const std::string& home) {
    std::string exeDir = WithSlash(executableDir);
    if (!exeDir.empty() && FileExists(exeDir + "QUIRLS.DAT")) return exeDir;
    std::string base;
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/') base = WithSlash(xdgDataHome);
    else if (!home.empty()) base = WithSlash(home) + ".local/share/";
    else return {};
    std::string dir = base + "quirls/";
    if (!MakeDirectories(dir.substr(0, dir.size() - 1))) return {};
    return dir;
}

std::string FindProgramDir() {
    return ProgramDirFor(DirectoryOf(ExecutablePath()), GetEnvironment("XDG_DATA_HOME"),
                         GetEnvironment("HOME"));
}

std::vector<std::string> CompanionDirs(const std::string& programDir, const std::string& executableDir) {
    std::vector<std::string> dirs;
    auto add = [&](const std::string& d) {
        if (d.empty()) return;
        std::string dir = WithSlash(FullPath(d));
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    add(programDir);
    add(executableDir);
    if (!executableDir.empty()) add(WithSlash(executableDir) + "../share/quirls/");
    return dirs;
}

std::string FindCompanionFile(const std::string& programDir, const std::string& executableDir,
                              const std::string& fileName) {
    for (const auto& dir : CompanionDirs(programDir, executableDir)) {
        std::string path = dir + fileName;
        if (FileExists(path)) return path;
    }
    return {};
}

std::string FindCompanionFile(const std::string& fileName) {
    return FindCompanionFile(FindProgramDir(), DirectoryOf(ExecutablePath()), fileName);
}

}  // namespace quirls
