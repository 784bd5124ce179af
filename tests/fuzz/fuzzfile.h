// The file through which a fuzz target hands its input to code that reads files: one per
// process in the temporary directory, named after the target, removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace quirls::fuzzing {

// The file's path. Call it first from LLVMFuzzerInitialize, so that the path outlives the
// removal at exit that the first call arranges.
inline const std::string& FuzzFilePath(const char* target) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     (std::string(target) + "-" + std::to_string(std::random_device{}()) + ".dat"))
                                        .string();
    static const bool removed = std::atexit([] { std::filesystem::remove(path); }) == 0;
    (void)removed;
    return path;
}

// The input as the whole file.
inline void WriteFuzzFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

}  // namespace quirls::fuzzing
