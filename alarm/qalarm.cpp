// qalarm: installation and the service.
//
// Installation holds the slot directory's lock from looking for a copy already running to
// listening on the slot it takes, so two alarms started at once never both install. The
// parent writes "QAlarm installed." only once the child listens; the child serves until it
// is stopped (SIGTERM, SIGINT, --stop) or its socket file is removed.
#include "alarm/qalarm.h"

#include "alarm/alarmserver.h"
#include "alarm/alarmtext.h"
#include "alarm/residentalarm.h"
#include "platform/alarmsocket.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/commandline.h"
#include "platform/country.h"
#include "platform/report.h"
#include "platform/text.h"

namespace quirls {
namespace {

// Turns the command line into one of three outcomes: stopping a running alarm, reporting the one
// already there, or becoming the alarm. RunQAlarm parses the options, then probes the slots under
// the directory lock and listens on the lowest free one. From then on AlarmService joins the
// socket server to a ResidentAlarm: peers' bytes change the queue through Received, and Tick takes
// passed times out of it to ring the bell and start the notify command.
constexpr char Usage[] =
    "Usage: qalarm [--notify COMMAND] [--foreground]\n"
    "       qalarm --stop | --help | --version\n"
    "\n"
    "The background alarm of Quirls. It keeps the coming reminder and appointment times\n"
    "that quirls hands it when it ends and after each reminder search, and rings the\n"
    "terminal it was started from (two bells) once one of them has passed, while quirls is\n"
    "not running. Started a second time, it tells the earliest time it holds.\n"
    "\n"
    "  --notify COMMAND  also run COMMAND through /bin/sh with the due time as its one\n"
    "                    argument; --notify 'notify-send Quirls' gives a desktop notification\n"
    "  --foreground      do not go into the background (as the systemd user service does:\n"
    "                    systemctl --user enable --now qalarm)\n"
    "  --stop            stop the alarm that is running\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n"
    "\n"
    "Its socket lives in $XDG_RUNTIME_DIR/quirls (else /tmp/quirls-<uid>); the alarm ends\n"
    "when that socket is removed. Exit status: 0 installed or stopped; 1 already installed,\n"
    "all seven alarm slots taken, or nothing to stop; 2 a wrong option.";

struct Options {
    std::string notify;
    bool foreground = false;
    // RunQAlarm acts on this before it reads the other two, so they have no effect beside it.
    bool stop = false;
};

// False with a message for an option it does not know, a --notify without a command or a
// word that is no option.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--foreground") {
            options.foreground = true;
        } else if (a == "--stop") {
            options.stop = true;
        } else if (a == "--notify" || a.rfind("--notify=", 0) == 0) {
            // The word after --notify is taken as the command whatever it looks like, even with a
            // leading dash; the ++i keeps the loop from reading it again as an option.
            if (a == "--notify" && i + 1 < arguments.size()) options.notify = arguments[++i];
            else if (a != "--notify") options.notify = a.substr(9);
            if (options.notify.empty()) {
                error = "--notify needs a command";
                return false;
            }
        } else if (IsOption(a)) {
            error = "unknown option '" + a + "'";
            return false;
        } else {
            error = "unexpected argument '" + a + "'";
            return false;
        }
    }
    return true;
}

// The alarm's side of every connection, and its check once a second: each passed time
// rings the two tones, 100 ms apart, and starts the notify command.
class AlarmService : public AlarmPeerEvents {
public:
    AlarmService(TerminalBell& bell, std::string notify) : bell_(bell), notify_(std::move(notify)) {}

    std::string Connected(int peer, int peerPid) override { return alarm_.Connected(peer, peerPid); }
    std::string Received(int peer, std::string_view bytes) override { return alarm_.Received(peer, bytes); }
    void Closed(int peer) override { alarm_.Closed(peer); }

    // Returns the wait in milliseconds before the next call. A ringing takes two calls, 100 ms and
    // then 900 ms, so checks stay a second apart; three times that have passed together ring in
    // three successive rounds.
    int Tick() override {
        if (secondTone_) {
            secondTone_ = false;
            bell_.Ring();
            return CheckIntervalMs - ToneMs;
        }
        ReapHelperCommands();
        // Check has already taken the returned time out of the queue, so each entry rings once and
        // this is the last chance to use it.
        std::optional<std::int32_t> due = alarm_.Check(Now(), ProcessExists);
        if (!due) return CheckIntervalMs;
        bell_.Ring();
        // Makes the next call ring the second tone instead of checking, so no further time leaves
        // the queue between the two tones.
        secondTone_ = true;
        if (!notify_.empty()) StartHelperCommand(notify_, ToUtf8(AlarmTimeText(*due, Country)));
        return ToneMs;
    }

private:
    static constexpr int CheckIntervalMs = 1000;
    static constexpr int ToneMs = 100;
    TerminalBell& bell_;
    std::string notify_;
    ResidentAlarm alarm_;
    bool secondTone_ = false;
};

