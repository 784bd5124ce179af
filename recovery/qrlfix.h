// qrlfix: saves what can be read from a damaged data file as a group text file.
//
// It never writes to the data file (it opens it read-only) and trusts none of its links:
// the scan finds every block by its header (recovery/blockscan.h), then the output gives,
// in the order the blocks were found, every quirl whose record and body were found with its
// tag lines, the bodies no record claimed, the ToDo list and the appointment days, for the
// main program's Group Import (separator "~!~", "Read settings" on). Encrypted quirls keep
// their scrambled lines, which the import unscrambles.
// Dates are written in the date order of the locale (Country, loaded by the caller), since
// the import reads them under the order in force.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quirls {

struct QrlFixStreams {
    std::function<bool(std::string_view bytes)> output;   // standard output; false: not written
    std::function<void(std::string_view line)> errorLine; // a line on standard error
};
// Standard output and standard error.
QrlFixStreams ConsoleStreams();

struct QrlFixTuning {
    std::size_t windowBytes = 8u << 20;   // the reading window over the data file
    std::size_t outputBytes = 256u << 10; // output is handed on in pieces of about this size
};

// The whole program on its arguments (without the program name; --help and --version are
// the caller's). Exit codes: 0 when everything was read (also after the usage text, for any
// number of arguments but one), 1 when the file could not be opened or read, or the output
// could not be written; what was complete by then is written.
int RunQrlFix(const std::vector<std::string>& arguments, const QrlFixStreams& streams,
              const QrlFixTuning& tuning = {});

}  // namespace quirls
