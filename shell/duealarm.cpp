// The due check. AlertActive keeps the checks that the warning box's own idle procedure
// runs from stacking a second alert on the first; several passed times are announced one
// after another, one box each.
#include "shell/duealarm.h"

#include "notes/alarmqueue.h"
#include "platform/clock.h"
#include "platform/desqview.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "tui/datetime.h"

namespace quirls {

void CheckDueAlarm() {
    AlarmQueue& queue = TheAlarmQueue();
    // Stamps compare as unsigned, as the queue orders them.
    if (queue.QueueCount == 0 || static_cast<std::uint32_t>(queue.Next()) >= Now() || queue.AlertActive) return;
    queue.AlertActive = true;
    if (DesqviewPresent) RaiseDvWindow();
    Beep(320, 100);
    Beep(420, 100);
    ReportWarning("Event due for " + FormatDateTime(static_cast<DateStamp>(queue.Next())));
    DropFirstAlarm();
    queue.AlertActive = false;
}

}  // namespace quirls
