// Serial ports over termios.
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>

namespace quirls {

namespace {

constexpr int SendWaitMs = 1000;
// Indexed by port number; -1 marks a closed port, which SerialSend answers with SerialTimedOut.
std::array<int, SerialPortCount> fds{-1, -1, -1, -1};

bool ValidPort(int port) { return port >= 0 && port < SerialPortCount; }

bool SetLine(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    // CSIZE is a mask of several bits, so it is cleared before CS8 is set.
    t.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (cfsetispeed(&t, B1200) != 0 || cfsetospeed(&t, B1200) != 0) return false;
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

std::string SerialDeviceName(int port) {
    if (!ValidPort(port)) return std::string();
    const std::string variable = "QUIRLS_COM" + std::to_string(port + 1);
    const char* named = std::getenv(variable.c_str());
    // A variable set but empty counts as unset: port 0 with an empty QUIRLS_COM1 gives /dev/ttyS0.
    if (named && *named) return named;
    return "/dev/ttyS" + std::to_string(port);
}

bool SerialInit(int port) {
    if (!ValidPort(port)) return false;
    // Closing first avoids leaking the old descriptor, and means a failed initialisation leaves
    // the port closed.
    SerialClose(port);
    // Not as the controlling terminal, and without waiting for a carrier.
    int fd = open(SerialDeviceName(port).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd) || !SetLine(fd)) {
        close(fd);
        return false;
    }
    fds[static_cast<std::size_t>(port)] = fd;
    return true;
}

std::uint8_t SerialSend(int port, unsigned char ch) {
    if (!ValidPort(port) || fds[static_cast<std::size_t>(port)] < 0) return SerialTimedOut;
    const int fd = fds[static_cast<std::size_t>(port)];
    pollfd p{fd, POLLOUT, 0};
    int ready;
    // The descriptor stays non-blocking, so poll does the waiting; it gives 0 on time-out, and a
    // signal starts the wait again.
    do ready = poll(&p, 1, SendWaitMs);
    while (ready < 0 && errno == EINTR);
    // A hang-up or error can also wake poll, with a positive result but no POLLOUT.
    if (ready <= 0 || !(p.revents & POLLOUT)) return SerialTimedOut;
    ssize_t n;
    do n = write(fd, &ch, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? 0 : SerialTimedOut;
}

void SerialClose(int port) {
    if (!ValidPort(port)) return;
    // A reference, so that the -1 below lands in the table and a second close does nothing.
    int& fd = fds[static_cast<std::size_t>(port)];
    if (fd < 0) return;
    close(fd);
    fd = -1;
}

}  // namespace quirls
