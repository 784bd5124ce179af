// Files on Linux: open/read/write/seek through file descriptors, deny-all sharing as an
// exclusive non-blocking flock, commit as fsync, the directory search with DOS wild cards,
// modification stamps packed as DOS date-times, full paths with "~", statvfs free space.
// Every failure becomes one of the DOS error codes 2, 3, 5, 80 or 255. Every system call on
// a file's contents goes through the table of platform/filecalls.h, the tests' seam.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/clock.h"
#include "platform/filecalls.h"

namespace quirls {

// --- The table of system calls ----------------------------------------------------------

namespace {

int SysOpen(const char* path, int flags, unsigned mode) { return ::open(path, flags, static_cast<mode_t>(mode)); }
int SysClose(int fd) { return ::close(fd); }
long SysRead(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
long SysWrite(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
long SysReadAt(int fd, void* buffer, std::size_t count, std::int64_t offset) {
    return ::pread(fd, buffer, count, static_cast<off_t>(offset));
}
long SysWriteAt(int fd, const FilePiece* pieces, int pieceCount, std::int64_t offset) {
    struct iovec vectors[4];
    if (pieceCount < 0 || pieceCount > 4) {
        errno = EINVAL;
        return -1;
    }
    for (int i = 0; i < pieceCount; ++i) vectors[i] = {const_cast<void*>(pieces[i].data), pieces[i].size};
    return ::pwritev(fd, vectors, pieceCount, static_cast<off_t>(offset));
}
int SysSync(int fd) { return ::fsync(fd); }
int SysTruncate(int fd, std::int64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)); }
int SysUnlink(const char* path) { return ::unlink(path); }
std::int64_t SysFreeBytes(const char* path) {
    struct statvfs vfs;
    if (::statvfs(path, &vfs) != 0) return -1;
    return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
}

constexpr FileCalls SystemCalls{SysOpen,  SysClose, SysRead,     SysWrite,  SysReadAt,   SysWriteAt,
                                SysSync,  SysTruncate, SysUnlink, SysFreeBytes};
FileCalls activeCalls = SystemCalls;

}  // namespace

FileCalls& ActiveFileCalls() { return activeCalls; }
const FileCalls& SystemFileCalls() { return SystemCalls; }

namespace {

int DosErrorFromErrno(int err) {
    switch (err) {
        case ENOENT: return DosFileNotFound;
        case ENOTDIR: return DosPathNotFound;
        case EACCES:
        case EPERM:
        case EWOULDBLOCK:
        case EROFS:
        case EISDIR: return DosAccessDenied;
        default: return DosOtherError;
    }
}

// ENOENT is "path not found" when the directory itself is missing.
int NotFoundCode(const std::string& path) {
    std::string dir = DirectoryOf(path);
    if (dir.empty()) return DosFileNotFound;
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosPathNotFound;
    return DosFileNotFound;
}

// The reasons kept for LastWriteFoundNoRoom and LastOpenErrorText.
bool lastWriteNoRoom = false;
int lastOpenErrno = 0;

void NoteWriteFailure(int err) { lastWriteNoRoom = err == ENOSPC || err == EDQUOT || err == EFBIG; }

int OpenError(const std::string& path, int err) {
    lastOpenErrno = err;
    if (err == ENOENT) return NotFoundCode(path);
    return DosErrorFromErrno(err);
}

std::uint32_t StampFromTime(std::time_t t) {
    struct tm local;
    if (!localtime_r(&t, &local)) return 0;
    if (local.tm_year + 1900 < 1980) return PackDateTime(DateTime{1980, 1, 1, 0, 0, 0, 0, 0});
    DateTime dt;
    dt.year = local.tm_year + 1900;
    dt.month = local.tm_mon + 1;
    dt.day = local.tm_mday;
    dt.hour = local.tm_hour;
    dt.minute = local.tm_min;
    dt.second = local.tm_sec;
    return PackDateTime(dt);
}

bool TimeFromStamp(std::uint32_t stamp, struct timespec& out) {
    DateTime dt = UnpackDateTime(stamp);
    struct tm local = {};
    local.tm_year = dt.year - 1900;
    local.tm_mon = dt.month - 1;
    local.tm_mday = dt.day;
    local.tm_hour = dt.hour;
    local.tm_min = dt.minute;
    local.tm_sec = dt.second;
    local.tm_isdst = -1;
    std::time_t t = mktime(&local);
    if (t == static_cast<std::time_t>(-1)) return false;
    out.tv_sec = t;
    out.tv_nsec = 0;
    return true;
}

std::uint8_t AttributesOf(const std::string& name, const struct stat& st, bool writable) {
    std::uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= AttrDirectory;
    else attr |= AttrArchive;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= AttrHidden;
    if (!writable) attr |= AttrReadOnly;
    return attr;
}

bool MatchHere(const char* name, const char* mask) {
    // Iterative wild-card match with one backtrack point for the last "*".
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
        } else if (*mask == '?' || *mask == *name) {
            ++mask;
            ++name;
        } else if (starMask) {
            mask = starMask;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*mask == '*') ++mask;
    return *mask == '\0';
}

// Sharing as DOS has it: a deny-all open holds an exclusive lock, every other open a shared
// one, so while one handle holds deny-all every further open fails, and a deny-all open fails
// while any other handle is open. A file system without flock support opens unlocked.
// `locked` tells whether the lock is really held.
bool TakeLock(int fd, int kind, bool* locked = nullptr) {
    if (flock(fd, kind | LOCK_NB) == 0) {
        if (locked) *locked = true;
        return true;
    }
    if (locked) *locked = false;
    return errno != EWOULDBLOCK && errno != EINTR;
}

// The sizes of files held with an exclusive lock, by descriptor: nobody else can change such
// a file, so its size is known from the writes through the descriptor alone. -2: the
// descriptor holds no such file; -1: held, size not yet asked of the system. The program
// touches files from one thread only.
std::vector<std::int64_t> heldSizes;

std::int64_t* HeldSize(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= heldSizes.size() || heldSizes[fd] == -2) return nullptr;
    return &heldSizes[static_cast<std::size_t>(fd)];
}

