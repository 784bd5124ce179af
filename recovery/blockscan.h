// The scan of a damaged data file for block headers, and the table of the blocks it found.
//
// The scan trusts no link: from position 0 it looks at every byte for the two signature
// words, takes a header whose FID equals its own position as a block, and jumps over that
// block's data to the next header. A header with the signatures and another FID is a
// mismatch: the scan steps on one byte. A block whose Capacity is negative or runs past the
// end of the file is still taken, but the scan only steps over its header, so one damaged
// size neither hides the rest of the file nor sends the scan back.
// The table keeps the blocks in file order, as many as the file holds.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "recovery/filewindow.h"

namespace quirls {

struct FoundBlock {
    std::int32_t Position = 0;
    // The data bytes that can be read: the header's Used, but no more than the file holds,
    // nor than a Capacity that fits in the file (0 when Used is negative).
    std::int32_t Used = 0;
    std::uint8_t BlockType = 0;
    bool Done = false;   // written out or used by another block's output
};

class FoundBlocks {
public:
    std::vector<FoundBlock>& Entries() { return entries_; }
    const std::vector<FoundBlock>& Entries() const { return entries_; }
    // Positions arrive in increasing order.
    void Add(const FoundBlock& block) { entries_.push_back(block); }
    // The block found at `position`, or null.
    FoundBlock* Find(std::int32_t position);

private:
    std::vector<FoundBlock> entries_;
};

// Told of each header met: true for a block, false for a mismatched FID.
using ScanReport = std::function<void(bool block)>;

// Scans the whole file; false when a read failed (the window names where), with the blocks
// found before it in the table.
bool ScanForBlocks(FileWindow& window, FoundBlocks& found, const ScanReport& report);

}  // namespace quirls
