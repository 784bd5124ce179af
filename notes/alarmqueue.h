// Alarm queue: the coming reminder and appointment times, earliest first.
//
// At most 19 entries remain after any add (a 20th, the latest, is dropped); an entry that
// absorbed further adds of the same time (ExtraCount) survives as many removes. A time not
// later than now is never filed. The first 81 bytes (count and 20 times) are the image the
// resident alarm exchanges. This is the in-memory queue alone: the due check, the alert
// and the hand-off to the resident alarm come with the reminder service, which keeps
// these calls.
#pragma once

#include <array>
#include <cstdint>

namespace quirls {

inline constexpr int AlarmQueueSlots = 20;
inline constexpr std::int32_t NoAlarmTime = 0x7FFFFFFF;

struct AlarmQueue {
    std::uint8_t QueueCount = 0;
    std::array<std::int32_t, AlarmQueueSlots> QueueTimes{};   // entries 0..QueueCount-1 used
    std::array<std::uint8_t, AlarmQueueSlots> ExtraCount{};
    bool AlertActive = false;

    void Clear();
    // Files `time` when it is later than `now`. Packed stamps are compared as unsigned, so
    // that years from 2044 on (whose stamps have the top bit set) still sort after earlier
    // ones; NoAlarmTime is only the answer for an empty queue, never a time to compare.
    void Add(std::int32_t time, std::int32_t now);
    void Remove(std::int32_t time);
    std::int32_t Next() const { return QueueCount == 0 ? NoAlarmTime : QueueTimes[0]; }
    void DropFirst();
};

// The one queue of the main program.
AlarmQueue& TheAlarmQueue();

void ClearAlarmQueue();
// Against the clock's now.
void AddAlarmTime(std::int32_t time);
void RemoveAlarmTime(std::int32_t time);
std::int32_t NextAlarmTime();
void DropFirstAlarm();

}  // namespace quirls
