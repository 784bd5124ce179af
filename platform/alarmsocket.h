// Alarm sockets: where the resident alarm listens and how its peers reach it.
//
// The alarm's seven slots are Unix-domain stream sockets qalarm-60 ... qalarm-66 in the
// runtime directory: $XDG_RUNTIME_DIR/quirls, else /tmp/quirls-<uid>. The directory is
// ours and mode 0700, or it is not used at all. Both sides speak only to a peer of their
// own user id (SO_PEERCRED). A slot is free when no socket file is there or when nobody
// listens on the socket file (a stale one, left by an alarm that was killed).
//
// This file moves bytes; what they mean (signature, commands, queue image) belongs to the
// alarm (alarm/). The client side is one blocking exchange per command, every step under
// a time-out; the server side is one poll loop over non-blocking peers that never spins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quirls {

inline constexpr int FirstAlarmSlot = 0x60;
inline constexpr int LastAlarmSlot = 0x66;

// The slot directory, made when `create` is set and it is missing. "" when it cannot be
// made, is not a directory, or belongs to another user; a directory of ours open to
// others is narrowed to 0700.
std::string AlarmSlotDirectory(bool create);
// "<directory>/qalarm-<slot in hex>"; "" when the directory is unusable.
std::string AlarmSlotPath(int slot, bool create = false);

// The credential check of every connection: a peer is served only under our own user id.
bool PeerAllowed(unsigned peerUid, unsigned ownUid);
unsigned OwnUserId();

// --- Client side ---------------------------------------------------------------------------

enum class SlotConnect {
    NoSocket,    // nothing at the path
    Stale,       // a socket file nobody listens on
    Connected,   // a listener of our own user id took the connection
    Other,       // something else: another user's socket, a file that is no socket, busy
};

class AlarmClientSocket {
public:
    AlarmClientSocket() = default;
    ~AlarmClientSocket();
    AlarmClientSocket(const AlarmClientSocket&) = delete;
    AlarmClientSocket& operator=(const AlarmClientSocket&) = delete;

    // Connects to the socket at `path`, waiting at most `timeoutMs` for a full backlog.
    SlotConnect Connect(const std::string& path, int timeoutMs);
    // Exactly `size` bytes within the time-out; false on time-out, error or the end.
    bool ReadExactly(void* data, std::size_t size, int timeoutMs);
    bool WriteAll(const void* data, std::size_t size, int timeoutMs);
    // Tells the peer nothing more comes; its closing then says it has done everything.
    void EndWriting();
    // Waits for the peer to close; false when it sends anything more or the time-out passes.
    bool WaitForClose(int timeoutMs);
    // The process id of the listener (0 when unknown).
    int PeerPid() const { return peerPid_; }

private:
    int fd_ = -1;
    int peerPid_ = 0;
};

// Removes the socket file at `path`, only if it is a socket. False when nothing was removed.
bool RemoveStaleSocket(const std::string& path);

// An exclusive lock on a file of the slot directory, held while an alarm looks for a slot
// and takes it, so that two alarms started at once never take the same one. Waits.
class SlotDirectoryLock {
public:
    explicit SlotDirectoryLock(const std::string& directory);
    ~SlotDirectoryLock();
    SlotDirectoryLock(const SlotDirectoryLock&) = delete;
    SlotDirectoryLock& operator=(const SlotDirectoryLock&) = delete;
    bool Held() const { return fd_ >= 0; }
    void Release();

private:
    int fd_ = -1;
};

// --- Server side ---------------------------------------------------------------------------

// What the server's owner does with its peers. Peer ids are never reused within a server.
class AlarmPeerEvents {
public:
    virtual ~AlarmPeerEvents() = default;
    // A peer of our user id connected; the bytes returned are sent to it first.
    virtual std::string Connected(int peer, int peerPid) = 0;
    // Bytes from a peer; the bytes returned are sent back to it.
    virtual std::string Received(int peer, std::string_view bytes) = 0;
    // The peer closed, was dropped, or the server stops.
    virtual void Closed(int peer) = 0;
    // Called at once when serving starts and then whenever the time it asked for has
    // passed: returns the milliseconds to the next call, or below 0 to stop serving.
    virtual int Tick() = 0;
};

struct AlarmServerLimits {
    int maxPeers = 64;              // more wait in the listen backlog
    int idleTimeoutMs = 10000;      // a peer that neither sends nor reads this long is dropped
    std::size_t maxPending = 65536; // answer bytes a peer may leave unread before it is dropped
};

class AlarmSocketServer {
public:
    // Serves peers of `allowedUid` only (tests pass another id to see the refusal).
    explicit AlarmSocketServer(unsigned allowedUid = OwnUserId(), AlarmServerLimits limits = {});
    ~AlarmSocketServer();
    AlarmSocketServer(const AlarmSocketServer&) = delete;
    AlarmSocketServer& operator=(const AlarmSocketServer&) = delete;

    // Binds and listens at `path`, which must be free. False with a message in `error`.
    bool Listen(const std::string& path, std::string& error);
    // Serves until Tick says stop, Stop() is called, a termination signal arrives (after
    // StopOnSignals), or the socket file is removed or replaced by another. Removes its
    // socket file when it still is ours.
    void Serve(AlarmPeerEvents& events);
    // From any thread or a signal handler.
    void Stop();
    // SIGTERM and SIGINT stop the server; SIGHUP (the terminal it was started from
    // closing) and SIGPIPE are ignored.
    void StopOnSignals();

private:
    struct Peer;
    // False after an error that accepting again at once would only repeat.
    bool AcceptPeers(AlarmPeerEvents& events, std::vector<Peer>& peers);
    bool SocketFileIsOurs() const;

    unsigned allowedUid_;
    AlarmServerLimits limits_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::string path_;
    std::uint64_t device_ = 0, inode_ = 0;
    int nextPeer_ = 1;
};

}  // namespace quirls
