// Talking to the resident alarm: finding it in its slots and sending it one command.
//
// This is the part of the hand-off that works on queue images; the main program and the
// monitors use it through alarmhandoff.h, the alarm itself to find a copy already running.
// Every exchange is short and under a time-out, so a stuck or foreign listener costs a
// caller at most a couple of seconds and never hangs it.
#pragma once

#include <optional>

#include "alarm/queueimage.h"

namespace quirls {

// What a slot holds.
enum class SlotUse {
    Free,    // no socket, or a stale one (removed when asked)
    Alarm,   // a resident alarm: it sent the signature
    Other,   // taken by something else
};
SlotUse ProbeAlarmSlot(int slot, bool removeStale);

// The first slot from 60h to 66h that holds a resident alarm.
std::optional<int> LocateResidentAlarm();

// Sends `command` to the alarm in `slot` and returns once it has been carried out: for
// TakeQueueCommand with `image`, for SendQueueCommand with the alarm's image in `reply`.
bool SendAlarmCommand(int slot, AlarmCommand command, const QueueImage* image = nullptr,
                      QueueImage* reply = nullptr);

// The process id of the alarm in `slot` (from the socket's credentials); 0 when none.
int ResidentAlarmPid(int slot);

}  // namespace quirls
