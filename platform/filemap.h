// FileMap: a read-only view of an open file's bytes, for scans that read many small
// pieces of a large file (the quirl list walk). The view covers the file as it was when
// mapped; bytes written in place later show through, bytes appended later are outside it
// and must be read the ordinary way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace quirls {

class FileMap {
public:
    FileMap() = default;
    ~FileMap() { Unmap(); }
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    // Maps the first `size` bytes of the open `file`, whose path is `path`; false (and an
    // empty view) when the system refuses or the path no longer names that file, in which
    // case callers read the ordinary way. The view holds a read-only opening of its own, so
    // it never keeps the lock of `file` alive after `file` is closed.
    bool Map(const std::string& path, FileHandle file, std::int64_t size);
    void Unmap();
    // True when the view still shows `file` (the same open file, not one that took over
    // its handle) at exactly `size` bytes; a scan can then use it again.
    bool Shows(FileHandle file, std::int64_t size) const;
    // Widens a view of `file` to the file's new `size` after the file has grown, keeping
    // what is mapped already (so the pages seen before need not be faulted in again);
    // false when the view shows something else or the system refuses.
    bool Grow(FileHandle file, std::int64_t size);

    const std::uint8_t* Data() const { return data_; }
    std::int64_t Size() const { return size_; }
    // True when [position, position + count) lies inside the view.
    bool Covers(std::int64_t position, std::int64_t count) const {
        return data_ != nullptr && position >= 0 && count >= 0 && position <= size_ - count;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::int64_t size_ = 0;
    int fd_ = -1;
    std::uint64_t device_ = 0, inode_ = 0;
};

}  // namespace quirls
