// FileWindow: a file read in large pieces through one window that follows a reading running
// through the file in order (the recovery tool's scan, and its output in the order the blocks
// were found), with single reads for what lies elsewhere.
//
// The file is not trusted: every range asked for is clipped at the end of the file (a range
// past it is empty), and a read that fails is reported to the caller, never fatal. The reads
// go through the platform's file services, so a failing disk shows as a failed read, not as
// the signal that a mapped file would raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/files.h"

namespace quirls {

class FileWindow {
public:
    // `windowBytes` is at least 64; the file stays open as long as the window is used.
    FileWindow(FileHandle file, std::int64_t fileSize, std::size_t windowBytes);

    std::int64_t FileSize() const { return size_; }
    // The most a following read keeps in the window.
    std::size_t PieceBytes() const { return windowBytes_ / 2; }

    // The bytes [position, position + count) that the file holds. With `follow` a range not
    // in the window moves the window forward to it (keeping the bytes the two share and a
    // quarter of a window in front of it, where a record's own blocks usually lie); without,
    // such a range is read on its own and the window stays. A range over PieceBytes is
    // always read on its own. The bytes stay valid until the next read. False when the
    // system refused a read; FailedAt then names the position.
    bool Read(std::int64_t position, std::size_t count, bool follow, std::span<const std::uint8_t>& bytes);
    std::int64_t FailedAt() const { return failedAt_; }

private:
    bool Fill(std::int64_t position, std::uint8_t* into, std::size_t count);

    FileHandle file_;
    std::int64_t size_ = 0;
    std::size_t windowBytes_ = 0;
    std::vector<std::uint8_t> window_;
    std::int64_t start_ = 0;
    std::size_t length_ = 0;
    std::vector<std::uint8_t> single_;
    std::int64_t failedAt_ = -1;
};

}  // namespace quirls
