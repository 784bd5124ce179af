// The reminder monitor's scan and main loop, the in-use and sharing tests, and its paths.
#include "monitors/remindermonitor.h"

#include <utility>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/alarmqueue.h"
#include "notes/find.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/programdir.h"
#include "tools/appointmentstore.h"
#include "tui/datetime.h"

namespace quirls {

bool FileSharingWorks() {
    FileHandle made;
    // The result may be ignored: a test file left from an earlier run makes the creation fail, and
    // the open below then decides.
    if (CreateNewFile(SharingTestFile, made, 0600) == DosOk) CloseFile(made);
    FileHandle first, second;
    if (OpenFile(SharingTestFile, OpenMode::ReadWriteDenyAll, first) != DosOk) return true;
    // Tried while `first` is still open; closing that one earlier would let the second open
    // through and prove nothing.
    const bool refused = OpenFile(SharingTestFile, OpenMode::ReadWriteDenyAll, second) != DosOk;
    CloseFile(second);
    CloseFile(first);
    if (refused) DeleteFile(SharingTestFile);
    return refused;
}

MonitorPaths MonitorPathsFor(const std::string& monitorDir, const std::string& path, const std::string& xdgDataHome,
                             const std::string& home) {
    MonitorPaths paths;
    std::string programDir = monitorDir;
    // The names are appended directly, so the directory needs its "/": "/opt/q" becomes "/opt/q/"
    // and the program "/opt/q/quirls".
    if (!programDir.empty() && programDir.back() != '/') programDir += '/';
    if (programDir.empty() || !IsExecutableFile(programDir + "quirls")) programDir = DirectoryOnPath("quirls", path);
    paths.Program = programDir.empty() ? std::string("quirls") : programDir + "quirls";
    // With no `quirls` found anywhere, the monitor's own directory stands in for the program's.
    paths.DataDir = ProgramDirFor(programDir.empty() ? monitorDir : programDir, xdgDataHome, home);
    paths.DataFile = paths.DataDir + "QUIRLS.DAT";
    return paths;
}

MonitorPaths FindMonitorPaths() {
    return MonitorPathsFor(DirectoryOf(ExecutablePath()), GetEnvironment("PATH"), GetEnvironment("XDG_DATA_HOME"),
                           GetEnvironment("HOME"));
}

// The test takes the file itself for a moment. It belongs before OpenDataFile or after
// CloseDataFile, since this process's own hold could otherwise be taken for another program's.
bool DataFileInUse(const std::string& dataFile) {
    FileHandle handle;
    int error = OpenFile(dataFile, OpenMode::ReadWriteDenyAll, handle);
    CloseFile(handle);
    return error == DosAccessDenied;
}

Text NextReminderLine() {
    const std::uint32_t first = static_cast<std::uint32_t>(NextAlarmTime());
    // The times 0 and 1 count as no time, like NoAlarmTime and an empty queue.
    if (first < 2 || first == static_cast<std::uint32_t>(NoAlarmTime) || TheAlarmQueue().QueueCount == 0)
        return "Next reminder: None";
    return "Next reminder: " + FormatDateTime(first);
}

ReminderMonitor::ReminderMonitor(MonitorWindow& window, std::string dataFile)
    : window_(window), dataFile_(std::move(dataFile)) {
    // The close at the end of every scan writes the settings record to a fresh block: the
    // monitors' search takes a closer fit off the free chain than the main program's.
    Data.FreeChain = MonitorFreeChain;
}

bool ReminderMonitor::Scan() {
    if (DataFileInUse(dataFile_)) return false;
    if (InUseRecheckMs() > 0) window_.Wait(InUseRecheckMs());
    // Asked again because a program may have taken the file during the pause. Up to the open
    // below, a return leaves the old queue and lastSeen_ untouched.
    if (DataFileInUse(dataFile_)) return false;
    if (OpenDataFile(dataFile_) != DosOk) return false;
    // Copied because Announce needs it between scans, when the file is closed.
    alarmOnDue_ = Settings.AlarmOnDue != 0;
    Opened();

    // Cleared only once the file is open; appointments and reminders are then both added to the
    // same queue.
    ClearAlarmQueue();
    AppointmentStore appointments;
    appointments.Load();
    AddAppointmentAlarms(appointments);
    WalkReminders([](PackedDateTime t) { AddAlarmTime(static_cast<std::int32_t>(t)); },
                  [this](std::int32_t walked) {
                      if (walked % 10 == 0) window_.GiveTimeSlice();
                  });
    QueueBuilt();
    window_.WriteLine(NextReminderLine());
    window_.WriteLine({});

    // The close writes the settings record back, so the time stamp is taken after it.
    CloseDataFile();
    // An unreadable stamp becomes 0 here and in Cycle, so a file that stays missing causes no
    // rescan, while one that appears later differs from 0 and does.
    std::int64_t stamp = 0;
    if (GetFileModTimeNs(dataFile_, stamp) != DosOk) stamp = 0;
    lastSeen_ = stamp;
    return true;
}

bool ReminderMonitor::Due() const {
    // Stamps compare as unsigned, as the queue orders them; an empty queue is never due.
    const AlarmQueue& queue = TheAlarmQueue();
    // The count is tested first, so Next() is not asked on an empty queue. As unsigned, 0x80000000
    // comes after 0x7FFFFFFF; as signed it would come before.
    return queue.QueueCount > 0 && Now() >= static_cast<std::uint32_t>(queue.Next());
}

bool ReminderMonitor::Cycle() {
    std::int64_t stamp = 0;
    if (GetFileModTimeNs(dataFile_, stamp) != DosOk) stamp = 0;
    // A skipped scan leaves lastSeen_ as it was, so the next cycle tries again.
    if (stamp != lastSeen_) Scan();

    if (Due()) {
        window_.WriteLine("Event due for " + FormatDateTime(static_cast<DateStamp>(NextAlarmTime())));
        Announce(DataFileInUse(dataFile_));
        window_.WriteLine({});
        // Dropped whatever Announce achieved, or the same time would be due again in the next
        // cycle. It must follow the "Event due for " line, which reads the first time. Further due
        // times wait for later cycles.
        DropFirstAlarm();
        window_.WriteLine(NextReminderLine());
        window_.WriteLine({});
    }

    // Five waits of up to a second instead of a single long one, so that a closed window is
    // noticed between them.
    for (int i = 0; i < 5 && !window_.KeyWaiting() && !window_.Gone(); ++i) window_.WaitForKey(1000);
    if (window_.Gone()) return false;
    if (window_.KeyWaiting()) {
        // Compares the whole key text: a longer one that merely begins with Esc goes to Explain.
        if (window_.ReadKey() == Text(1, '\x1b')) return false;
        Explain();
    }
    return true;
}

void ReminderMonitor::Run() {
    while (Cycle()) {
    }
}

}  // namespace quirls
