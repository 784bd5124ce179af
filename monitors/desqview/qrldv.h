// qrldv: the reminder monitor for a tmux window (tmux is this platform's DESQview).
//
// It writes plain lines to its window and reads single keys there. When a reminder or an
// appointment falls due while the main program is not running, it rings the two tones and
// starts `quirls /R` in a new tmux window named "Quirls Reminder"; while the main program
// runs, it rings and comes forward only when "Alarm on due reminder" is off (otherwise the
// main program rings by itself). It lends its queue to the resident alarm as the main
// program does: silenced at start, handed the queue after every scan and at the end.
// The alarm has one silence for all its peers, and whichever ends first lifts it: so the
// monitor silences it again at every scan (a main program it started has ended by then),
// and at its own end lets it ring only when the main program does not run.
#pragma once

#include <cstdint>
#include <string>

#include "monitors/desqview/programinfo.h"
#include "monitors/remindermonitor.h"

namespace quirls {

class DvMonitor : public ReminderMonitor {
public:
    DvMonitor(MonitorWindow& window, MonitorPaths paths);

    // At the end: the queue back to the resident alarm, which may ring again unless the
    // main program runs (its own end will say so then).
    void HandBackAlarm();

protected:
    void Opened() override;
    void QueueBuilt() override;
    void Announce(bool inUse) override;
    void Explain() override;
    int InUseRecheckMs() const override { return 500; }

    // The platform's services; tests put their own in.
    virtual std::uint16_t StartProgram(const DvProgramInfo& block);
    virtual void Raise();

private:
    MonitorPaths paths_;
};

// The program: start-up checks, the hand-off at start, the loop until Esc, the hand-off at
// the end. Returns the exit status.
int RunQrldv();

}  // namespace quirls
