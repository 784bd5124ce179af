// The reminder monitor: what the tmux monitor and the desktop monitor share.
//
// A monitor watches the data file while the main program is not running: it keeps its own
// alarm queue (quirl reminders and appointments), says which time comes next, and when that
// time has come it announces it in its own way and starts the main program for a reminder
// run. The data file is open only during a scan; between scans the monitor looks at the
// file's modification time alone, and reads it again when that has changed. Whether the
// main program has the file is the platform's non-blocking try of the exclusive lock.
//
// The monitor talks to its user through a MonitorWindow (lines, keys, waits), so the loop
// runs the same against a terminal, a desktop window or a test's script.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/text.h"

namespace quirls {

// The window a monitor writes its lines to and reads its keys from.
class MonitorWindow {
public:
    virtual ~MonitorWindow() = default;
    virtual void WriteLine(const Text& line) = 0;
    // Waits `ms` milliseconds; keys typed meanwhile wait to be read.
    virtual void Wait(int ms) = 0;
    // Waits at most `ms`, less when a key is typed.
    virtual void WaitForKey(int ms) { Wait(ms); }
    virtual bool KeyWaiting() = 0;
    virtual KeyText ReadKey() = 0;
    // Between records of a long scan.
    virtual void GiveTimeSlice() {}
    // The window has gone, or the user asked the program to end another way than Esc.
    virtual bool Gone() { return false; }
};

// The file-sharing test: a file created in the current directory with deny-all sharing,
// opened a second time while it is open. True when the second open is refused (sharing
// works; the test file is removed again); false when it is let through (the test file
// stays, as a sign). A test file that cannot be made at all proves nothing either way and
// counts as working.
inline constexpr char SharingTestFile[] = "$$test$$.$$$";
bool FileSharingWorks();

// Where the monitor finds the main program and its data file.
struct MonitorPaths {
    std::string Program;    // full path of `quirls`, or "quirls" to be found on PATH
    std::string DataDir;    // ends in "/"
    std::string DataFile;   // DataDir + "QUIRLS.DAT"
};
// `quirls` beside the monitor's own executable, else the first on PATH; the data
// directory is the one that program uses (its own directory when that holds QUIRLS.DAT,
// else the user's data directory).
MonitorPaths FindMonitorPaths();
// The same rule on given values (for tests): the monitor's directory, PATH, and the
// variables of the data directory.
MonitorPaths MonitorPathsFor(const std::string& monitorDir, const std::string& path, const std::string& xdgDataHome,
                             const std::string& home);

// The file is held by another program: an open with deny-all sharing is refused with
// "access denied". Any other failure counts as not in use.
bool DataFileInUse(const std::string& dataFile);

// "Next reminder: " and the first queue time as date and time text, or "None".
Text NextReminderLine();

class ReminderMonitor {
public:
    ReminderMonitor(MonitorWindow& window, std::string dataFile);
    virtual ~ReminderMonitor() = default;

    // Reads the data file into the queue unless it is in use or cannot be opened; then
    // writes the next reminder and an empty line. False when skipped: the queue and the
    // last seen time stamp stay as they were.
    bool Scan();
    // One turn of the main loop: a rescan when the file's time stamp has changed, the due
    // time acted upon, about five seconds of waiting for a key, and the key read. False
    // once the loop ends (Esc, or the window has gone).
    bool Cycle();
    // Cycles until the loop ends.
    void Run();

    bool AlarmOnDue() const { return alarmOnDue_; }
    std::int64_t LastSeen() const { return lastSeen_; }
    const std::string& DataFile() const { return dataFile_; }

protected:
    // Right after the data file was opened (the settings record is loaded).
    virtual void Opened() {}
    // After the queue was rebuilt, before the next reminder is written.
    virtual void QueueBuilt() {}
    // The due time has come: its "Event due for " line is written; `inUse` says whether
    // the main program has the data file.
    virtual void Announce(bool inUse) = 0;
    // Any key but Esc.
    virtual void Explain() = 0;
    // The pause between the two in-use tests of a scan.
    virtual int InUseRecheckMs() const { return 0; }

    MonitorWindow& window_;

private:
    bool Due() const;

    std::string dataFile_;
    std::int64_t lastSeen_ = 0;   // modification time after the last scan; 0 before the first
    // "Alarm on due reminder" as the last scan read it. Before any scan it counts as off:
    // an alert too many is better than none.
    bool alarmOnDue_ = false;
};

}  // namespace quirls
