// qrldv's start-up, its due-time action and its terminal window.
#include "monitors/desqview/qrldv.h"

#include <utility>

#include "alarm/alarmhandoff.h"
#include "datafile/settings.h"
#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/country.h"
#include "platform/desqview.h"
#include "platform/files.h"
#include "platform/lineconsole.h"
#include "platform/report.h"
#include "platform/sound.h"

namespace quirls {
namespace {

constexpr char Title[] = "Quirls Reminder";
constexpr char Greeting[] = "Quirls DESQview module.";

// The terminal the monitor runs in, as its window. Its time slice between records of a
// scan is the default nothing: the system shares the processor by itself, and a pause there
// would only make a long scan longer.
class TerminalWindow : public MonitorWindow {
public:
    void WriteLine(const Text& line) override { ConsoleLine(ToUtf8(line)); }
    void Wait(int ms) override { Delay(ms); }
    void WaitForKey(int ms) override { WaitForConsoleKey(ms); }
    bool KeyWaiting() override { return ConsoleKeyWaiting(); }
    KeyText ReadKey() override { return ReadConsoleKey(); }
    bool Gone() override { return EndRequested(); }
};

// The country information the locale gave at start; a scan puts it back before it applies
// the settings record's override, so that turning the override off takes effect too.
CountryInfo localeCountry;

}  // namespace

DvMonitor::DvMonitor(MonitorWindow& window, MonitorPaths paths)
    : ReminderMonitor(window, paths.DataFile), paths_(std::move(paths)) {}

void DvMonitor::Opened() {
    Country = localeCountry;
    if (Settings.OverrideCountry) OverrideCountry(Settings.DateFormat);
}

void DvMonitor::QueueBuilt() {
    AlarmProgramStarted();
    HandAlarmQueue();
}

void DvMonitor::HandBackAlarm() {
    HandAlarmQueue();
    if (!DataFileInUse(DataFile())) AlarmProgramEnded();
}

std::uint16_t DvMonitor::StartProgram(const DvProgramInfo& block) { return StartDvProgram(block); }
void DvMonitor::Raise() { RaiseDvWindow(); }

void DvMonitor::Announce(bool inUse) {
    if (!inUse) {
        DvSound(320, 100);
        DvSound(420, 100);
        // No drive letters here: the drive byte stays blank.
        std::optional<DvProgramInfo> block =
            BuildDvProgramInfo(Title, 640, 250, paths_.Program, ' ', paths_.DataDir, "/R");
        if (block && StartProgram(*block) != 0) window_.Wait(5000);
        else Raise();
    } else if (!AlarmOnDue()) {
        DvSound(320, 100);
        DvSound(420, 100);
        Raise();
    }
}

void DvMonitor::Explain() {
    window_.WriteLine("This is the Quirls DESQview(TM) module.  It does nothing except");
    window_.WriteLine("monitor for due Quirls Reminders.  Press Esc to exit.");
}

int RunQrldv() {
    StartLineConsole();
    ConsoleLine(Greeting);
    if (DetectDesqview() == 0) {
        ConsoleLine("DESQview required!");
        return ExitRefused;
    }
    if (DosMajorVersion < 3) {
        ConsoleLine("DOS 3.0 or higher required!");
        return ExitRefused;
    }
    if (!FileSharingWorks()) {
        ConsoleLine("SHARE must be loaded!");
        return ExitRefused;
    }
    LoadCountryInfo();
    localeCountry = Country;
    FindResidentAlarm();
    AlarmProgramStarted();
    FetchAlarmQueue();

    ClearLineConsole();
    ConsoleLine(Greeting);
    ConsoleLine("");
    TerminalWindow window;
    DvMonitor monitor(window, FindMonitorPaths());
    window.Wait(2000);
    monitor.Scan();
    monitor.Run();

    monitor.HandBackAlarm();
    StopLineConsole();
    return 0;
}

}  // namespace quirls
