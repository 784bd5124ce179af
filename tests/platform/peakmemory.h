// The peak resident memory of the test process, for tests that show a reader holds little
// of a large file: reset the peak, run, read it (Linux /proc).
#pragma once

#include <fstream>
#include <string>

namespace quirls {

inline void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// In KB; -1 when the figure cannot be read.
inline long PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace quirls
