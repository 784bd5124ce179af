// The hand-off on the program's alarm queue, over the image exchange of residentalarm.h.
#include "alarm/alarmhandoff.h"

#include <algorithm>

#include "alarm/residentalarm.h"
#include "notes/alarmqueue.h"

namespace quirls {

bool AlarmPresent = false;
std::uint8_t AlarmVector = 0;

void FindResidentAlarm() {
    ClearAlarmQueue();
    std::optional<int> slot = LocateResidentAlarm();
    AlarmPresent = slot.has_value();
    AlarmVector = static_cast<std::uint8_t>(slot.value_or(0));
}

void AlarmProgramStarted() {
    if (AlarmPresent) SendAlarmCommand(AlarmVector, ProgramStartedCommand);
}

void AlarmProgramEnded() {
    if (AlarmPresent) SendAlarmCommand(AlarmVector, ProgramEndedCommand);
}

void FetchAlarmQueue() {
    QueueImage image;
    if (!AlarmPresent || !SendAlarmCommand(AlarmVector, SendQueueCommand, nullptr, &image)) return;
    AlarmQueue& queue = TheAlarmQueue();
    queue.Clear();
    // The queue holds at most one entry less than the image can: the next add needs a
    // place to put its time before it drops the latest.
    queue.QueueCount = std::min<std::uint8_t>(image.QueueCount, AlarmQueueSlots - 1);
    for (int i = 0; i < queue.QueueCount; ++i) queue.QueueTimes[i] = image.QueueTimes[i];
}

void HandAlarmQueue() {
    if (!AlarmPresent) return;
    const AlarmQueue& queue = TheAlarmQueue();
    QueueImage image;
    image.QueueCount = queue.QueueCount;
    for (int i = 0; i < queue.QueueCount; ++i) image.QueueTimes[i] = queue.QueueTimes[i];
    SendAlarmCommand(AlarmVector, TakeQueueCommand, &image);
}

}  // namespace quirls