// The second start: what the running copy holds, exit status 1.
int ReportResidentCopy(int slot) {
    ConsoleLine("QAlarm already installed.");
    QueueImage image;
    // A taken image is in ascending order, so its first entry is the earliest. A failed exchange
    // ends in the same message as an empty queue.
    if (SendAlarmCommand(slot, SendQueueCommand, nullptr, &image) && image.QueueCount > 0)
        ConsoleLine("Alarm set for " + ToUtf8(AlarmTimeText(image.QueueTimes[0], Country)));
    else
        ConsoleLine("No alarm set. Run Quirls/R to set.");
    return 1;
}

int StopResidentCopy() {
    std::optional<int> slot = LocateResidentAlarm();
    int pid = slot ? ResidentAlarmPid(*slot) : 0;
    // The first test keeps the 0 that stands for "no alarm" away from StopProcess.
    if (pid <= 0 || !StopProcess(pid)) {
        ConsoleErrorLine("QAlarm is not installed.");
        return 1;
    }
    // Said once it has gone, so a start right after this one installs a new copy.
    for (int waited = 0; ProcessExists(pid) && waited < 5000; waited += 20) Delay(20);
    ConsoleLine("QAlarm stopped.");
    return 0;
}

}  // namespace

int RunQAlarm(const std::vector<std::string>& arguments) {
    if (std::optional<int> end = StandardOptions("qalarm", Usage, arguments)) return *end;
    Options options;
    std::string error;
    if (!ParseOptions(arguments, options, error)) return UsageError("qalarm", error);
    // Both the second start's report and the service's notify text format times with Country, so
    // it is loaded before either path.
    LoadCountryInfo();
    std::string directory = AlarmSlotDirectory(true);
    if (directory.empty()) {
        ConsoleErrorLine("qalarm: cannot use a directory for the alarm's socket ($XDG_RUNTIME_DIR/quirls or "
                  "/tmp/quirls-<uid>, which must be yours)");
        return 1;
    }
    // Stopping installs nothing, so it leaves before the slot lock is taken.
    if (options.stop) return StopResidentCopy();

    SlotDirectoryLock lock(directory);
    std::optional<int> free;
    for (int slot = FirstAlarmSlot; slot <= LastAlarmSlot; ++slot) {
        // With true, a socket file nobody listens on is removed and its slot counts as free; if
        // the removal fails, the slot counts as taken.
        SlotUse use = ProbeAlarmSlot(slot, true);
        if (use == SlotUse::Alarm) return ReportResidentCopy(slot);
        // Keeps the lowest free slot but goes on looking: with 60h free and an alarm in 61h, the
        // next round still finds that alarm and reports it.
        if (use == SlotUse::Free && !free) free = slot;
    }
    if (!free) {
        ConsoleErrorLine("qalarm: not installed: all seven alarm slots (qalarm-60 to qalarm-66 in " + directory +
                  ") are taken");
        return 1;
    }

    AlarmSocketServer server;
    // The service keeps a reference to the bell, so the bell is declared first and outlives it.
    TerminalBell bell;
    if (options.foreground) {
        if (!server.Listen(AlarmSlotPath(*free), error)) {
            ConsoleErrorLine("qalarm: not installed: " + error);
            return 1;
        }
        // From here another start meets the listening socket when it probes, so the lock has done
        // its work.
        lock.Release();
        bell.Open();
        ConsoleLine("QAlarm installed.");
        server.StopOnSignals();
        AlarmService service(bell, options.notify);
        server.Serve(service);
        return 0;
    }

    switch (ForkIntoBackground()) {
        case ForkRole::Failed:
            ConsoleErrorLine("qalarm: not installed: cannot start a background process");
            return 1;
        case ForkRole::Parent:
            // Blocks until the child reports. On failure the child's Listen message arrives here
            // in error, and the parent prints it.
            if (!WaitForBackgroundStart(error)) {
                ConsoleErrorLine("qalarm: not installed: " + error);
                return 1;
            }
            ConsoleLine("QAlarm installed.");
            return 0;
        case ForkRole::Child: break;
    }
    // The child itself must listen: ResidentAlarmPid takes the process id from the socket's
    // credentials, which on Linux name the process that called listen. Listening before the fork
    // would give --stop the parent's id.
    bool listening = server.Listen(AlarmSlotPath(*free), error);
    // Released whether or not Listen succeeded, so a failed start does not hold up the next one.
    lock.Release();
    if (!listening) {
        ReportStartToParent(false, error);
        return 1;
    }
    // Opened while the process still has the terminal it was started from, which
    // DetachFromTerminal gives up.
    bell.Open();
    server.StopOnSignals();
    DetachFromTerminal();
    // Reported last, so when the parent announces the installation, the socket, bell and signal
    // handling are already set up.
    ReportStartToParent(true, "");
    AlarmService service(bell, options.notify);
    server.Serve(service);
    return 0;
}

}  // namespace quirls
