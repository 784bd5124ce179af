// The alarm's sockets: the slot directory, the credential check, stale sockets, and a
// server that keeps serving through stuck, vanishing and many peers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/alarmsocket.h"
#include "tests/platform/runtimedir_fixture.h"

namespace quirls {
namespace {

// Greets with "hi", answers every byte with the byte + 1, counts what happened.
class CountingEvents : public AlarmPeerEvents {
public:
    // The returned text is the greeting that RoundTrip reads first. The pid is kept for comparison
    // with getpid(), as the clients run in the test's own process.
    std::string Connected(int, int pid) override {
        ++connected;
        lastPid = pid;
        return "hi";
    }
    std::string Received(int, std::string_view bytes) override {
        std::string answer(bytes);
        for (char& c : answer) ++c;
        return answer;
    }
    void Closed(int) override { ++closed; }
    int Tick() override {
        ++ticks;
        return 1000;
    }
    // Atomic because the server's thread changes them while the test's thread reads them.
    std::atomic<int> connected{0}, closed{0}, ticks{0}, lastPid{0};
};

class AlarmSocketTest : public testing::RuntimeDirTest {
protected:
    // Listens on the test's thread before starting the server's thread, so a client can connect as
    // soon as this returns. A failed ASSERT leaves only this method: the calling test goes on,
    // with no thread to join.
    void Serve(unsigned allowedUid = OwnUserId(), AlarmServerLimits limits = {}) {
        server = std::make_unique<AlarmSocketServer>(allowedUid, limits);
        std::string error;
        path = AlarmSlotPath(FirstAlarmSlot, true);
        ASSERT_TRUE(server->Listen(path, error)) << error;
        thread = std::thread([this] {
            // Blocks until Stop is called or the socket file is gone. `ended` is set afterwards,
            // so a test can see that serving stopped by itself.
            server->Serve(events);
            ended = true;
        });
    }
    // The thread uses the server and the events, so it is stopped and joined before the server is
    // destroyed. A test that never served, or joined the thread itself, skips that part.
    void TearDown() override {
        if (thread.joinable()) {
            server->Stop();
            thread.join();
        }
        server.reset();
        RuntimeDirTest::TearDown();
    }
    // Connects, reads the greeting, sends one byte and reads its answer.
    bool RoundTrip(char byte) {
        AlarmClientSocket client;
        if (client.Connect(path, 2000) != SlotConnect::Connected) return false;
        char greeting[2], answer;
        // byte + 1 is an int, so 127 would not match its wrapped answer where char is signed; the
        // callers send letters.
        return client.ReadExactly(greeting, 2, 5000) && client.WriteAll(&byte, 1, 5000) &&
               client.ReadExactly(&answer, 1, 5000) && answer == byte + 1;
    }
    // Looks every 10 ms and gives up after 1000 tries, about ten seconds. Tests need it because
    // the server's thread changes the counters at its own pace.
    static bool WaitUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Declared before the server and the thread, so it is destroyed after both.
    CountingEvents events;
    std::unique_ptr<AlarmSocketServer> server;
    std::thread thread;
    std::atomic<bool> ended{false};
    std::string path;
};

TEST(AlarmPeerTest, OnlyOurOwnUserIdIsServed) {
    struct Case {
        unsigned peer, own;
        bool allowed;
    };
    // User id 0 is no exception in either direction; the last case passes only because both ids
    // are equal.
    const Case cases[] = {{1000, 1000, true}, {1001, 1000, false}, {0, 1000, false}, {1000, 0, false}, {0, 0, true}};
    for (const Case& c : cases) EXPECT_EQ(PeerAllowed(c.peer, c.own), c.allowed) << c.peer << " " << c.own;
}

TEST_F(AlarmSocketTest, SlotDirectoryIsOursAndClosedToOthers) {
    EXPECT_EQ(AlarmSlotDirectory(false), "") << "not made unless asked";
    // The slot number is written in hexadecimal: decimal would give qalarm-102.
    EXPECT_EQ(AlarmSlotPath(0x66, true), SlotDir() + "/qalarm-66");
    struct stat st;
    ASSERT_EQ(::stat(SlotDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(SlotDir().c_str(), 0755);
    // Even a call that may not make the directory sets the mode of an existing one back to 0700.
    EXPECT_EQ(AlarmSlotDirectory(false), SlotDir());
    ASSERT_EQ(::stat(SlotDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "narrowed again";

    // A link planted where the directory belongs is not followed.
    std::filesystem::remove_all(SlotDir());
    std::filesystem::create_directory(runtimeDir + "/elsewhere");
    std::filesystem::create_directory_symlink(runtimeDir + "/elsewhere", SlotDir());
    EXPECT_EQ(AlarmSlotDirectory(true), "");
    // Only root can give a directory to another user, so other accounts skip this step.
    if (::geteuid() == 0) {
        // Another user's directory is not used either.
        std::filesystem::remove(SlotDir());
        std::filesystem::create_directory(SlotDir());
        ASSERT_EQ(::chown(SlotDir().c_str(), 65534, 65534), 0);
        EXPECT_EQ(AlarmSlotDirectory(true), "");
    }
}

TEST_F(AlarmSocketTest, AnotherUsersPeerIsClosedWithoutAWord) {
    // With our id plus one as the allowed id, this process's own connection counts as a stranger's
    // and no second account is needed.
    Serve(OwnUserId() + 1);
    AlarmClientSocket client;
    ASSERT_EQ(client.Connect(path, 2000), SlotConnect::Connected);
    auto start = std::chrono::steady_clock::now();
    char byte;
    EXPECT_FALSE(client.ReadExactly(&byte, 1, 5000));
    // The read may wait 5 seconds, so failing in under 4 means the server ended the connection.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "closed, not timed out";
    EXPECT_EQ(events.connected, 0);
}

TEST_F(AlarmSocketTest, StaleSocketsAndOtherFilesInASlot) {
    path = AlarmSlotPath(FirstAlarmSlot, true);
    AlarmClientSocket client;
    // One path goes through the outcomes in turn. The stale socket must be removed before the
    // plain file is written, since a socket file cannot be opened as a stream.
    EXPECT_EQ(client.Connect(path, 500), SlotConnect::NoSocket);
    testing::MakeStaleSocket(path);
    EXPECT_EQ(client.Connect(path, 500), SlotConnect::Stale);
    EXPECT_TRUE(RemoveStaleSocket(path));
    EXPECT_FALSE(std::filesystem::exists(path));

    std::ofstream(path) << "not a socket";
    EXPECT_EQ(client.Connect(path, 500), SlotConnect::Other);
    EXPECT_FALSE(RemoveStaleSocket(path)) << "only a socket file is removed";
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(AlarmSocketTest, StuckAndVanishingPeersDoNotStopTheOthers) {
    AlarmServerLimits limits;
    // Short enough for the silent peer to be dropped well within WaitUntil's ten seconds.
    limits.idleTimeoutMs = 300;
    Serve(OwnUserId(), limits);
    AlarmClientSocket silent;   // connects and never says anything
    ASSERT_EQ(silent.Connect(path, 2000), SlotConnect::Connected);
    {
        AlarmClientSocket gone;   // sends and disconnects before reading its answer
        ASSERT_EQ(gone.Connect(path, 2000), SlotConnect::Connected);
        ASSERT_TRUE(gone.WriteAll("abc", 3, 2000));
    }
    EXPECT_TRUE(RoundTrip('a'));
    EXPECT_EQ(events.lastPid, ::getpid());
    // The silent peer is dropped once idle too long; the server goes on.
    EXPECT_TRUE(WaitUntil([&] { return events.closed >= 3; }));
    // The three closed peers are the vanished one, RoundTrip's client and the silent one. The
    // greeting was sent before the close, so a read of three bytes gets two, which stay in the
    // array, and then fails.
    char greetingThenEnd[3];
    EXPECT_FALSE(silent.ReadExactly(greetingThenEnd, 3, 2000)) << "the greeting, then the end";
    EXPECT_EQ(std::string(greetingThenEnd, 2), "hi");
    EXPECT_TRUE(RoundTrip('x'));
}

TEST_F(AlarmSocketTest, ManyPeersAtOnceAreAllServed) {
    AlarmServerLimits limits;
    limits.maxPeers = 8;   // the rest wait in the backlog
    Serve(OwnUserId(), limits);
    std::atomic<int> served{0};
    std::vector<std::thread> peers;
    for (int i = 0; i < 40; ++i)
        peers.emplace_back([&, i] {
            // i % 26 keeps the bytes between A and Z. The threads only count, and the check waits
            // until all are joined.
            if (RoundTrip(static_cast<char>('A' + i % 26))) ++served;
        });
    for (auto& t : peers) t.join();
    EXPECT_EQ(served, 40);
    EXPECT_TRUE(WaitUntil([&] { return events.closed == 40; }));
}

TEST_F(AlarmSocketTest, ServingEndsWhenTheSocketFileIsRemovedOrReplaced) {
    Serve();
    ASSERT_TRUE(RoundTrip('a'));
    std::filesystem::remove(path);
    std::ofstream(path) << "someone else's";   // a new file in its place is not ours either
    // The file is looked at once a second.
    EXPECT_TRUE(WaitUntil([&] { return ended.load(); }));
    EXPECT_TRUE(std::filesystem::exists(path)) << "a file that is not ours is left alone";
}

TEST_F(AlarmSocketTest, StopRemovesTheSocketFile) {
    Serve();
    ASSERT_TRUE(RoundTrip('a'));
    // The same order as in TearDown, done here so that the file can be looked at afterwards.
    // TearDown then finds no joinable thread and an empty pointer.
    server->Stop();
    thread.join();
    server.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace quirls
