// The scan: a search for the first signature byte, then the header checks of the block file.
#include "recovery/blockscan.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "datafile/blockfile.h"

namespace quirls {

namespace {

// The signature words 01FEh, 01FEh as the file holds them.
constexpr std::uint8_t SignatureBytes[4] = {0xFE, 0x01, 0xFE, 0x01};

// A Capacity that fits in the file (after the header) may be right; any other is not.
bool CapacityFits(std::int64_t at, const BlockHeader& header, std::int64_t fileSize) {
    return header.Capacity >= 0 && at + BlockHeaderSize + static_cast<std::int64_t>(header.Capacity) <= fileSize;
}

// Where the scan goes on after the block at `at`: right after its data area (the next
// header, if any, starts there); only past its header when its Capacity cannot be right.
std::int64_t NextAfter(std::int64_t at, const BlockHeader& header, std::int64_t fileSize) {
    if (CapacityFits(at, header, fileSize)) return at + BlockHeaderSize + header.Capacity;
    return at + BlockHeaderSize;
}

// The data that can be read: Used bytes, within a Capacity that may be right (bytes past it
// belong to the next block), and within the file.
FoundBlock Entry(std::int64_t at, const BlockHeader& header, std::int64_t fileSize) {
    std::int64_t used = std::max<std::int32_t>(header.Used, 0);
    if (CapacityFits(at, header, fileSize)) used = std::min<std::int64_t>(used, header.Capacity);
    used = std::min(used, fileSize - at - BlockHeaderSize);
    return FoundBlock{static_cast<std::int32_t>(at), static_cast<std::int32_t>(used), header.BlockType, false};
}

}  // namespace

FoundBlock* FoundBlocks::Find(std::int32_t position) {
    auto it = std::lower_bound(entries_.begin(), entries_.end(), position,
                               [](const FoundBlock& b, std::int32_t p) { return b.Position < p; });
    return it != entries_.end() && it->Position == position ? &*it : nullptr;
}

bool ScanForBlocks(FileWindow& window, FoundBlocks& found, const ScanReport& report) {
    const std::int64_t size = window.FileSize();
    // The last position a whole header fits at; an FID is a signed 32-bit position.
    const std::int64_t last = std::min<std::int64_t>(size - BlockHeaderSize, std::numeric_limits<std::int32_t>::max());
    std::int64_t position = 0;
    while (position <= last) {
        std::span<const std::uint8_t> piece;
        if (!window.Read(position, window.PieceBytes(), true, piece)) return false;
        const std::uint8_t* base = piece.data();
        // Headers that lie wholly in this piece; the next piece starts at the first that does not.
        const std::int64_t end = std::min(last, position + static_cast<std::int64_t>(piece.size()) - BlockHeaderSize);
        std::int64_t at = position;
        while (at <= end) {
            const std::uint8_t* p = base + (at - position);
            if (p[0] != SignatureBytes[0]) {
                const void* next = std::memchr(p, SignatureBytes[0], static_cast<std::size_t>(end - at + 1));
                if (next == nullptr) {
                    at = end + 1;
                    break;
                }
                at += static_cast<const std::uint8_t*>(next) - p;
                continue;
            }
            if (std::memcmp(p, SignatureBytes, sizeof SignatureBytes) == 0) {
                const BlockHeader header = BlockHeader::Decode(p);
                if (header.FID == at) {
                    found.Add(Entry(at, header, size));
                    report(true);
                    at = NextAfter(at, header, size);
                    continue;
                }
                report(false);
            }
            ++at;
        }
        position = at;
    }
    return true;
}

}  // namespace quirls
