// Alarm sockets on Linux: AF_UNIX stream sockets, SO_PEERCRED, flock and one poll loop.
#include "platform/alarmsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quirls {
namespace {

// The steady clock does not jump when the system time is set, so deadlines and idle times hold.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A passed deadline gives 0, so poll looks once and returns; a negative value would make it wait
// forever. The upper cap, about 12 days, keeps the result within an int.
int Remaining(std::int64_t deadline) {
    std::int64_t left = deadline - NowMs();
    return left < 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left, 1 << 30));
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // With equality refused, at least one zero byte from the memset stays behind the path as its
    // terminator.
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// The kernel supplies these values for the connected socket; they are not data the peer sends.
bool Credentials(int fd, unsigned& uid, int& pid) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

// Waits for `events` on `fd` until the deadline; false on time-out.
bool WaitFor(int fd, short events, std::int64_t deadline) {
    // True means only that the next call will not wait: poll also reports hang-ups and errors, and
    // the recv or send that follows tells which it was. After a signal the remaining time is
    // computed anew, so interruptions do not stretch the deadline.
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, Remaining(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return false;
    }
}

// The write end of the serving server's wake pipe, for the signal handler.
volatile sig_atomic_t signalWakeFd = -1;

extern "C" void WakeOnSignal(int) {
    // The interrupted code may be about to read errno from its own failed call, so the handler
    // puts it back. It calls nothing but write, which is allowed in a signal handler, and the pipe
    // is non-blocking, so a full one cannot hang it.
    int saved = errno;
    int fd = signalWakeFd;
    if (fd >= 0) {
        char c = 's';
        [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
    }
    errno = saved;
}

}  // namespace

// --- Slot directory --------------------------------------------------------------------------

std::string AlarmSlotDirectory(bool create) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is passed over, since it would name a different place for each
    // working directory. User 1000 without the variable gets /tmp/quirls-1000.
    std::string dir = runtime && runtime[0] == '/' ? std::string(runtime) + "/quirls"
                                                   : "/tmp/quirls-" + std::to_string(::getuid());
    // An existing entry is no failure here; the checks on the opened descriptor decide whether it
    // can be used.
    if (create && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    // Opened without following a link, so the checks and the narrowing apply to the
    // directory itself and not to what a link planted in /tmp points at.
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return "";
    struct stat st;
    bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Mode 0755 leaves 055 under this mask and is narrowed; 0700 leaves 0 and is kept as it is. If
    // narrowing fails, the directory is refused.
    if (ours && (st.st_mode & 077) != 0) ours = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ours ? dir : "";
}

std::string AlarmSlotPath(int slot, bool create) {
    std::string dir = AlarmSlotDirectory(create);
    if (dir.empty()) return "";
    char name[16];
    // Slot 60h gives "/qalarm-60". The mask holds the number to two hex digits, so the name fits
    // the buffer.
    std::snprintf(name, sizeof name, "/qalarm-%02x", slot & 0xFF);
    return dir + name;
}

// Only equality counts: root, too, is refused by a server that runs for another user.
bool PeerAllowed(unsigned peerUid, unsigned ownUid) { return peerUid == ownUid; }
unsigned OwnUserId() { return ::geteuid(); }

// --- Client side -----------------------------------------------------------------------------

AlarmClientSocket::~AlarmClientSocket() {
    if (fd_ >= 0) ::close(fd_);
}

