// FileFaults: a test's hand on every file call the program makes (platform/filecalls.h).
//
// While one lives, the file services go through it: it records the opens, writes, syncs,
// truncations and closes made on the files it watches (those whose path ends in the name
// given; every file when it is empty), and it fails the calls a test chooses with the
// errno a full disk or a failing drive gives. Everything else is passed to the system.
// Only one may live at a time; the destructor puts the system's calls back.
//
//     FileFaults faults("QUIRLS.DAT");
//     faults.FailWrites(ENOSPC, 3);        // the first 3 writes pass, every later one fails
//     ... run the operation ...
//     faults.events                        // what reached the file, in order
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/filecalls.h"

namespace quirls::testing {

class FileFaults {
public:
    struct Event {
        enum Kind { Open, Write, Sync, Truncate, Close } kind;
        std::string path;
        std::int64_t offset = -1;   // Write: where it began (-1: at the file position); Truncate: the length
        std::string bytes;          // Write: the bytes that reached the file
    };

    explicit FileFaults(std::string watched = "") : watched_(std::move(watched)) {
        current = this;
        FileCalls& calls = ActiveFileCalls();
        calls.Open = &OpenHook;
        calls.Close = &CloseHook;
        calls.Read = &ReadHook;
        calls.Write = &WriteHook;
        calls.ReadAt = &ReadAtHook;
        calls.WriteAt = &WriteAtHook;
        calls.Sync = &SyncHook;
        calls.Truncate = &TruncateHook;
        calls.FreeBytes = &FreeBytesHook;
    }
    ~FileFaults() {
        ActiveFileCalls() = SystemFileCalls();
        current = nullptr;
    }
    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

    // Watches a file opened before this was made (the data file of a test's fixture).
    void Adopt(int fd, const std::string& path) { paths_[fd] = path; }

    // After `passing` more writes to watched files, every write fails with `error`; the
    // first failing one still puts `tornBytes` of its bytes into the file, as a write cut
    // short by a full disk does.
    void FailWrites(int error, int passing = 0, std::size_t tornBytes = 0) {
        writeError_ = error;
        writesLeft_ = passing;
        tornBytes_ = tornBytes;
    }
    // After `passing` more reads of watched files, every read fails with `error`.
    void FailReads(int error, int passing = 0) {
        readError_ = error;
        readsLeft_ = passing;
    }
    // After `passing` more syncs of watched files, every sync fails with `error`.
    void FailSyncs(int error, int passing = 0) {
        syncError_ = error;
        syncsLeft_ = passing;
    }
    // Opens of watched files fail with `error`.
    void FailOpens(int error) { openError_ = error; }
    // The free space cannot be read (statvfs fails with `error`).
    void FailFreeSpace(int error) { freeSpaceError_ = error; }
    // Lets every call through again.
    void Heal() { writeError_ = readError_ = syncError_ = openError_ = freeSpaceError_ = 0; }

    // The free space every file system shows: `bytes`, less what is written to watched files
    // from now on when `shrinks` (a disk that fills up); -1 shows the real figure.
    void SetFreeSpace(std::int64_t bytes, bool shrinks = false) {
        freeSpace_ = bytes;
        shrinks_ = shrinks;
    }

    std::vector<Event> events;
    int writes = 0;   // writes to watched files, failed ones included
    int reads = 0;
    int syncs = 0;

private:
    static inline FileFaults* current = nullptr;

    bool Watched(int fd) const {
        auto it = paths_.find(fd);
        return it != paths_.end() && Matches(it->second);
    }
    bool Matches(const std::string& path) const {
        return watched_.empty() ||
               (path.size() >= watched_.size() && path.compare(path.size() - watched_.size(), watched_.size(), watched_) == 0);
    }
    static int Fail(int error) {
        errno = error;
        return -1;
    }
    // Counts a call; true when it must fail: a fault is set and the calls let pass are used up.
    static bool Fails(int& count, int error, int& passing) {
        ++count;
        if (error == 0) return false;
        if (passing > 0) {
            --passing;
            return false;
        }
        return true;
    }
    bool WriteFails() { return Fails(writes, writeError_, writesLeft_); }
    bool ReadFails() { return Fails(reads, readError_, readsLeft_); }
    void Record(Event::Kind kind, int fd, std::int64_t offset = -1, std::string bytes = {}) {
        events.push_back(Event{kind, paths_[fd], offset, std::move(bytes)});
        if (kind == Event::Write && shrinks_ && freeSpace_ >= 0)
            freeSpace_ = std::max<std::int64_t>(0, freeSpace_ - static_cast<std::int64_t>(events.back().bytes.size()));
    }

