// What the fuzz targets over a whole data file share: a fatal error or the program's end stops
// the one input (as the program would stop), warnings are dropped, and each input is opened as
// the data file, worked on, and let go whatever state it was left in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "datafile/blockfile.h"
#include "platform/report.h"
#include "tests/fuzz/fuzzfile.h"

namespace quirls::fuzzing {

struct Stop : std::exception {};

// The data file the inputs are written as, named by StartDataFileFuzzing.
inline std::string& DataFileFuzzPath() {
    static std::string path;
    return path;
}

// For LLVMFuzzerInitialize: the handlers, and the inputs' file for the fuzz target `target`
// made first, so that it outlives its removal at exit.
inline void StartDataFileFuzzing(const char* target) {
    SetFatalHandler([](const Text&) { throw Stop(); });
    SetWarningHandler([](const Text&) {});
    SetEndProgramHandler([](int) { throw Stop(); });
    DataFileFuzzPath() = FuzzFilePath(target);
}

// The input written as the data file; `work` runs while it is open.
template <typename Work>
void WorkOnDataFile(const std::uint8_t* bytes, std::size_t size, Work work) {
    const std::string& path = DataFileFuzzPath();
    WriteFuzzFile(path, bytes, size);
    try {
        if (OpenDataFile(path) == 0) work();
    } catch (const Stop&) {
    }
    AbandonDataFile();
}

}  // namespace quirls::fuzzing