void SetHeld(int fd, std::int64_t size) {
    if (fd < 0) return;
    if (static_cast<std::size_t>(fd) >= heldSizes.size()) heldSizes.resize(static_cast<std::size_t>(fd) + 1, -2);
    heldSizes[static_cast<std::size_t>(fd)] = size;
}

// Bytes written at [position, position + count) may have made the file longer.
void NoteWritten(int fd, std::int64_t position, std::size_t count) {
    std::int64_t* size = HeldSize(fd);
    if (size && *size >= 0 && count > 0) *size = std::max(*size, position + static_cast<std::int64_t>(count));
}

}  // namespace

int OpenFile(const std::string& path, OpenMode mode, FileHandle& handle) {
    handle.fd = -1;
    int flags = (mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    int fd = activeCalls.Open(path.c_str(), flags, 0);
    if (fd < 0) return OpenError(path, errno);
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    bool locked = false;
    if (!TakeLock(fd, mode == OpenMode::ReadWriteDenyAll ? LOCK_EX : LOCK_SH, &locked)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    // The size read before the lock was taken may be older than the lock: asked again later.
    if (mode == OpenMode::ReadWriteDenyAll && locked) SetHeld(fd, -1);
    handle.fd = fd;
    return DosOk;
}

int OpenRegularFile(const std::string& path, FileHandle& handle) {
    handle.fd = -1;
    // Non-blocking, so that a FIFO without a writer does not hold the open.
    int fd = activeCalls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return OpenError(path, errno);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    int flags = fcntl(fd, F_GETFL);
    bool locked = false;
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !TakeLock(fd, LOCK_SH, &locked)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    handle.fd = fd;
    return DosOk;
}

int CreateFile(const std::string& path, FileHandle& handle, unsigned permissions) {
    handle.fd = -1;
    // Not O_TRUNC: a file another program holds with deny-all must not be emptied under it.
    // A file made here gets exactly the permissions asked for; one that is there keeps its own.
    int fd = activeCalls.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, permissions);
    if (fd >= 0) {
        ::fchmod(fd, static_cast<mode_t>(permissions));
    } else if (errno == EEXIST) {
        fd = activeCalls.Open(path.c_str(), O_RDWR | O_CLOEXEC, 0);
    }
    if (fd < 0) return OpenError(path, errno);
    // Only a regular file is written: a FIFO that nobody reads would hold the program once
    // its pipe is full, and a device is no file to empty.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TakeLock(fd, LOCK_SH)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    if (activeCalls.Truncate(fd, 0) != 0) {
        int err = errno;
        activeCalls.Close(fd);
        return DosErrorFromErrno(err);
    }
    handle.fd = fd;
    return DosOk;
}

