// Files: the file services the data file, imports, exports and the file picker rely on.
//
// Every call returns a DOS error code where the caller needs to know what went wrong:
// 0 success, 2 file not found, 3 path not found, 5 access denied (also a lock another
// open holds), 80 file exists (an exclusive create), 255 anything else. The logic above only
// ever tests 5 and 80.
// The system calls under these services go through platform/filecalls.h, where tests
// inject faults.
// Paths are the system's own (UTF-8 bytes, "/" separators); a CP437 file name typed in the
// program becomes one with `PathFromText`. Nothing here changes the case of a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"

namespace quirls {

enum DosError : int {
    DosOk = 0,
    DosFileNotFound = 2,
    DosPathNotFound = 3,
    DosAccessDenied = 5,
    DosFileExists = 80,
    DosOtherError = 255,
};

// An open file; `fd` below 0 means closed. Copyable as a plain handle, like a DOS handle:
// exactly one owner calls `CloseFile`.
struct FileHandle {
    int fd = -1;
    bool IsOpen() const { return fd >= 0; }
};

enum class OpenMode {
    ReadOnly,         // DOS mode 0
    ReadWrite,        // DOS mode 2
    ReadWriteDenyAll, // DOS mode 12h
};

// Opens an existing file. Sharing works as under DOS, through flock taken without waiting:
// while one handle holds a file with ReadWriteDenyAll, every further open of it (this
// process or another, any mode) fails with 5, and a ReadWriteDenyAll open fails with 5
// while any other handle has the file open.
int OpenFile(const std::string& path, OpenMode mode, FileHandle& handle);
// Opens an existing regular file for reading, as OpenFile with ReadOnly. Anything else (a
// FIFO, a device such as /dev/zero, a socket, a directory) gives 5 at once: the open never
// waits for a FIFO's writer. Imports read only what this opens.
int OpenRegularFile(const std::string& path, FileHandle& handle);
// Creates or truncates a file for reading and writing; a file held with deny-all is left
// alone and gives 5, and so does a name that is no regular file (a FIFO, a device). A file it makes gets exactly `permissions`, whatever the umask (the
// files the program makes are private); an existing file keeps its own.
int CreateFile(const std::string& path, FileHandle& handle, unsigned permissions = 0600);
// Creates a file that does not exist yet, for reading and writing (every new file the
// program makes: the data file, exports), with exactly `permissions` whatever the umask. A
// name that exists, also as a symbolic link (dangling or not), is refused with 80 and left
// untouched, so nothing is ever written through a link someone else placed there.
int CreateNewFile(const std::string& path, FileHandle& handle, unsigned permissions = 0600);
// Bytes moved, or -1 on an error. A short read at the end of the file is not an error.
long ReadFile(FileHandle handle, void* buffer, std::size_t count);
long WriteFile(FileHandle handle, const void* buffer, std::size_t count);
// Absolute position; false on failure (a negative position fails).
bool SeekFile(FileHandle handle, std::int64_t position);
// Reads and writes at an absolute position in one system call each, as a seek followed by
// ReadFile or WriteFile would, except that the handle's own position is neither used nor
// moved. A negative position fails (-1).
long ReadFileAt(FileHandle handle, std::int64_t position, void* buffer, std::size_t count);
long WriteFileAt(FileHandle handle, std::int64_t position, const void* buffer, std::size_t count);
// Two pieces written back to back from `position`, in one call: the bytes the file ends up
// with are those of two WriteFileAt calls. Returns the bytes moved of both, or -1.
long WriteFileAt(FileHandle handle, std::int64_t position, const void* first, std::size_t firstCount,
                 const void* second, std::size_t secondCount);
// Size in bytes, or -1 on failure. While a handle holds its file with ReadWriteDenyAll no
// other open can change the file, so the size is asked of the system once and then kept up
// to date by the writes through that handle.
std::int64_t FileSize(FileHandle handle);
// Commit: everything written so far is on disk (fsync). 0 or an error code.
int CommitFile(FileHandle handle);
// Cuts the file to `length` bytes (room given back after a write that found none). 0 or an
// error code.
int TruncateFile(FileHandle handle, std::int64_t length);
// True when the last write through WriteFile or WriteFileAt that stored fewer bytes than it
// was given found no room: the file system is full (ENOSPC), the user's quota is spent
// (EDQUOT) or the file has reached the largest size allowed (EFBIG).
bool LastWriteFoundNoRoom();
// The system's own words for why the last open or create of a file failed ("Input/output
// error"); "" when none failed yet.
std::string LastOpenErrorText();
// Closes and releases the lock; the handle becomes closed. Closing a closed handle does nothing.
void CloseFile(FileHandle& handle);
int DeleteFile(const std::string& path);
// A name beside `path` for a temporary file that no other running program uses (the process
// id is part of it).
std::string TemporaryNameFor(const std::string& path);
// Puts the complete file at `temporary` in place under `path`, only when nothing stands at
// `path` (80 then, both names untouched), and makes the new name survive a power loss (the
// directory is synced). A half-made file never stands at `path`.
int MoveNewFileIntoPlace(const std::string& temporary, const std::string& path);
bool FileExists(const std::string& path);  // a directory search that admits every entry

// DOS date-time stamps of files: the modification time, local, packed (two-second steps).
int GetFileStamp(FileHandle handle, std::uint32_t& stamp);
int GetFileStamp(const std::string& path, std::uint32_t& stamp);
int SetFileStamp(FileHandle handle, std::uint32_t stamp);
int SetFileStamp(const std::string& path, std::uint32_t stamp);
// The full modification time in nanoseconds since the epoch, for watchers that must not miss
// a change inside one two-second step.
int GetFileModTimeNs(const std::string& path, std::int64_t& nanoseconds);

// DOS attribute bits, as the directory search reports and filters them.
inline constexpr std::uint8_t AttrReadOnly = 0x01;
inline constexpr std::uint8_t AttrHidden = 0x02;    // a name starting with "."
inline constexpr std::uint8_t AttrSystem = 0x04;    // never set on this platform
inline constexpr std::uint8_t AttrVolume = 0x08;    // never set on this platform
inline constexpr std::uint8_t AttrDirectory = 0x10;
inline constexpr std::uint8_t AttrArchive = 0x20;   // set on every regular file
inline constexpr std::uint8_t AttrAny = 0x3F;

// Sets DOS attributes: the read-only bit clears or restores the owner's write permission;
// hidden and system have no form here and are ignored. 0 or an error code.
int SetFileAttributes(const std::string& path, std::uint8_t attributes);

// The DOS version the layer reports, so that version tests take their newest paths.
inline constexpr int DosMajorVersion = 7;
inline constexpr int DosMinorVersion = 0;

struct DirEntry {
    std::string name;          // as the directory holds it, no path
    std::uint8_t attributes = 0;
    std::int64_t size = 0;
    std::uint32_t stamp = 0;   // packed DOS date-time
};

// Find first / find next in one call: `pattern` is a directory part (optional) and a last
// component that may hold "*" and "?" ("*.*" and "*" match every name, "?" one character).
// As under DOS, entries with the hidden, system or directory bit are returned only when the
// mask holds that bit; plain files always are. "." and ".." come first in a directory other
// than the root when directories are asked for; the rest in the order the directory holds
// them. Returns 0 with at least one entry, 2 when nothing matches, 3 when the directory
// cannot be read.
int FindFiles(const std::string& pattern, std::uint8_t attributeMask, std::vector<DirEntry>& entries);
// The DOS pattern rule on one name ("*.*" and "*" match everything; no case folding).
bool MatchesPattern(const std::string& name, const std::string& mask);

// A full path: "~" and "~/" become $HOME, a relative name is made absolute against the
// current directory, "." and ".." components and doubled "/" are resolved textually. The
// case is kept. An empty name gives the current directory.
std::string FullPath(const std::string& name);
// The directory part of a path, ending in "/" ("" when there is none), and the rest.
std::string DirectoryOf(const std::string& path);
std::string FileNameOf(const std::string& path);

std::string CurrentDirectory();              // ends in "/"
int ChangeDirectory(const std::string& path);
int MakeDirectory(const std::string& path, unsigned permissions = 0700);  // 0 also when it exists

// Free space in bytes on the file system that holds `path` (statvfs), -1 on failure.
std::int64_t FreeSpace(const std::string& path);

// The environment, read once per call; "" when unset.
std::string GetEnvironment(const std::string& name);

// Opens a log file for appending, creating it with `permissions` when it does not exist
// (`created` tells which). Never follows a symbolic link at the path and never opens
// anything but a regular file (a link, a directory or a FIFO planted there gives 5), so a
// log cannot be turned into a write to another file.
int OpenForAppend(const std::string& path, FileHandle& handle, bool& created, unsigned permissions = 0600);

// CP437 program text to a system path and back (UTF-8 at the system boundary). A name
// with characters that CP437 lacks does not come back whole from TextFromPath: keep the
// path itself, and show it with ShowPath.
inline std::string PathFromText(const Text& name) { return ToUtf8(name); }
inline Text TextFromPath(const std::string& path) { return DecodeFileLine(path); }

// A file name as the program shows it, with the real name kept behind: one CP437 character
// per character of the name ("?" for one that CP437 lacks, "Ł" in "Łódź.txt"; a byte that is
// no UTF-8 is taken as CP437), and for each the bytes the file system has for it.
struct ShownPath {
    Text shown;
    std::vector<std::string> bytes;   // one entry per character of `shown`
    std::string Path() const;         // the bytes joined: the name as the file system has it
    // True when the shown text is the name itself (PathFromText gives it back).
    bool Whole() const { return PathFromText(shown) == Path(); }
};
ShownPath ShowPath(const std::string& path);

}  // namespace quirls
