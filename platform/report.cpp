// The console forms of the fatal error and the warning, used until the screen is up.
#include "platform/report.h"

#include <cstdio>
#include <cstdlib>

namespace quirls {

namespace {

FatalHandler fatalHandler = nullptr;
WarningHandler warningHandler = nullptr;
EndProgramHandler endProgramHandler = nullptr;

}  // namespace

void ReportFatal(const Text& text) {
    if (fatalHandler) fatalHandler(text);
    std::string line = "Fatal error: " + ToUtf8(text) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
    std::exit(255);
}

void ReportWarning(const Text& text) {
    if (warningHandler) {
        warningHandler(text);
        return;
    }
    std::string line = "Warning: " + ToUtf8(text) + "\n";
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void EndProgram(int exitCode) {
    if (endProgramHandler) endProgramHandler(exitCode);
    std::fflush(stdout);
    std::exit(exitCode);
}

void SetEndProgramHandler(EndProgramHandler handler) { endProgramHandler = handler; }
void SetFatalHandler(FatalHandler handler) { fatalHandler = handler; }
void SetWarningHandler(WarningHandler handler) { warningHandler = handler; }

}  // namespace quirls
