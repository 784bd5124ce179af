// A runtime directory of the test's own: XDG_RUNTIME_DIR points at a fresh directory for
// the test's life, so no test meets another's resident alarm or the user's.
#pragma once

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace quirls::testing {

// XDG_RUNTIME_DIR points at a fresh directory for the test's life.
class RuntimeDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quirls-alarm-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtimeDir = pattern;
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) savedRuntimeDir = old;
        hadRuntimeDir = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    }
    void TearDown() override {
        if (hadRuntimeDir) setenv("XDG_RUNTIME_DIR", savedRuntimeDir.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        std::filesystem::remove_all(runtimeDir, ec);
    }
    std::string SlotDir() const { return runtimeDir + "/quirls"; }

    std::string runtimeDir;
    std::string savedRuntimeDir;
    bool hadRuntimeDir = false;
};

// A socket file nobody listens on any more, as an alarm that was killed leaves it.
inline void MakeStaleSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

}  // namespace quirls::testing
