// QuirlListMap: entries oldest first, holes skipped with shortened skips.
#include "notes/quirllist.h"

#include <algorithm>

#include "datafile/blockfile.h"
#include "datafile/settings.h"

namespace quirls {

namespace {
// How far from the last entry found a position is looked for before the whole map is.
constexpr std::size_t NearBy = 64;
// Zero hashes after the pool's last: a read of eight hashes at once stays inside it.
constexpr std::size_t PoolPadding = 8;
}  // namespace

void QuirlListMap::KeepWords(QuirlListEntry& entry, const std::uint8_t* stored, std::size_t count) {
    Keep(entry, count, [&](std::size_t i) { return static_cast<std::uint16_t>(stored[2 * i] | (stored[2 * i + 1] << 8)); });
}

template <class HashAt>
void QuirlListMap::Keep(QuirlListEntry& entry, std::size_t count, const HashAt& hashAt) {
    if (pool_.empty()) pool_.assign(PoolPadding, 0);
    if (pool_.size() + count > PoolLimit) return;
    const std::size_t at = pool_.size() - PoolPadding;
    pool_.resize(pool_.size() + count);
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        pool_[at + i] = hashAt(i);
        bits |= WordBit(pool_[at + i]);
    }
    entry.WordBits = bits;
    std::fill(pool_.end() - PoolPadding, pool_.end(), 0);
    entry.Words = static_cast<std::int32_t>(at);
    entry.WordCount = static_cast<std::uint16_t>(count);
    poolLive_ += count;
}

QuirlListMap& TheQuirlList() {
    static QuirlListMap map;
    return map;
}

void QuirlListMap::Clear() {
    // The memory goes too: a walk that came to nothing keeps none (one round a loop goes on
    // until the file's room is used up), and a new walk does not hold the old map beside it.
    *this = QuirlListMap();
}

std::size_t QuirlListMap::HeldBytes() const {
    return (walk_.capacity() + order_.capacity()) * sizeof(QuirlListEntry) + skip_.capacity() * sizeof(std::uint32_t) +
           pool_.capacity() * sizeof(std::uint16_t);
}

void QuirlListMap::StartWalk() {
    // The map the walk replaces goes at once, with all it kept: a walk that is spoiled
    // leaves no map at all.
    Clear();
    walking_ = true;
    // Room for the whole list and for its hashes at once: grown step by step, each step held
    // the old and the new copy together, which set the program's peak memory. Room not yet
    // filled takes no memory. The stored count may be wrong; the file holds no more records
    // than fit in it.
    const std::int64_t fit = Data.IsOpen ? DataFileSize() / (BlockHeaderSize + QuirlRecord::Size) : 0;
    const std::size_t quirls = static_cast<std::size_t>(std::clamp<std::int64_t>(Settings.QuirlCount, 0, fit)) + 16;
    walk_.reserve(quirls);
    pool_.reserve(std::min(PoolLimit, quirls * 64) + PoolPadding);
}

void QuirlListMap::EndWalk() {
    if (!walking_) return;
    walking_ = false;
    std::reverse(walk_.begin(), walk_.end());
    order_.swap(walk_);
    walk_.clear();
    skip_.resize(order_.size());
    for (std::size_t i = 0; i < skip_.size(); ++i) skip_[i] = static_cast<std::uint32_t>(i + 1);
    live_ = order_.size();
    hint_ = order_.empty() ? 0 : order_.size() - 1;
    openCount_ = Data.OpenCount;
    known_ = true;
}

bool QuirlListMap::Current() {
    if (!known_) return false;
    if (openCount_ != Data.OpenCount || !Data.IsOpen || Head() != Data.Header.FirstQuirl) {
        Clear();
        return false;
    }
    return true;
}

void QuirlListMap::AddedAtHead(std::int32_t position, const QuirlRecord& record,
                               std::span<const std::uint16_t> words) {
    walking_ = false;   // the walk under way no longer shows the list
    if (known_ && (openCount_ != Data.OpenCount || Head() != record.NextQuirl)) Clear();
    if (!known_) {
        // A quirl with none after it is the whole list: the map starts with it.
        if (record.NextQuirl != 0) return;
        openCount_ = Data.OpenCount;
        known_ = true;
    }
    skip_.push_back(static_cast<std::uint32_t>(order_.size() + 1));
    order_.push_back(QuirlListEntry::Of(position, record));
    ++live_;
    if (record.IndexPos != 0) Keep(order_.back(), words.size(), [&](std::size_t i) { return words[i]; });
}

