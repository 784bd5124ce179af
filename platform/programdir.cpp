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

// An empty name stays empty, so callers can still test it for "no directory"; a slash added to it
// would name the root.
std::string WithSlash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Creates every missing directory of `dir` with mode 0700.
bool MakeDirectories(const std::string& dir) {
    std::string path;
    std::size_t i = 0;
    while (i < dir.size()) {
        // Searching from i + 1 steps over the slash at i: "/home/u" gives "/home", then "/home/u".
        std::size_t j = dir.find('/', i + 1);
        if (j == std::string::npos) j = dir.size();
        path = dir.substr(0, j);
        // Prefixes that already exist pass through here too, so the walk depends on MakeDirectory
        // answering DosOk for them.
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
    // readlink writes no terminating NUL; its count alone says where the path ends.
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

bool IsExecutableFile(const std::string& path) {
    struct stat st;
    // The regular-file test is needed because a directory can carry execute permission as well.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string DirectoryOnPath(const std::string& name, const std::string& path) {
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = WithSlash(path.substr(start, end - start));
        start = end + 1;
        // An empty entry, which PATH takes as the current directory, stays empty through WithSlash
        // and is passed over with the relative ones.
        if (!dir.empty() && dir[0] == '/' && IsExecutableFile(dir + name)) return dir;
    }
    return {};
}

std::string PortableCopyRefusal(const std::string& executableDir) {
    const std::string dir = WithSlash(executableDir);
    struct stat file {}, folder {};
    // lstat looks at a symbolic link itself, so a link is refused below as not a plain file. An
    // empty `dir` must stop here, or the name would be looked up in the current directory.
    if (dir.empty() || ::lstat((dir + "QUIRLS.DAT").c_str(), &file) != 0) return {};
    const std::string name = dir + "QUIRLS.DAT";
    const uid_t user = ::geteuid();
    // Anyone who can write the file, or replace it in its directory, could change the notes
    // or read what the program writes next.
    if (!S_ISREG(file.st_mode)) return name + " is not used: it is not a plain file.";
    if (file.st_uid != user) return name + " is not used: it belongs to another user.";
    // Mode 0644 passes; 0664 leaves the group write bit and is refused.
    if (file.st_mode & (S_IWGRP | S_IWOTH)) return name + " is not used: other users can write it.";
    if (::stat(dir.c_str(), &folder) != 0) return name + " is not used: its directory cannot be read.";
    if (folder.st_uid != user) return name + " is not used: its directory belongs to another user.";
    if (folder.st_mode & (S_IWGRP | S_IWOTH)) return name + " is not used: other users can write its directory.";
    return {};
}

std::string ProgramDirFor(const std::string& executableDir, const std::string& xdgDataHome,
                          const std::string& home, std::string* refusal) {
    std::string exeDir = WithSlash(executableDir);
    if (refusal) refusal->clear();
    if (!exeDir.empty() && FileExists(exeDir + "QUIRLS.DAT")) {
        std::string why = PortableCopyRefusal(exeDir);
        if (why.empty()) return exeDir;
        // A refusal is not a failure: control goes on to the data directory, and the caller learns
        // the reason only through `refusal`.
        if (refusal) *refusal = why;
    }
    std::string base;
    // A relative XDG_DATA_HOME is ignored and HOME decides.
    if (!xdgDataHome.empty() && xdgDataHome[0] == '/') base = WithSlash(xdgDataHome);
    else if (!home.empty()) base = WithSlash(home) + ".local/share/";
    else return {};
    std::string dir = base + "quirls/";
    if (!MakeDirectories(dir.substr(0, dir.size() - 1))) return {};
    return dir;
}

std::string FindProgramDir(std::string* refusal) {
    return ProgramDirFor(DirectoryOf(ExecutablePath()), GetEnvironment("XDG_DATA_HOME"),
                         GetEnvironment("HOME"), refusal);
}

std::vector<std::string> CompanionDirs(const std::string& programDir, const std::string& executableDir) {
    std::vector<std::string> dirs;
    // Paths are made full before they are compared, and the linear search keeps the order of
    // insertion, which is the order of lookup.
    auto add = [&](const std::string& d) {
        if (d.empty()) return;
        std::string dir = WithSlash(FullPath(d));
        if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
    };
    add(programDir);
    add(executableDir);
    // `add` could not catch an empty directory here, since the joined path would be
    // "../share/quirls/", relative to the current directory.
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
    // The ProgramDir rule runs anew on each call, so a mere lookup may create the data directory;
    // a refusal reason is dropped.
    return FindCompanionFile(FindProgramDir(), DirectoryOf(ExecutablePath()), fileName);
}

}  // namespace quirls
