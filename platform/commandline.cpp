// The GNU part of every program's command line: --help, --version, the usage error.
#include "platform/commandline.h"

#include <cstdio>

#include "platform/report.h"

#ifndef QUIRLS_RELEASE
// Used when the build does not define the release; --version then ends in 0.
#define QUIRLS_RELEASE "0"
#endif

namespace quirls {
namespace {

// A text that could not be written (a full disk, a closed pipe) is no success.
int Written() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? ExitSuccess : ExitRefused; }

}  // namespace

std::string_view ReleaseVersion() { return QUIRLS_RELEASE; }

std::string VersionLine(std::string_view program) {
    return std::string(program) + " (Quirls for Linux) " + std::string(ReleaseVersion());
}

// A result means the caller should end with that status. The scan passes over words it does not
// know, so "-x --help" still gives the usage.
std::optional<int> StandardOptions(std::string_view program, std::string_view usage,
                                   const std::vector<std::string>& arguments) {
    for (const std::string& a : arguments) {
        // Words after "--" are operands, even one spelled "--help".
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            ConsoleLine(usage);
            return Written();
        }
        if (a == "--version" || a == "-V") {
            ConsoleLine(VersionLine(program));
            return Written();
        }
    }
    return std::nullopt;
}

std::optional<int> NoArguments(std::string_view program, std::string_view usage,
                               const std::vector<std::string>& arguments) {
    // Comes first so that "word --help" shows the usage instead of an error.
    if (std::optional<int> end = StandardOptions(program, usage, arguments)) return end;
    if (arguments.empty()) return std::nullopt;
    const std::string& first = arguments.front();
    // Only the first argument is reported. A lone "--" is no option to IsOption and gets the
    // "takes no arguments" message.
    if (IsOption(first)) return UnknownOption(program, first);
    return UsageError(program, "takes no arguments, not '" + first + "'");
}

bool IsOption(std::string_view argument) {
    // The size test rules out "-" and also protects argument[0] when the argument is empty. A
    // negative number such as "-5" counts as an option.
    return argument.size() > 1 && argument[0] == '-' && argument != "--";
}

// Only writes the line and hands back the status; ending the program is left to the caller.
int UsageError(std::string_view program, std::string_view message) {
    std::string p(program);
    ConsoleErrorLine(p + ": " + std::string(message) + " (see '" + p + " --help')");
    return ExitUsage;
}

int UnknownOption(std::string_view program, std::string_view option) {
    return UsageError(program, "unknown option '" + std::string(option) + "'");
}

}  // namespace quirls
