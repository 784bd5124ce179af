// BlockView: the open data file's blocks read in place, for scans that read many small
// blocks of a large file (the find's walk over the quirl list).
//
// The view maps the file read-only as it was when the view was last brought up to date;
// bytes written in place later show through, bytes appended later lie outside it. Every
// block taken from it is checked exactly as ReadBlock checks it (CheckBlockHeader,
// CheckBlockUsed: the same fatal texts), so a damaged file fails the same way through
// either path. A block that lies outside the view is not there: the caller reads it the
// ordinary way. When the system refuses the mapping the view is empty and every block is
// read the ordinary way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "datafile/blockfile.h"
#include "platform/filemap.h"

namespace quirls {

class BlockView {
public:
    // The view of the open data file, made to show the file at its current size: the one
    // mapping is kept between scans while it shows the same open file, and widened when the
    // file has grown, so pages seen before need not be faulted in again.
    static BlockView& OfDataFile();

    // The data bytes of the block at `position`, checked; `limit` is the caller's buffer,
    // which Used must not exceed. False when the block lies outside the view.
    bool Block(std::int32_t position, std::span<const std::uint8_t>& bytes, std::size_t limit = AnyUsed) const {
        const char* damage = nullptr;
        const bool shown = Take(position, bytes, limit, damage);
        if (damage) [[unlikely]] ReportBlockDamage(damage);
        return shown;
    }

    // As Block, but a block the checks would refuse is not there either, and nothing is
    // reported: for work done ahead of need.
    bool SoundBlock(std::int32_t position, std::span<const std::uint8_t>& bytes,
                    std::size_t limit = AnyUsed) const {
        const char* damage = nullptr;
        return Take(position, bytes, limit, damage) && !damage;
    }

    // The header of the block at `position`, checked as ReadBlockHeader checks it; false
    // when it lies outside the view.
    bool Header(std::int32_t position, BlockHeader& header) const {
        CheckBlockPosition(position);
        if (!map_.Covers(position, BlockHeaderSize)) return false;
        header = BlockHeader::Decode(map_.Data() + position);
        CheckBlockHeader(header, position);
        return true;
    }

    // Asks for [position, position + count) to be fetched into memory, touching nothing but
    // the cache; a range outside the view is ignored.
    void Prefetch(std::int64_t position, std::int64_t count) const {
        if (!map_.Covers(position, count)) return;
        // From the top down: the walk over the quirl list runs towards the file's start.
        for (std::int64_t at = position + count - CacheLine; at >= position; at -= CacheLine)
            __builtin_prefetch(map_.Data() + at);
    }
    // The bytes that may be read from `at` (inside the view) to the view's end.
    std::size_t ReadableFrom(const std::uint8_t* at) const {
        return static_cast<std::size_t>(map_.Data() + map_.Size() - at);
    }
    bool Covers(std::int64_t position, std::int64_t count) const { return map_.Covers(position, count); }
    const std::uint8_t* At(std::int64_t position) const { return map_.Data() + position; }

private:
    static constexpr std::int64_t CacheLine = 64;
    // Block's work: false when the block lies outside the view; `damage` set (and false) when
    // the checks refuse what the view shows, in the order ReadBlock checks it.
    bool Take(std::int32_t position, std::span<const std::uint8_t>& bytes, std::size_t limit,
              const char*& damage) const {
        if (position < 0) [[unlikely]] {
            damage = "File corrupted: FIDNEG";
            return false;
        }
        if (!map_.Covers(position, BlockHeaderSize)) return false;
        const std::uint8_t* at = map_.Data() + position;
        const BlockHeader header = BlockHeader::Decode(at);
        damage = BlockHeaderDamage(header, position);
        if (damage) [[unlikely]] return false;
        // Data beyond the view may have been written after it was made: read the ordinary way.
        if (header.Used > 0 && !map_.Covers(static_cast<std::int64_t>(position) + BlockHeaderSize, header.Used))
            return false;
        damage = BlockUsedDamage(header, position, map_.Size(), limit);
        if (damage) [[unlikely]] return false;
        bytes = {at + BlockHeaderSize, static_cast<std::size_t>(header.Used)};
        return true;
    }
    void Update();
    FileMap map_;
};

}  // namespace quirls