    static int OpenHook(const char* path, int flags, unsigned mode) {
        FileFaults& self = *current;
        if (self.openError_ != 0 && self.Matches(path)) return Fail(self.openError_);
        const int fd = SystemFileCalls().Open(path, flags, mode);
        if (fd >= 0) {
            self.paths_[fd] = path;
            if (self.Matches(path)) self.Record(Event::Open, fd);
        }
        return fd;
    }
    static int CloseHook(int fd) {
        FileFaults& self = *current;
        if (self.Watched(fd)) self.Record(Event::Close, fd);
        self.paths_.erase(fd);
        return SystemFileCalls().Close(fd);
    }
    static long ReadHook(int fd, void* buffer, std::size_t count) {
        FileFaults& self = *current;
        if (self.Watched(fd) && self.ReadFails()) return Fail(self.readError_);
        return SystemFileCalls().Read(fd, buffer, count);
    }
    static long ReadAtHook(int fd, void* buffer, std::size_t count, std::int64_t offset) {
        FileFaults& self = *current;
        if (self.Watched(fd) && self.ReadFails()) return Fail(self.readError_);
        return SystemFileCalls().ReadAt(fd, buffer, count, offset);
    }
    static long WriteHook(int fd, const void* buffer, std::size_t count) {
        FileFaults& self = *current;
        if (!self.Watched(fd)) return SystemFileCalls().Write(fd, buffer, count);
        if (self.WriteFails()) {
            const std::size_t torn = std::min(count, self.tornBytes_);
            self.tornBytes_ = 0;
            if (torn > 0 && SystemFileCalls().Write(fd, buffer, torn) > 0) {
                self.Record(Event::Write, fd, -1, std::string(static_cast<const char*>(buffer), torn));
                return static_cast<long>(torn);
            }
            return Fail(self.writeError_);
        }
        const long n = SystemFileCalls().Write(fd, buffer, count);
        if (n > 0) self.Record(Event::Write, fd, -1, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(n)));
        return n;
    }
    static long WriteAtHook(int fd, const FilePiece* pieces, int pieceCount, std::int64_t offset) {
        FileFaults& self = *current;
        if (!self.Watched(fd)) return SystemFileCalls().WriteAt(fd, pieces, pieceCount, offset);
        std::string bytes;
        for (int i = 0; i < pieceCount; ++i) bytes.append(static_cast<const char*>(pieces[i].data), pieces[i].size);
        if (self.WriteFails()) {
            const std::size_t torn = std::min(bytes.size(), self.tornBytes_);
            self.tornBytes_ = 0;
            if (torn == 0) return Fail(self.writeError_);
            bytes.resize(torn);
        }
        const FilePiece whole{bytes.data(), bytes.size()};
        const long n = SystemFileCalls().WriteAt(fd, &whole, 1, offset);
        if (n > 0) self.Record(Event::Write, fd, offset, bytes.substr(0, static_cast<std::size_t>(n)));
        return n;
    }
    static int SyncHook(int fd) {
        FileFaults& self = *current;
        if (!self.Watched(fd)) return SystemFileCalls().Sync(fd);
        if (Fails(self.syncs, self.syncError_, self.syncsLeft_)) return Fail(self.syncError_);
        self.Record(Event::Sync, fd);
        return SystemFileCalls().Sync(fd);
    }
    static int TruncateHook(int fd, std::int64_t length) {
        FileFaults& self = *current;
        if (self.Watched(fd)) self.Record(Event::Truncate, fd, length);
        return SystemFileCalls().Truncate(fd, length);
    }
    static std::int64_t FreeBytesHook(const char* path) {
        FileFaults& self = *current;
        if (self.freeSpaceError_ != 0) return Fail(self.freeSpaceError_);
        if (self.freeSpace_ >= 0) return self.freeSpace_;
        return SystemFileCalls().FreeBytes(path);
    }

    std::string watched_;
    std::map<int, std::string> paths_;   // every descriptor opened while this lives
    int writeError_ = 0, readError_ = 0, syncError_ = 0, openError_ = 0, freeSpaceError_ = 0;
    int writesLeft_ = 0, readsLeft_ = 0, syncsLeft_ = 0;
    std::size_t tornBytes_ = 0;
    std::int64_t freeSpace_ = -1;
    bool shrinks_ = false;
};

}  // namespace quirls::testing
