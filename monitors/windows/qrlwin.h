// qrlwin: the reminder monitor in a small desktop window (GTK 3 is this platform's Windows).
//
// Its text window shows the next reminder; when one falls due while the main program is not
// running it beeps and asks "Quirls event due.  Run Quirls?", and Yes starts `quirls /R` in
// the user's terminal emulator; while the main program runs it beeps and says so, unless
// "Alarm on due reminder" lets the main program ring by itself. It does not use the
// resident alarm. Esc makes the window inactive; closing the window ends the program.
#pragma once

#include <string>
#include <vector>

#include "monitors/remindermonitor.h"

namespace quirls {

// The Windows services the monitor's logic calls; the program uses the platform's, tests
// their own.
class WinServices {
public:
    virtual ~WinServices() = default;
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned style);
    virtual void MessageBeep(unsigned type);
    virtual int WinExec(const std::vector<std::string>& command, int show);
};

inline constexpr char WinTitle[] = " Quirls Windows Module";
inline constexpr char WinCaption[] = "Quirls Windows Module";

class WinMonitor : public ReminderMonitor {
public:
    WinMonitor(MonitorWindow& window, WinServices& services, MonitorPaths paths);

    // The four introduction lines.
    void Introduce();
    // A box that did not appear is shown again, until it gives an answer or the window
    // has gone (0 then).
    int Box(const std::string& text, const std::string& caption, unsigned style);

protected:
    void Announce(bool inUse) override;
    void Explain() override { Introduce(); }

private:
    WinServices& services_;
    MonitorPaths paths_;
};

// The program. Returns the exit status.
int RunQrlwin();

}  // namespace quirls
