// Alarm queue: a small sorted array; see alarmqueue.h for the rules it keeps.
#include "notes/alarmqueue.h"

#include <algorithm>

#include "platform/clock.h"

namespace quirls {

namespace {
// Stamps are compared as unsigned: the year field reaches the sign bit from 2044 on, and
// the calendar runs to 2079.
bool Later(std::int32_t a, std::int32_t b) {
    return static_cast<std::uint32_t>(a) > static_cast<std::uint32_t>(b);
}
}  // namespace

void AlarmQueue::Clear() {
    QueueCount = 0;
    QueueTimes.fill(0);
    ExtraCount.fill(0);
}

void AlarmQueue::Add(std::int32_t time, std::int32_t now) {
    if (!Later(time, now)) return;
    for (int i = 0; i < QueueCount; ++i) {
        if (QueueTimes[i] == time) {
            if (ExtraCount[i] < 255) ++ExtraCount[i];
            return;
        }
    }
    // Insert in order; each entry's count travels with it.
    int at = QueueCount;
    while (at > 0 && Later(QueueTimes[at - 1], time)) {
        QueueTimes[at] = QueueTimes[at - 1];
        ExtraCount[at] = ExtraCount[at - 1];
        --at;
    }
    QueueTimes[at] = time;
    ExtraCount[at] = 0;
    ++QueueCount;
    if (QueueCount == AlarmQueueSlots) {
        --QueueCount;
        QueueTimes[QueueCount] = 0;
        ExtraCount[QueueCount] = 0;
    }
}

void AlarmQueue::Remove(std::int32_t time) {
    for (int i = 0; i < QueueCount; ++i) {
        if (QueueTimes[i] != time) continue;
        if (ExtraCount[i] > 0) {
            --ExtraCount[i];
            return;
        }
        for (int j = i + 1; j < QueueCount; ++j) {
            QueueTimes[j - 1] = QueueTimes[j];
            ExtraCount[j - 1] = ExtraCount[j];
        }
        --QueueCount;
        QueueTimes[QueueCount] = 0;
        ExtraCount[QueueCount] = 0;
        return;
    }
}

void AlarmQueue::DropFirst() {
    if (QueueCount == 0) return;
    ExtraCount[0] = 0;   // the whole entry goes, however many adds it absorbed
    Remove(QueueTimes[0]);
}

AlarmQueue& TheAlarmQueue() {
    static AlarmQueue queue;
    return queue;
}

void ClearAlarmQueue() { TheAlarmQueue().Clear(); }
void AddAlarmTime(std::int32_t time) { TheAlarmQueue().Add(time, static_cast<std::int32_t>(Now())); }
void RemoveAlarmTime(std::int32_t time) { TheAlarmQueue().Remove(time); }
std::int32_t NextAlarmTime() { return TheAlarmQueue().Next(); }
void DropFirstAlarm() { TheAlarmQueue().DropFirst(); }

}  // namespace quirls
