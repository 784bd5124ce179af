// Report: the one way every layer tells the user of a fatal error or a warning.
//
// The data file and other low layers cannot draw boxes, so they call these; the screen
// forms are installed by the user interface once it is up. Until then a fatal error is a
// console line "Fatal error: " + text and exit code 255, and a warning a console line.
#pragma once

#include <string_view>

#include "platform/text.h"

namespace quirls {

using FatalHandler = void (*)(const Text& text);   // must not return
using WarningHandler = void (*)(const Text& text);

[[noreturn]] void ReportFatal(const Text& text);
void ReportWarning(const Text& text);
// A fatal error has been reported: the program is on its way out and must not write its
// files any more.
bool FatalReported();

// Installs the screen forms (or test doubles); a null handler restores the console form.
void SetFatalHandler(FatalHandler handler);
void SetWarningHandler(WarningHandler handler);

// A plain line on the console (standard output), UTF-8, written at once: the form of every
// message given while the screen is not up (before start-up has drawn it, after shutdown
// has given it back).
void ConsoleLine(std::string_view utf8);
// The same on standard error, for what went wrong in a program run from the command line.
void ConsoleErrorLine(std::string_view utf8);
// Bytes on standard output as they are (no line end added), written at once: the output
// of a command-line program redirected to a file. False when they could not all be
// written (a full disk behind the redirection).
bool ConsoleOutput(std::string_view bytes);

// Ends the program with an exit code where a layer must stop it without a fatal error
// ("Need newer version of Quirls!" exits 1). Tests and the fuzzer install a handler that
// throws instead; the default is std::exit.
using EndProgramHandler = void (*)(int exitCode);   // must not return
[[noreturn]] void EndProgram(int exitCode);
void SetEndProgramHandler(EndProgramHandler handler);

}  // namespace quirls
