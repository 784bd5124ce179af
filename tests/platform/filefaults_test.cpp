// The fault-injection seam under the file services, and the exclusive create.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/files.h"
#include "tests/datafile/fixture.h"
#include "tests/platform/filefaults.h"

namespace quirls::testing {
namespace {

using FileFaultsTest = TempDirTest;

// Builds the string from the iterator range, so its length comes from the byte count and a zero
// byte in the file would not cut the comparison short.
std::string Contents(const std::string& path) {
    std::vector<std::uint8_t> bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(FileFaultsTest, ExclusiveCreateRefusesEveryNameThatExists) {
    std::ofstream(Path("plain")) << "kept";
    std::ofstream(Path("target")) << "target";
    ASSERT_EQ(symlink(Path("target").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("dangling").c_str()), 0);
    std::filesystem::create_directory(Path("dir"));
    // Four ways a name can be taken. The dangling link is the hard one: an open that follows links
    // finds no target there and would create "nowhere" instead of failing.
    for (const char* name : {"plain", "link", "dangling", "dir"}) {
        SCOPED_TRACE(name);
        FileHandle file;
        EXPECT_EQ(CreateNewFile(Path(name), file), DosFileExists);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(Contents(Path("plain")), "kept");
    EXPECT_EQ(Contents(Path("target")), "target");
    EXPECT_FALSE(std::filesystem::exists(Path("nowhere")));   // nothing created through the link

    FileHandle file;
    ASSERT_EQ(CreateNewFile(Path("new"), file, 0600), DosOk);
    EXPECT_EQ(WriteFile(file, "abc", 3), 3);
    CloseFile(file);
    EXPECT_EQ(Contents(Path("new")), "abc");
    struct stat st;
    ASSERT_EQ(stat(Path("new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(CreateNewFile(Path("missing/new"), file), DosPathNotFound);
}

TEST_F(FileFaultsTest, RecordsWhatReachesAWatchedFileInOrder) {
    FileHandle other;
    // Must live before the creates below, because a descriptor gets its path in OpenHook. "other"
    // does not end in "watched", so its write is passed on unrecorded and uncounted.
    FileFaults faults("watched");
    FileHandle file;
    ASSERT_EQ(CreateFile(Path("watched"), file), DosOk);
    ASSERT_EQ(CreateFile(Path("other"), other), DosOk);
    // Starts at 4 to leave room for the later write of "0123" at 0; together they make the twelve
    // bytes checked at the end.
    EXPECT_EQ(WriteFileAt(file, 4, "head", 4, "tail", 4), 8);
    EXPECT_EQ(WriteFileAt(other, 0, "x", 1), 1);
    EXPECT_EQ(CommitFile(file), DosOk);
    EXPECT_EQ(WriteFileAt(file, 0, "0123", 4), 4);
    CloseFile(file);
    CloseFile(other);

    using E = FileFaults::Event;
    ASSERT_EQ(faults.events.size(), 6u);
    // The truncation is an event of its own after the open: creating a file opens it first and
    // empties it in a second call.
    const E::Kind kinds[] = {E::Open, E::Truncate, E::Write, E::Sync, E::Write, E::Close};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(faults.events[i].kind, kinds[i]) << i;
    EXPECT_EQ(faults.events[2].offset, 4);
    EXPECT_EQ(faults.events[2].bytes, "headtail");   // the two pieces as one write
    EXPECT_EQ(faults.events[4].bytes, "0123");
    EXPECT_EQ(faults.writes, 2);
    EXPECT_EQ(faults.syncs, 1);
    EXPECT_EQ(Contents(Path("watched")), "0123headtail");
}

TEST_F(FileFaultsTest, InjectedFaultsFailTheCallsAsTheSystemWould) {
    FileHandle file;
    ASSERT_EQ(CreateFile(Path("f"), file), DosOk);
    {
        FileFaults faults;
        // The file was opened before the hooks were in place. Without this its descriptor has no
        // path, and Watched is false even though the empty name matches every path.
        faults.Adopt(file.fd, Path("f"));
        // One write passes and takes the allowance from 1 to 0; from then on both positioned and
        // sequential writes fail, since they share one count.
        faults.FailWrites(ENOSPC, 1);
        EXPECT_EQ(WriteFileAt(file, 0, "ok", 2), 2);
        EXPECT_EQ(WriteFileAt(file, 2, "no", 2), -1);
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(WriteFile(file, "no", 2), -1);

        // A write cut short: the first bytes reach the file, the call reports how many.
        faults.FailWrites(ENOSPC, 0, 3);
        // Three of the five bytes go in at offset 2 and the call returns 3. The torn count is then
        // cleared, so the next write fails outright with -1.
        EXPECT_EQ(WriteFileAt(file, 2, "torn!", 5), 3);
        EXPECT_EQ(WriteFileAt(file, 5, "!", 1), -1);

        faults.Heal();
        faults.FailReads(EIO, 1);
        char buffer[8];
        EXPECT_EQ(ReadFileAt(file, 0, buffer, 2), 2);
        EXPECT_EQ(ReadFileAt(file, 0, buffer, 2), -1);
        EXPECT_EQ(errno, EIO);

        faults.Heal();
        faults.FailSyncs(EIO);
        EXPECT_NE(CommitFile(file), DosOk);

        faults.SetFreeSpace(100, true);
        EXPECT_EQ(FreeSpace(Path("f")), 100);
        // Ends the sync fault but leaves the free-space figure alone, so the ten bytes written
        // next bring 100 down to 90.
        faults.Heal();
        EXPECT_EQ(WriteFileAt(file, 0, "0123456789", 10), 10);
        EXPECT_EQ(FreeSpace("/"), 90);   // every file system: the figure the test set

        faults.FailOpens(EACCES);
        FileHandle again;
        EXPECT_EQ(OpenFile(Path("f"), OpenMode::ReadOnly, again), DosAccessDenied);
    }
    // Gone: the system's calls again.
    EXPECT_EQ(WriteFileAt(file, 10, "x", 1), 1);
    EXPECT_GT(FreeSpace(Path("f")), 100);
    CloseFile(file);
    // The ten digits covered the five bytes left by the earlier writes, and "x" went in at offset
    // 10 through the system's own call.
    EXPECT_EQ(Contents(Path("f")), "0123456789x");
}

}  // namespace
}  // namespace quirls::testing
