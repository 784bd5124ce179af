// Runs the recovery tool over an arbitrary byte string as a data file, with a reading window
// of three sizes, then reads its output back as Group Import reads it. The tool has no fatal
// path: any fatal error or program end is a finding, as are crashes, hangs and leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/fuzzfile.h"
#include "notes/grouptext.h"
#include "recovery/qrlfix.h"

namespace {

const std::string& FuzzFilePath() { return quirls::fuzzing::FuzzFilePath("fuzz_qrlfix"); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzFilePath();   // made first, so that it outlives its removal at exit
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace quirls;
    fuzzing::WriteFuzzFile(FuzzFilePath(), bytes, size);
    static const std::size_t windows[] = {64, 1000, 1u << 20};
    std::string output;
    QrlFixStreams streams{[&](std::string_view b) { output.append(b); return true; }, [](std::string_view) {}};
    if (RunQrlFix({FuzzFilePath()}, streams, QrlFixTuning{windows[size % 3], 4096}) != 0) std::abort();

    GroupTextSource source(std::move(output));
    const GroupReadOptions options{Text("~!~"), false, true};
    while (!source.AtEnd()) {
        QuirlSettings settings;
        std::vector<Text> lines;
        ReadGroupQuirl(source, options, settings, lines);
    }
    return 0;
}
