// The console forms of the fatal error and the warning, used until the screen is up, and
// the console line they are written as.
#include "platform/report.h"

#include <cstdio>
#include <cstdlib>

namespace quirls {

namespace {

FatalHandler fatalHandler = nullptr;
WarningHandler warningHandler = nullptr;
EndProgramHandler endProgramHandler = nullptr;
bool fatalReported = false;

}  // namespace

void ConsoleLine(std::string_view utf8) {
    std::string line(utf8);
    // The view need not end in a NUL, so the owned copy gives fputs its terminator; output stops
    // at the first NUL inside the text.
    line += '\n';
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
}

void ConsoleErrorLine(std::string_view utf8) {
    std::string line(utf8);
    line += '\n';
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

bool ConsoleOutput(std::string_view bytes) {
    // The result is held so that the flush runs even after a short write; buffered bytes may fail
    // only at the flush, so both must succeed.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    return std::fflush(stdout) == 0 && ok;
}

void ReportFatal(const Text& text) {
    // Set before the handler runs and not cleared here, so the handler, and destructors run by
    // std::exit, already see FatalReported() as true.
    fatalReported = true;
    if (fatalHandler) fatalHandler(text);
    ConsoleLine("Fatal error: " + ToUtf8(text));
    std::exit(255);
}

void ReportWarning(const Text& text) {
    if (warningHandler) {
        warningHandler(text);
        return;
    }
    ConsoleLine("Warning: " + ToUtf8(text));
}

void EndProgram(int exitCode) {
    // A handler that throws leaves from here; if it returns, the program still exits with
    // exitCode.
    if (endProgramHandler) endProgramHandler(exitCode);
    std::fflush(stdout);
    std::exit(exitCode);
}

bool FatalReported() { return fatalReported; }

void SetEndProgramHandler(EndProgramHandler handler) { endProgramHandler = handler; }
void SetFatalHandler(FatalHandler handler) { fatalHandler = handler; }
void SetWarningHandler(WarningHandler handler) { warningHandler = handler; }

}  // namespace quirls