int CreateNewFile(const std::string& path, FileHandle& handle, unsigned permissions) {
    handle.fd = -1;
    int fd = activeCalls.Open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return errno == EEXIST ? (lastOpenErrno = EEXIST, DosFileExists) : OpenError(path, errno);
    // The umask may take bits away, never give them: the mode is set as asked.
    ::fchmod(fd, static_cast<mode_t>(permissions));
    if (!TakeLock(fd, LOCK_SH)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    handle.fd = fd;
    return DosOk;
}

long ReadFile(FileHandle handle, void* buffer, std::size_t count) {
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        long n = activeCalls.Read(handle.fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long WriteFile(FileHandle handle, const void* buffer, std::size_t count) {
    // The position is not known here: a held file's size is asked of the system again.
    if (std::int64_t* size = HeldSize(handle.fd)) *size = -1;
    std::size_t done = 0;
    auto* p = static_cast<const char*>(buffer);
    while (done < count) {
        long n = activeCalls.Write(handle.fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            NoteWriteFailure(errno);
            return done ? static_cast<long>(done) : -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long ReadFileAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t count) {
    if (position < 0) return -1;
    std::size_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        long n = activeCalls.ReadAt(handle.fd, p + done, count - done, position + static_cast<std::int64_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

long WriteFileAt(FileHandle handle, std::int64_t position, const void* buffer, std::size_t count) {
    return WriteFileAt(handle, position, buffer, count, nullptr, 0);
}

long WriteFileAt(FileHandle handle, std::int64_t position, const void* first, std::size_t firstCount,
                 const void* second, std::size_t secondCount) {
    if (position < 0) return -1;
    const std::size_t count = firstCount + secondCount;
    std::size_t done = 0;
    while (done < count) {
        // The pieces still to write after `done` bytes.
        FilePiece pieces[2];
        int used = 0;
        if (done < firstCount) {
            pieces[used++] = {static_cast<const char*>(first) + done, firstCount - done};
            if (secondCount) pieces[used++] = {second, secondCount};
        } else {
            pieces[used++] = {static_cast<const char*>(second) + (done - firstCount), count - done};
        }
        long n = activeCalls.WriteAt(handle.fd, pieces, used, position + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that moves nothing and names no error found no room either.
            NoteWriteFailure(n < 0 ? errno : ENOSPC);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    NoteWritten(handle.fd, position, done);
    if (done < count && done == 0) return -1;
    return static_cast<long>(done);
}

bool SeekFile(FileHandle handle, std::int64_t position) {
    if (position < 0) return false;
    return ::lseek(handle.fd, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(position);
}

std::int64_t FileSize(FileHandle handle) {
    std::int64_t* held = HeldSize(handle.fd);
    if (held && *held >= 0) return *held;
    struct stat st;
    if (fstat(handle.fd, &st) != 0) return -1;
    if (held) *held = static_cast<std::int64_t>(st.st_size);
    return static_cast<std::int64_t>(st.st_size);
}

int CommitFile(FileHandle handle) {
    if (activeCalls.Sync(handle.fd) != 0) return DosErrorFromErrno(errno);
    return DosOk;
}

int TruncateFile(FileHandle handle, std::int64_t length) {
    if (length < 0) return DosOtherError;
    if (activeCalls.Truncate(handle.fd, length) != 0) return DosErrorFromErrno(errno);
    if (std::int64_t* size = HeldSize(handle.fd)) *size = length;
    return DosOk;
}

bool LastWriteFoundNoRoom() { return lastWriteNoRoom; }

std::string LastOpenErrorText() {
    if (lastOpenErrno == 0) return {};
    char buffer[256];
    // The GNU strerror_r returns its text, which need not be in the buffer.
    return std::string(strerror_r(lastOpenErrno, buffer, sizeof buffer));
}

void CloseFile(FileHandle& handle) {
    if (HeldSize(handle.fd)) SetHeld(handle.fd, -2);  // the number may name another file next
    if (handle.fd >= 0) activeCalls.Close(handle.fd);  // closing drops the flock
    handle.fd = -1;
}

int DeleteFile(const std::string& path) {
    if (activeCalls.Unlink(path.c_str()) != 0) return OpenError(path, errno);
    return DosOk;
}

std::string TemporaryNameFor(const std::string& path) {
    return path + "." + std::to_string(static_cast<long>(::getpid())) + ".new";
}

int MoveNewFileIntoPlace(const std::string& temporary, const std::string& path) {
    // Never over a file that stands there: the move refuses instead of replacing.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) return DosFileExists;
        if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
        // A file system without that move: a second name, which cannot replace either.
        if (::link(temporary.c_str(), path.c_str()) != 0) return errno == EEXIST ? DosFileExists : DosErrorFromErrno(errno);
        activeCalls.Unlink(temporary.c_str());
    }
    std::string dir = DirectoryOf(FullPath(path));
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        activeCalls.Sync(fd);
        ::close(fd);
    }
    return DosOk;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(FullPath(path).c_str(), &st) == 0;
}

int GetFileStamp(FileHandle handle, std::uint32_t& stamp) {
    struct stat st;
    if (fstat(handle.fd, &st) != 0) return DosErrorFromErrno(errno);
    stamp = StampFromTime(st.st_mtim.tv_sec);
    return DosOk;
}

int GetFileStamp(const std::string& path, std::uint32_t& stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return OpenError(path, errno);
    stamp = StampFromTime(st.st_mtim.tv_sec);
    return DosOk;
}

int SetFileStamp(FileHandle handle, std::uint32_t stamp) {
    struct timespec times[2];
    if (!TimeFromStamp(stamp, times[1])) return DosOtherError;
    times[0] = times[1];
    if (futimens(handle.fd, times) != 0) return DosErrorFromErrno(errno);
    return DosOk;
}

int SetFileStamp(const std::string& path, std::uint32_t stamp) {
    struct timespec times[2];
    if (!TimeFromStamp(stamp, times[1])) return DosOtherError;
    times[0] = times[1];
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return OpenError(path, errno);
    return DosOk;
}

int GetFileModTimeNs(const std::string& path, std::int64_t& nanoseconds) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return OpenError(path, errno);
    nanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return DosOk;
}

int SetFileAttributes(const std::string& path, std::uint8_t attributes) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return OpenError(path, errno);
    mode_t mode = st.st_mode & 07777;
    mode = (attributes & AttrReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0) return DosErrorFromErrno(errno);
    return DosOk;
}

bool MatchesPattern(const std::string& name, const std::string& mask) {
    if (mask == "*.*" || mask == "*") return true;
    return MatchHere(name.c_str(), mask.c_str());
}

int FindFiles(const std::string& pattern, std::uint8_t attributeMask, std::vector<DirEntry>& entries) {
    entries.clear();
    std::string dir = DirectoryOf(pattern);
    std::string mask = FileNameOf(pattern);
    if (mask.empty()) mask = "*";
    std::string dirPath = dir.empty() ? std::string(".") : dir;
    DIR* d = opendir(dirPath.c_str());
    if (!d) return DosPathNotFound;

    std::string full = FullPath(dirPath);
    bool root = full == "/";
    std::vector<DirEntry> dots;
    const std::uint8_t selective = AttrHidden | AttrSystem | AttrDirectory | AttrVolume;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        bool isDot = name == "." || name == "..";
        if (isDot && root) continue;
        if (!MatchesPattern(name, mask)) continue;
        std::string path = (dir.empty() ? std::string() : dir) + name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) continue;
        DirEntry entry;
        entry.name = name;
        // Read-only is the owner's missing write bit, as the attribute is the file's own.
        entry.attributes = AttributesOf(name, st, (st.st_mode & S_IWUSR) != 0);
        entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::int64_t>(st.st_size);
        entry.stamp = StampFromTime(st.st_mtim.tv_sec);
        if ((entry.attributes & selective & ~attributeMask) != 0) continue;
        if (isDot) dots.push_back(entry);
        else entries.push_back(entry);
    }
    closedir(d);
    if (dots.size() == 2 && dots[0].name == "..") std::swap(dots[0], dots[1]);
    entries.insert(entries.begin(), dots.begin(), dots.end());
    return entries.empty() ? DosFileNotFound : DosOk;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FileNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetEnvironment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
}

std::string FullPath(const std::string& name) {
    std::string path = name;
    if (path == "~" || path.rfind("~/", 0) == 0) {
        std::string home = GetEnvironment("HOME");
        path = home + path.substr(1);
    }
    if (path.empty() || path[0] != '/') {
        std::string cwd = CurrentDirectory();
        path = cwd + path;
    }
    bool trailingSlash = path.size() > 1 && path.back() == '/';
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    if (out.empty()) return "/";
    if (trailingSlash) out += "/";
    return out;
}

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    if (!getcwd(buffer.data(), buffer.size())) return "/";
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    if (buffer.empty() || buffer.back() != '/') buffer += '/';
    return buffer;
}

int ChangeDirectory(const std::string& path) {
    if (::chdir(path.c_str()) != 0) return errno == ENOENT ? DosPathNotFound : DosErrorFromErrno(errno);
    return DosOk;
}

int MakeDirectory(const std::string& path, unsigned permissions) {
    if (::mkdir(path.c_str(), permissions) == 0) return DosOk;
    if (errno == EEXIST) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return DosOk;
        return DosAccessDenied;
    }
    return errno == ENOENT ? DosPathNotFound : DosErrorFromErrno(errno);
}

std::int64_t FreeSpace(const std::string& path) {
    std::string p = path.empty() ? std::string(".") : path;
    std::int64_t bytes = activeCalls.FreeBytes(p.c_str());
    if (bytes < 0) {
        std::string dir = DirectoryOf(p);
        if (dir.empty()) return -1;
        bytes = activeCalls.FreeBytes(dir.c_str());
    }
    return bytes;
}

int OpenForAppend(const std::string& path, FileHandle& handle, bool& created, unsigned permissions) {
    handle.fd = -1;
    created = false;
    // O_NONBLOCK keeps a FIFO at the path from blocking the open; it is refused below.
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = activeCalls.Open(path.c_str(), flags | O_CREAT | O_EXCL, permissions);
    if (fd >= 0) {
        created = true;
        ::fchmod(fd, static_cast<mode_t>(permissions));
    } else if (errno == EEXIST) {
        fd = activeCalls.Open(path.c_str(), flags, 0);
        if (fd < 0) return errno == ELOOP ? DosAccessDenied : OpenError(path, errno);
    } else {
        return OpenError(path, errno);
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        activeCalls.Close(fd);
        return DosAccessDenied;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    handle.fd = fd;
    return DosOk;
}

std::string ShownPath::Path() const {
    std::string path;
    for (const std::string& b : bytes) path += b;
    return path;
}

ShownPath ShowPath(const std::string& path) {
    ShownPath shown;
    for (std::size_t i = 0; i < path.size();) {
        unsigned char c;
        std::size_t len = Utf8CharAt(path, i, c);
        shown.shown.push_back(static_cast<char>(c));
        shown.bytes.emplace_back(path.substr(i, len));
        i += len;
    }
    return shown;
}

}  // namespace quirls
