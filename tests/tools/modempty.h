// A pseudo-terminal standing in for the modem: the program opens its slave as the serial
// port, the test reads what arrives at the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace quirls::testing {

class ModemPty {
public:
    ModemPty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        slaveName_ = ptsname(master_);
        // The test's own slave keeps the master readable between the program's opens.
        slave_ = open(slaveName_.c_str(), O_RDWR | O_NOCTTY);
    }
    ~ModemPty() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    ModemPty(const ModemPty&) = delete;
    ModemPty& operator=(const ModemPty&) = delete;

    bool Ready() const { return master_ >= 0 && slave_ >= 0; }
    const std::string& SlaveName() const { return slaveName_; }
    // Every byte passes the line as it is (no CR put before LF): a device that takes bytes.
    bool MakeRaw() {
        termios t;
        if (tcgetattr(slave_, &t) != 0) return false;
        cfmakeraw(&t);
        return tcsetattr(slave_, TCSANOW, &t) == 0;
    }

    // What has arrived, waiting up to `waitMs` for the first byte and then for no more.
    std::string Read(int waitMs) {
        std::string got;
        int wait = waitMs;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) return got;
            char buf[256];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return got;
            got.append(buf, static_cast<std::size_t>(n));
            wait = 50;
        }
    }
    // Reads until `text` has arrived (or `timeoutMs` passed); everything read is returned.
    std::string ReadUntil(const std::string& text, int timeoutMs) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[256];
            ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

}  // namespace quirls::testing