SlotConnect AlarmClientSocket::Connect(const std::string& path, int timeoutMs) {
    // Any earlier connection is given up first, even if the new attempt then fails.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    sockaddr_un address;
    if (!FillAddress(path, address)) return SlotConnect::Other;
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link at the path ends as Other, even one that
    // leads to a socket.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? SlotConnect::NoSocket : SlotConnect::Other;
    if (!S_ISSOCK(st.st_mode)) return SlotConnect::Other;

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return SlotConnect::Other;
    // A full backlog answers EAGAIN at once on a non-blocking socket: try again until the
    // time-out rather than block behind a listener that does not accept.
    std::int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        int error = errno;
        if (error == EINTR) continue;
        // With a time-out of 1000 ms this makes about 50 tries, 20 ms apart.
        if (error == EAGAIN && NowMs() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        ::close(fd);
        if (error == ENOENT) return SlotConnect::NoSocket;
        // The file was there a moment ago but nobody listens on it. Stale is kept apart from Other
        // so that a caller can tell a leftover socket from one it must leave alone.
        if (error == ECONNREFUSED) return SlotConnect::Stale;
        return SlotConnect::Other;
    }
    unsigned uid = 0;
    int pid = 0;
    // The listener's user is checked before the descriptor is kept, so nothing is sent to or read
    // from another user's process.
    if (!Credentials(fd, uid, pid) || !PeerAllowed(uid, OwnUserId())) {
        ::close(fd);
        return SlotConnect::Other;
    }
    fd_ = fd;
    peerPid_ = pid;
    return SlotConnect::Connected;
}