QuirlListEntry* QuirlListMap::Changing(std::int32_t position) {
    walking_ = false;   // the walk under way no longer shows the list
    if (!known_) return nullptr;
    const std::int64_t i = IndexOf(position);
    if (i < 0) {
        Clear();
        return nullptr;
    }
    QuirlListEntry& entry = order_[static_cast<std::size_t>(i)];
    if (entry.Words >= 0) poolLive_ -= entry.WordCount;
    return &entry;
}

void QuirlListMap::Updated(std::int32_t position, const QuirlRecord& record) {
    if (QuirlListEntry* entry = Changing(position)) *entry = QuirlListEntry::Of(position, record);
}

void QuirlListMap::Removed(std::int32_t position) {
    QuirlListEntry* entry = Changing(position);
    if (!entry) return;
    entry->Position = 0;
    entry->Words = -1;
    --live_;
    // Holes at the head end are dropped, so the head is always the last entry.
    while (!order_.empty() && order_.back().Position == 0) {
        order_.pop_back();
        skip_.pop_back();
    }
    if (hint_ >= order_.size()) hint_ = order_.empty() ? 0 : order_.size() - 1;
}

std::size_t QuirlListMap::LiveFrom(std::size_t i) {
    const std::size_t n = order_.size();
    std::size_t j = i;
    while (j < n && order_[j].Position == 0) j = skip_[j];
    // Every hole passed on the way now skips straight to the live entry.
    for (std::size_t k = i; k < n && k != j && order_[k].Position == 0;) {
        const std::size_t next = skip_[k];
        skip_[k] = static_cast<std::uint32_t>(j);
        k = next;
    }
    return std::min(j, n);
}

std::int64_t QuirlListMap::IndexOf(std::int32_t position) {
    const std::size_t n = order_.size();
    if (n == 0 || position == 0) return -1;
    const std::size_t h = std::min(hint_, n - 1);
    // A group is usually deleted in list order, which runs from the end of the map down.
    for (std::size_t d = 0; d <= NearBy; ++d) {
        if (d <= h && order_[h - d].Position == position) return static_cast<std::int64_t>(hint_ = h - d);
        if (d > 0 && h + d < n && order_[h + d].Position == position) return static_cast<std::int64_t>(hint_ = h + d);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (order_[i].Position == position) return static_cast<std::int64_t>(hint_ = i);
    return -1;
}

std::int32_t QuirlListMap::Predecessor(std::int32_t position) {
    if (!Current()) return -1;
    if (position == Data.Header.FirstQuirl) return 0;
    const std::int64_t i = IndexOf(position);
    if (i < 0) return -1;
    const std::size_t j = LiveFrom(static_cast<std::size_t>(i) + 1);
    return j < order_.size() ? order_[j].Position : -1;
}

bool QuirlListMap::ShowsTheList() {
    if (!Current()) return false;
    if (live_ != order_.size()) {
        std::erase_if(order_, [](const QuirlListEntry& e) { return e.Position == 0; });
        skip_.resize(order_.size());
        for (std::size_t i = 0; i < skip_.size(); ++i) skip_[i] = static_cast<std::uint32_t>(i + 1);
        hint_ = order_.empty() ? 0 : order_.size() - 1;
    }
    // A pool mostly of hashes no entry uses any more is made anew from the live ones.
    if (pool_.size() > 2 * poolLive_ + 4096) {
        std::vector<std::uint16_t> kept(PoolPadding, 0);
        kept.reserve(poolLive_ + PoolPadding);
        kept.clear();
        for (QuirlListEntry& e : order_) {
            if (e.Words < 0) continue;
            const std::size_t at = kept.size();
            kept.insert(kept.end(), pool_.begin() + e.Words, pool_.begin() + e.Words + e.WordCount);
            e.Words = static_cast<std::int32_t>(at);
        }
        kept.insert(kept.end(), PoolPadding, 0);
        pool_.swap(kept);
    }
    return true;
}

}  // namespace quirls
