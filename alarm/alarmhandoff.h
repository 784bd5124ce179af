// The hand-off between a program's alarm queue and the resident alarm `qalarm`.
//
// The main program and the reminder monitor keep their own queue (TheAlarmQueue) while
// they run and lend it to the resident alarm around that: at start they silence it and
// take its queue, after each reminder search and at the end they hand theirs over, and
// at the end they let it ring again. Without a resident alarm every call does nothing.
#pragma once

#include <cstdint>

namespace quirls {

// The resident alarm was found by FindResidentAlarm; AlarmVector is its slot (60h-66h).
extern bool AlarmPresent;
extern std::uint8_t AlarmVector;

// Empties the queue, then looks for the resident alarm in its slots.
void FindResidentAlarm();
void AlarmProgramStarted();   // the alarm stays silent while the program runs
void AlarmProgramEnded();     // and rings again once it has ended
// The alarm's queue becomes the program's (every ExtraCount 0). The program's queue
// never holds more than 19 entries, so a fuller image loses its latest times.
void FetchAlarmQueue();
// The program's queue becomes the alarm's.
void HandAlarmQueue();

}  // namespace quirls
