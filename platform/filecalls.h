// FileCalls: the system calls under the file services, routed through one table.
//
// platform/files.cpp and platform/filemap.cpp make every open, read, write, sync,
// truncation, removal and free-space query through `ActiveFileCalls()`. The program never
// changes the table; tests replace entries to make a call fail as a full disk or a failing
// drive would (ENOSPC, EIO), or to record every write and sync an operation makes, and put
// the system's table back afterwards. Each entry behaves exactly as the system call it
// names: on failure it returns -1 and leaves the reason in errno.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quirls {

// One piece of a gathered write.
struct FilePiece {
    const void* data;
    std::size_t size;
};

struct FileCalls {
    int (*Open)(const char* path, int flags, unsigned mode);   // open(2), the system's O_ flags
    int (*Close)(int fd);
    long (*Read)(int fd, void* buffer, std::size_t count);                          // read(2)
    long (*Write)(int fd, const void* buffer, std::size_t count);                   // write(2)
    long (*ReadAt)(int fd, void* buffer, std::size_t count, std::int64_t offset);   // pread(2)
    long (*WriteAt)(int fd, const FilePiece* pieces, int pieceCount, std::int64_t offset);  // pwritev(2)
    int (*Sync)(int fd);                                                            // fsync(2)
    int (*Truncate)(int fd, std::int64_t length);                                   // ftruncate(2)
    int (*Unlink)(const char* path);                                                // unlink(2)
    // statvfs(2) of `path`: the bytes available to the user.
    std::int64_t (*FreeBytes)(const char* path);
};

// The table the file services call through.
FileCalls& ActiveFileCalls();
// The system's own calls, to put back or to forward to.
const FileCalls& SystemFileCalls();

}  // namespace quirls
