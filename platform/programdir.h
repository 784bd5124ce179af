// ProgramDir: where the data file, the help file, the samples and "todo.txt" live.
//
// The rule, shared by every program of the system:
//  1. the directory of the executable, when it already holds QUIRLS.DAT (a portable copy) and
//     both belong to the user and cannot be written by group or others;
//  2. otherwise $XDG_DATA_HOME/quirls, else ~/.local/share/quirls, created with mode 0700.
// QUIRLS.HLP and SAMPLES.DAT are looked for in ProgramDir, then beside the executable, then
// in <prefix>/share/quirls (the executable's ../share/quirls). Every directory returned
// ends in "/".
#pragma once

#include <string>
#include <vector>

namespace quirls {

// The running executable's full path (/proc/self/exe); "" when it cannot be read.
std::string ExecutablePath();

// A regular file that we may run.
bool IsExecutableFile(const std::string& path);
// The directory (ending in "/") of the first full-path entry of `path` (a PATH value) that
// holds the executable file `name`; "" when none does. Relative entries are passed over, so
// the answer does not depend on the current directory.
std::string DirectoryOnPath(const std::string& name, const std::string& path);

// Why the QUIRLS.DAT beside the executable in `executableDir` may not be used (not a plain
// file, another user's, or writable by group or others, itself or its directory); "" when it
// may, or when there is none.
std::string PortableCopyRefusal(const std::string& executableDir);
// The ProgramDir rule for a given executable directory and environment values (empty when
// unset); creates the data directory when rule 2 applies. "" when no directory can be made.
// A portable copy that is refused leaves the reason in `refusal` (cleared otherwise).
std::string ProgramDirFor(const std::string& executableDir, const std::string& xdgDataHome,
                          const std::string& home, std::string* refusal = nullptr);
// The rule for the running program and the real environment.
std::string FindProgramDir(std::string* refusal = nullptr);

// The places a companion file is looked for, in order, for a program directory and an
// executable directory (duplicates removed).
std::vector<std::string> CompanionDirs(const std::string& programDir, const std::string& executableDir);
// The full path of the first existing `fileName` (e.g. "QUIRLS.HLP", "SAMPLES.DAT") in those
// places; "" when there is none.
std::string FindCompanionFile(const std::string& programDir, const std::string& executableDir,
                              const std::string& fileName);
// The same for the running program (its ProgramDir and executable directory).
std::string FindCompanionFile(const std::string& fileName);

}  // namespace quirls
