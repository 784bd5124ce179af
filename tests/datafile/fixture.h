// Shared test scaffolding: a temporary directory, fatal errors and program ends turned into
// exceptions, warnings collected, and raw byte access to the data file.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/report.h"
#include "platform/text.h"

namespace quirls::testing {

// The data file and its settings are global state, so TempDirTest gives each test a directory of
// its own and swaps the report handlers for test ones. A fatal report or a program end then
// unwinds into the test as FatalError or ProgramEnded, while warnings collect in a shared list
// that SetUp clears.
struct FatalError : std::runtime_error {
    explicit FatalError(const std::string& text) : std::runtime_error(text) {}
};
struct ProgramEnded : std::runtime_error {
    explicit ProgramEnded(int code) : std::runtime_error("ended"), exitCode(code) {}
    int exitCode;
};

// A static inside an inline function, so all the test files linked together share one list.
inline std::vector<std::string>& Warnings() {
    static std::vector<std::string> warnings;
    return warnings;
}

inline void InstallTestHandlers() {
    SetFatalHandler([](const Text& text) { throw FatalError(ToUtf8(text)); });
    SetWarningHandler([](const Text& text) { Warnings().push_back(ToUtf8(text)); });
    SetEndProgramHandler([](int code) { throw ProgramEnded(code); });
}

inline void RemoveTestHandlers() {
    SetFatalHandler(nullptr);
    SetWarningHandler(nullptr);
    SetEndProgramHandler(nullptr);
}

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/quirls-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        Warnings().clear();
        InstallTestHandlers();
    }
    // Lets go of the open file before its directory is deleted. Data outlives the test, so
    // FreeChain is put back here lest a test's own value reach the next one.
    void TearDown() override {
        AbandonDataFile();
        Data.FreeChain = MainProgramFreeChain;
        RemoveTestHandlers();
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

}  // namespace quirls::testing
