// The command line of every program of the system, in the GNU manner.
//
// "--help" (or "-h") writes the program's usage on standard output and "--version" (or "-V")
// its version line; either ends the program with exit status 0 before it has touched anything
// else (no terminal, no data file, no socket), so both work from a script or a package tool.
// An option the program does not know is one line on standard error that names "--help",
// exit status 2. Each program parses its own options; these give the shared part and the
// shared wording.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quirls {

// Exit statuses every program keeps (a fatal error of the data file stays 255).
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitRefused = 1;   // the program refused to run or could not do its work
inline constexpr int ExitUsage = 2;     // a wrong command line

// The release of the whole system, the same in every program ("1.7.05").
std::string_view ReleaseVersion();
// "PROGRAM (Quirls for Linux) 1.7.05": what --version writes.
std::string VersionLine(std::string_view program);

// When the arguments (without the program name) hold --help, -h, --version or -V before any
// "--", writes the usage (with a line end) or the version line and returns ExitSuccess
// (ExitRefused when standard output could not take it); the first of them wins. Otherwise nothing is written and the result is empty: the program goes
// on with its own options.
std::optional<int> StandardOptions(std::string_view program, std::string_view usage,
                                   const std::vector<std::string>& arguments);

// For a program that takes no arguments: StandardOptions, then any other argument is a usage
// error. Empty when the program goes on.
std::optional<int> NoArguments(std::string_view program, std::string_view usage,
                               const std::vector<std::string>& arguments);

// True for "-x" and "--long"; "-" alone, "--" and words that do not start with "-" are not.
bool IsOption(std::string_view argument);

// Writes "PROGRAM: MESSAGE (see 'PROGRAM --help')" on standard error; returns ExitUsage.
int UsageError(std::string_view program, std::string_view message);
// UsageError with "unknown option 'OPTION'".
int UnknownOption(std::string_view program, std::string_view option);

}  // namespace quirls