bool AlarmClientSocket::ReadExactly(void* data, std::size_t size, int timeoutMs) {
    // One deadline covers the whole transfer, so a peer that sends a byte now and then cannot
    // prolong it. After false, part of `data` may already be filled, and those bytes are gone from
    // the stream.
    std::int64_t deadline = NowMs() + timeoutMs;
    auto* bytes = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (fd_ < 0 || !WaitFor(fd_, POLLIN, deadline)) return false;
        ssize_t n = ::recv(fd_, bytes + done, size - done, 0);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool AlarmClientSocket::WriteAll(const void* data, std::size_t size, int timeoutMs) {
    std::int64_t deadline = NowMs() + timeoutMs;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (fd_ < 0 || !WaitFor(fd_, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that could end the process. A short send is normal; the loop goes on from `done`.
        ssize_t n = ::send(fd_, bytes + done, size - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void AlarmClientSocket::EndWriting() {
    // Only the sending half is shut, so the peer's remaining answer and its close can still be
    // read.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

bool AlarmClientSocket::WaitForClose(int timeoutMs) {
    std::int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        if (fd_ < 0 || !WaitFor(fd_, POLLIN, deadline)) return false;
        char c;
        ssize_t n = ::recv(fd_, &c, 1, 0);
        if (n == 0) return true;
        if (n > 0) return false;
        // A reset counts as closed too: Linux reports it when the peer closes with some of our
        // bytes unread.
        if (errno != EINTR && errno != EAGAIN) return errno == ECONNRESET;
    }
}

bool RemoveStaleSocket(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

// The lock hangs on the open descriptor, not on the file's existence, so the file may stay for
// good and the kernel frees the lock if the process dies. When opening or locking fails the object
// exists without the lock, so callers must ask Held().
SlotDirectoryLock::SlotDirectoryLock(const std::string& directory) {
    std::string path = directory + "/qalarm.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            Release();
            return;
        }
    }
}

SlotDirectoryLock::~SlotDirectoryLock() { Release(); }

void SlotDirectoryLock::Release() {
    // Closing the descriptor gives up the lock. Setting -1 afterwards lets the destructor follow
    // an explicit Release without closing a number that may be in use again.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// --- Server side -----------------------------------------------------------------------------

struct AlarmSocketServer::Peer {
    // Owned by Serve's peer list and closed by its `drop`; Peer has no destructor that would do
    // it.
    int fd;
    int id;
    std::string pending;        // answer bytes not yet taken by the peer
    bool ended = false;         // the peer sends nothing more
    // Set on accept and renewed whenever bytes are received or sent; the idle time-out counts from
    // here.
    std::int64_t lastActivity;
};

AlarmSocketServer::AlarmSocketServer(unsigned allowedUid, AlarmServerLimits limits)
    : allowedUid_(allowedUid), limits_(limits) {
    // Both ends are non-blocking: the signal handler must not wait on a full pipe, and Serve
    // empties it by reading until nothing is left.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

AlarmSocketServer::~AlarmSocketServer() {
    // The handler must forget this descriptor before it is closed, or a later signal would write
    // into whatever file gets the number next.
    if (signalWakeFd == wakePipe_[1]) signalWakeFd = -1;
    if (listenFd_ >= 0) {
        // Another alarm may have put its own socket at the path meanwhile; removing that would cut
        // it off from its clients.
        if (SocketFileIsOurs()) ::unlink(path_.c_str());
        ::close(listenFd_);
    }
    for (int fd : wakePipe_)
        if (fd >= 0) ::close(fd);
}

bool AlarmSocketServer::Listen(const std::string& path, std::string& error) {
    sockaddr_un address;
    if (!FillAddress(path, address)) {
        error = "the socket path is too long: " + path;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // The directory is ours and closed to others; the socket itself is as well.
    mode_t old = ::umask(077);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved at once, because the calls that follow may change errno before the message is made.
    int bindError = errno;
    ::umask(old);
    struct stat st;
    if (bound != 0 || ::listen(fd, 64) != 0 || ::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(bound != 0 ? bindError : errno);
        // The file is removed only when bind made it; if bind failed, whatever stands at the path
        // belongs to someone else.
        if (bound == 0) ::unlink(path.c_str());
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    // Device and inode identify the file itself, so a later socket under the same name is
    // recognised as a different one.
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

bool AlarmSocketServer::SocketFileIsOurs() const {
    struct stat st;
    return ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void AlarmSocketServer::Stop() {
    if (wakePipe_[1] < 0) return;
    // The byte stays in the pipe until Serve polls it, so a Stop that comes before Serve is not
    // lost.
    char c = 's';
    [[maybe_unused]] ssize_t n = ::write(wakePipe_[1], &c, 1);
}

void AlarmSocketServer::StopOnSignals() {
    // Set before the handlers are installed, so the first signal already finds the pipe. There is
    // one such variable per process: a second server calling this takes the signals over.
    signalWakeFd = wakePipe_[1];
    struct sigaction action{};
    action.sa_handler = WakeOnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

bool AlarmSocketServer::AcceptPeers(AlarmPeerEvents& events, std::vector<Peer>& peers) {
    // At the limit the rest are left in the listen backlog until a peer is dropped.
    while (static_cast<int>(peers.size()) < limits_.maxPeers) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // EAGAIN: nobody else waits. Anything else (out of descriptors) leaves the
            // listener readable: the caller stops looking at it for a while.
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        unsigned uid = 0;
        int pid = 0;
        if (!Credentials(fd, uid, pid) || !PeerAllowed(uid, allowedUid_)) {
            ::close(fd);   // another user's process learns nothing, not even the signature
            continue;
        }
        Peer peer{fd, nextPeer_++, {}, false, NowMs()};
        // The greeting is only queued here; Serve sends it once poll reports the new socket
        // writable.
        peer.pending = events.Connected(peer.id, pid);
        peers.push_back(std::move(peer));
    }
    return true;
}

void AlarmSocketServer::Serve(AlarmPeerEvents& events) {
    if (listenFd_ < 0) return;
    std::vector<Peer> peers;
    std::int64_t nextTick = NowMs();
    std::int64_t listenPausedUntil = 0;
    bool serving = true;
    // Erasing moves the later peers down one place, so the loops that call this run from the last
    // index to the first.
    auto drop = [&](std::size_t i) {
        ::close(peers[i].fd);
        events.Closed(peers[i].id);
        peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
    };

    while (serving) {
        std::int64_t now = NowMs();
        if (now >= nextTick) {
            int next = events.Tick();
            // The socket file is checked only here, so its removal is noticed at the next tick. A
            // tick interval thus also sets how long a displaced server lives on.
            if (next < 0 || !SocketFileIsOurs()) break;
            nextTick = now + next;
        }

        std::vector<pollfd> fds;
        fds.push_back({wakePipe_[0], POLLIN, 0});
        bool listening = static_cast<int>(peers.size()) < limits_.maxPeers && now >= listenPausedUntil;
        // poll ignores a negative descriptor and reports nothing for it. Keeping the entry in
        // place leaves peer i at fds[i + 2] whether or not the server is listening.
        fds.push_back({listening ? listenFd_ : -1, POLLIN, 0});
        std::int64_t wake = nextTick;
        if (now < listenPausedUntil) wake = std::min(wake, listenPausedUntil);
        for (const Peer& p : peers) {
            // After its end of stream a socket stays readable, so asking for POLLIN again would
            // make poll return at once, over and over.
            short want = p.ended ? 0 : POLLIN;
            if (!p.pending.empty()) want |= POLLOUT;
            fds.push_back({p.fd, want, 0});
            // The earliest event sets the wait: with a tick due at 8000 and a peer last active at
            // 1000 under a 10000 ms limit, poll wakes at 8000, not 11000.
            wake = std::min(wake, p.lastActivity + limits_.idleTimeoutMs);
        }
        int n = ::poll(fds.data(), fds.size(), Remaining(wake));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) {
            // Only the time passed: drop the peers that stayed idle too long.
            now = NowMs();
            for (std::size_t i = peers.size(); i-- > 0;)
                if (now - peers[i].lastActivity >= limits_.idleTimeoutMs) drop(i);
            continue;
        }

        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (::read(wakePipe_[0], buffer, sizeof buffer) > 0) {
            }
            serving = false;
            break;
        }

        // Peers first (their poll entries follow the two fixed ones), new ones after.
        now = NowMs();
        // Going backwards keeps peers[i] and fds[i + 2] paired while peers are dropped. New peers
        // have no poll entry yet, which is why they are accepted after this loop.
        for (std::size_t i = peers.size(); i-- > 0;) {
            Peer& p = peers[i];
            short revents = fds[i + 2].revents;
            bool broken = false;
            if (revents & POLLIN) {
                char buffer[4096];
                // Reads until the socket is empty, queueing the answers in the order the bytes
                // came.
                for (;;) {
                    ssize_t got = ::recv(p.fd, buffer, sizeof buffer, 0);
                    if (got > 0) {
                        p.lastActivity = now;
                        p.pending += events.Received(p.id, std::string_view(buffer, static_cast<std::size_t>(got)));
                        continue;
                    }
                    // The end of input does not drop the peer yet: a client that called EndWriting
                    // still waits for the answers in `pending`.
                    if (got == 0) p.ended = true;
                    else if (errno != EAGAIN && errno != EINTR) broken = true;
                    break;
                }
            }
            // POLLIN is in the list so that an answer just produced is tried at once instead of
            // after another poll. What the socket does not take stays queued.
            if (!broken && !p.pending.empty() && (revents & (POLLOUT | POLLHUP | POLLERR | POLLIN))) {
                ssize_t sent = ::send(p.fd, p.pending.data(), p.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0) {
                    p.pending.erase(0, static_cast<std::size_t>(sent));
                    p.lastActivity = now;
                } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                    broken = true;
                }
            }
            // A hang-up counts as the end only when nothing is left to read or send.
            if (!broken && (revents & (POLLHUP | POLLERR)) && !(revents & POLLIN) && p.pending.empty()) p.ended = true;
            // The limit applies to what is left after sending: with 70000 bytes queued and 10000
            // taken, 60000 remain, below the default 65536, and the peer stays.
            if (broken || (p.ended && p.pending.empty()) || p.pending.size() > limits_.maxPending ||
                now - p.lastActivity >= limits_.idleTimeoutMs)
                drop(i);
        }
        // After a failed accept the waiting connection would wake poll again immediately, so the
        // listener is left out for one second while existing peers are served.
        if (listening && (fds[1].revents & POLLIN) && !AcceptPeers(events, peers)) listenPausedUntil = now + 1000;
    }
    // Every way out of the loop passes here, so the owner gets Closed for each peer still
    // connected. The listening socket and its file remain until the destructor.
    for (std::size_t i = peers.size(); i-- > 0;) drop(i);
}

}  // namespace quirls
