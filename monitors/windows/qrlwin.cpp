// qrlwin's start-up, its due-time boxes and its desktop window.
#include "monitors/windows/qrlwin.h"

#include <utility>

#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/report.h"
#include "platform/winapi.h"

namespace quirls {
namespace {

// The text window as the monitor's window: every wait runs the message loop.
class DesktopWindow : public MonitorWindow {
public:
    void WriteLine(const Text& line) override { WriteTextWindowLine(line); }
    // Keys do not cut this wait short; they stay waiting for ReadKey.
    void Wait(int ms) override { Pump(ms, false); }
    void WaitForKey(int ms) override { Pump(ms, true); }
    bool KeyWaiting() override { return TextKeyWaiting(); }
    KeyText ReadKey() override { return ReadTextKey(); }
    bool Gone() override { return TextWindowClosed(); }
    void GiveTimeSlice() override { PeekMessages(); }

private:
    // Until ms / 10 hundredths have passed (the timer makes GetMessage return at least four
    // times a second), or the window has gone.
    static void Pump(int ms, bool untilKey) {
        // The unsigned difference stays right even if the count wraps at 2^32. An `ms` of 1000
        // gives 100 hundredths; below 10 it gives 0 and the loop does not run.
        const std::uint32_t start = Hundredths();
        while (Hundredths() - start < static_cast<std::uint32_t>(ms / 10)) {
            // Tested before GetMessage, so a key that is already waiting ends the wait at once.
            if (untilKey && TextKeyWaiting()) return;
            if (GetMessage() == 0) return;
        }
    }
};

void ShowFatal(const Text& text) {
    MessageBox("Fatal error: " + ToUtf8(text), "Qrlwin", MB_OK | MB_ICONINFORMATION);
    EndProgram(255);
}

// Waits for the user to close the inactive window.
void StayInactive() {
    // WinTitle begins with a blank, so two blanks follow "Inactive".
    SetTextWindowTitle(std::string("(Inactive ") + WinTitle + ")");
    while (GetMessage() != 0) {
    }
}

}  // namespace

int WinServices::MessageBox(const std::string& text, const std::string& caption, unsigned style) {
    // The qualification is needed: inside the class the bare name means this member, which would
    // call itself without end.
    return quirls::MessageBox(text, caption, style);
}
void WinServices::MessageBeep(unsigned type) { quirls::MessageBeep(type); }
int WinServices::WinExec(const std::vector<std::string>& command, int show) { return quirls::WinExec(command, show); }

// The base is initialised before the members, so it reads paths.DataFile before `paths` is moved
// from.
WinMonitor::WinMonitor(MonitorWindow& window, WinServices& services, MonitorPaths paths)
    : ReminderMonitor(window, paths.DataFile), services_(services), paths_(std::move(paths)) {}

void WinMonitor::Introduce() {
    window_.WriteLine("This is the Quirls Windows(TM) module.");
    window_.WriteLine("It does nothing except monitor for due");
    window_.WriteLine("Quirls Events.  Press Esc to inactivate");
    window_.WriteLine("then Alt-F4 to close.");
}

int WinMonitor::Box(const std::string& text, const std::string& caption, unsigned style) {
    for (;;) {
        int answer = services_.MessageBox(text, caption, style);
        // 0 means that no box appeared. Without the Gone() test a closed window would keep this
        // loop running forever.
        if (answer != 0 || window_.Gone()) return answer;
        window_.Wait(1000);
    }
}

void WinMonitor::Announce(bool inUse) {
    if (!inUse) {
        services_.MessageBeep(0);
        // WinExec runs only after a Yes, and a result of 31 or less means that the start failed.
        // That case returns without the pause below, which follows a No as well as a successful
        // start.
        if (Box("Quirls event due.  Run Quirls?", WinCaption, MB_YESNO | MB_ICONINFORMATION) == IDYES &&
            services_.WinExec({paths_.Program, "/R"}, SW_SHOWNORMAL) <= 31) {
            Box("Can't run Quirls", WinCaption, MB_OK | MB_ICONINFORMATION);
            return;
        }
        window_.Wait(5000);
    } else if (!AlarmOnDue()) {
        services_.MessageBeep(0);
        Box("Quirls event due. Quirls already running.", WinCaption, MB_OK | MB_ICONINFORMATION);
    }
}

int RunQrlwin() {
    if (!StartWindowing()) {
        ConsoleErrorLine("qrlwin needs a graphical display.");
        return 1;
    }
    // Set once windowing has started, because ShowFatal reports through a message box.
    SetFatalHandler(ShowFatal);
    if (!CreateTextWindow(WinTitle, 40, 10)) {
        ConsoleErrorLine("qrlwin needs a graphical display.");
        return 1;
    }
    DesktopWindow window;
    // Tested after the window exists, since the refusal is written there and stays until the user
    // closes it.
    if (!FileSharingWorks()) {
        window.WriteLine("SHARE must be loaded!");
        StayInactive();
        return ExitRefused;
    }
    // Declared before the monitor, which keeps a reference to it and so must be destroyed first;
    // the same holds for `window`.
    WinServices services;
    WinMonitor monitor(window, services, FindMonitorPaths());
    monitor.Introduce();
    // Pump looks at the clock only between messages, and these ticks bring it back from GetMessage
    // when nothing else happens.
    const unsigned timer = SetTimer(250);
    if (timer == 0) monitor.Box("Could not Create Timer", "Qrlwin", MB_OK | MB_ICONINFORMATION);
    window.Wait(1000);
    window.Wait(1000);
    // The user may have closed the window during the two waits; the data file is then left unread.
    if (!window.Gone()) {
        monitor.Scan();
        monitor.Run();
    }
    KillTimer(timer);
    // Run also ends when the window has gone; only after Esc is there still a window to keep open.
    if (!window.Gone()) StayInactive();
    return 0;
}

}  // namespace quirls
