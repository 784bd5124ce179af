// The window over the file: the shared bytes move to the front, only the rest is read.
#include "recovery/filewindow.h"

#include <algorithm>
#include <cstring>

namespace quirls {

// Serves byte ranges of a file from two buffers: a window that moves along with following reads,
// and a spare one for ranges that must leave it in place. Read clips the range, answers from the
// window if it can, and otherwise has Fill load what is lacking. Nothing is allocated or read
// until the first Read that needs it.
FileWindow::FileWindow(FileHandle file, std::int64_t fileSize, std::size_t windowBytes)
    : file_(file), size_(std::max<std::int64_t>(fileSize, 0)), windowBytes_(std::max<std::size_t>(windowBytes, 64)) {}

// Loops because a read may return less than asked: after 60 of 100 bytes it asks for 40 more, 60
// further on. On failure `failedAt_` is where the refused part began, not the start of the range.
bool FileWindow::Fill(std::int64_t position, std::uint8_t* into, std::size_t count) {
    while (count > 0) {
        long got = ReadFileAt(file_, position, into, count);
        if (got < 0) {
            failedAt_ = position;
            return false;
        }
        if (got == 0) {
            // The file grew shorter since its size was taken: what is gone reads as zeros.
            std::memset(into, 0, count);
            return true;
        }
        position += got;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool FileWindow::Read(std::int64_t position, std::size_t count, bool follow, std::span<const std::uint8_t>& bytes) {
    bytes = {};
    if (position < 0 || position >= size_) return true;
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), size_ - position));
    if (count == 0) return true;

    const std::int64_t windowEnd = start_ + static_cast<std::int64_t>(length_);
    if (position >= start_ && position + static_cast<std::int64_t>(count) <= windowEnd) {
        bytes = {window_.data() + (position - start_), count};
        return true;
    }
    if (!follow || count > PieceBytes()) {
        single_.resize(count);
        if (!Fill(position, single_.data(), count)) return false;
        bytes = {single_.data(), count};
        return true;
    }

    // Forward: never read again what the window holds; elsewhere a quarter window in front.
    const std::int64_t back = static_cast<std::int64_t>(windowBytes_ / 4);
    std::int64_t newStart = std::max<std::int64_t>(0, position - back);
    // With a window of 64 over bytes 0 to 63, a read at 64 gives a new start of 48: 16 bytes are
    // kept and 48 are read.
    if (position >= start_ && position <= windowEnd) newStart = std::max(newStart, start_);
    const std::size_t newLength =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(windowBytes_), size_ - newStart));
    window_.resize(windowBytes_);
    std::size_t kept = 0;
    if (length_ > 0 && newStart >= start_ && newStart < windowEnd) {
        kept = std::min(static_cast<std::size_t>(windowEnd - newStart), newLength);
        // The two regions may overlap, which memcpy does not allow.
        std::memmove(window_.data(), window_.data() + (newStart - start_), kept);
    }
    start_ = newStart;
    // The window counts as empty until Fill succeeds, so half-replaced bytes are never served
    // after a failure.
    length_ = 0;
    if (!Fill(newStart + static_cast<std::int64_t>(kept), window_.data() + kept, newLength - kept)) return false;
    length_ = newLength;
    // The range fits: at most a quarter window lies before it and it is at most half a window
    // long.
    bytes = {window_.data() + (position - start_), count};
    return true;
}

}  // namespace quirls
