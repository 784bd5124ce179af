// Terminal: raw mode, the alternate screen, the key and mouse modes, and their restore.
//
// Hides termios, ioctl, poll and the signal handlers. Invariant: while `active` is set the
// terminal is in raw mode on the alternate screen with every mode of `enterModes` on, and
// `LeaveModes` plus the saved termios undo all of it; the restore runs once, from
// StopTerminal, at exit, or from a signal handler (which uses only write, tcsetattr and
// raise, all safe there). SIGHUP and SIGTERM are only noted by their handler; the next wait
// for input runs the end procedure and then ends the program.
#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/terminalio.h"

namespace quirls {
namespace {

// Alternate screen, application cursor keys and keypad with xterm's keypad-NumLock mode
// 1035 off, xterm's Meta and Alt sending ESC (1036, 1039: otherwise Alt-x comes as an
// eight-bit character), modifyOtherKeys 1, the kitty protocol's flags 1+4+8+16 (keys
// disambiguated, the shifted key reported, every key as a code, with the text it typed:
// only then are the keypad's + and - their own keys), SGR mouse reports with button-event
// tracking, bracketed paste (2004: a paste is typed as text, never as commands), then a
// clear screen. xterm's own settings of 1035, 1036 and 1039 are saved first (XTSAVE) and put
// back at the end (XTRESTORE); terminals that do not know a mode ignore it.
#define QUIRLS_KEY_MODES \
    "\x1b[?1049h\x1b[?1h\x1b=\x1b[?1035;1036;1039s\x1b[?1035l\x1b[?1036h\x1b[?1039h\x1b[>4;1m\x1b[>29u"
#define QUIRLS_MOUSE_MODES "\x1b[?1000h\x1b[?1002h\x1b[?1006h"
#define QUIRLS_LAST_MODES "\x1b[?2004h\x1b[0m\x1b[2J"
constexpr char EnterModesWithMouse[] = QUIRLS_KEY_MODES QUIRLS_MOUSE_MODES QUIRLS_LAST_MODES;
// GNU screen holds a lone Esc until the next key comes while its window asks for mouse
// reports (no setting of screen's changes that), so under screen the mouse stays off.
constexpr char EnterModesWithoutMouse[] = QUIRLS_KEY_MODES QUIRLS_LAST_MODES;
#undef QUIRLS_KEY_MODES
#undef QUIRLS_MOUSE_MODES
#undef QUIRLS_LAST_MODES
const char* enterModes = EnterModesWithMouse;
constexpr char LeaveModes[] =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[<u\x1b[>4m\x1b[?1035;1036;1039r\x1b>\x1b[?1l"
    "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1049l";

volatile sig_atomic_t active = 0;
bool atexitRegistered = false;
struct termios savedTermios;
unsigned char eraseChar = 0x7F;
int wakePipe[2] = {-1, -1};
volatile sig_atomic_t resized = 0;
std::uint64_t bytesSent = 0;
std::function<void(std::string_view)> outputSink;
std::function<void(std::string_view)> inputTap;

constexpr int FatalSignals[] = {SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previousActions[sizeof(FatalSignals) / sizeof(FatalSignals[0])];
// The signals that end the program after the end procedure has run.
constexpr int EndSignals[] = {SIGHUP, SIGTERM};
struct sigaction previousEndActions[sizeof(EndSignals) / sizeof(EndSignals[0])];
volatile sig_atomic_t endSignal = 0;   // the end signal received, 0 for none
EndProcedure endProcedure = nullptr;
bool ending = false;

void WriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Signal-safe: the restore itself.
void RestoreTerminal() {
    if (!active) return;
    active = 0;
    WriteAll(LeaveModes, sizeof(LeaveModes) - 1);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
}

void OnFatalSignal(int sig) {
    RestoreTerminal();
    // Back to what was there before (the default, or the sanitizer's report) and again.
    for (std::size_t i = 0; i < sizeof(FatalSignals) / sizeof(FatalSignals[0]); ++i)
        if (FatalSignals[i] == sig) ::sigaction(sig, &previousActions[i], nullptr);
    ::raise(sig);
}

void Wake() {
    if (wakePipe[1] >= 0) {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakePipe[1], &c, 1);
    }
}

void OnResize(int) {
    resized = 1;
    Wake();
}

// Only noted here; the wait that wakes up runs the end.
void OnEndSignal(int sig) {
    if (!endSignal) endSignal = sig;
    Wake();
}

// The end without the user, from a wait for input: the end procedure once, the terminal
// given back, then the signal's own end (or exit code 0 when the input ended).
[[noreturn]] void EndWithoutUser(EndCause cause, int sig) {
    if (!ending) {
        ending = true;
        if (endProcedure) endProcedure(cause);
    }
    // A wait inside the end procedure that finds the end again ends here, without it.
    RestoreTerminal();
    if (sig != 0) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    // The end procedure has closed what needed closing. No exit handlers run now: with no
    // terminal left, a sanitizer's exit-time leak scan (which stops the process under ptrace)
    // never finishes and the process would spin on as an orphan.
    ::_exit(0);
}

bool EnterRaw();

// Stopped from outside (kill -TSTP; Ctrl-Z is a key in raw mode): the user's terminal is
// given back while stopped, and taken again, repainted, on continuing.
void OnStop(int) {
    if (!active) {
        ::signal(SIGTSTP, SIG_DFL);
        ::raise(SIGTSTP);
        return;
    }
    WriteAll(LeaveModes, sizeof(LeaveModes) - 1);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
    ::raise(SIGSTOP);
    EnterRaw();
    WriteAll(enterModes, std::strlen(enterModes));
    OnResize(0);   // repaint everything at the next wait
}

void AtExit() { RestoreTerminal(); }

void InstallHandlers() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    // A signal the program was started with ignored (a script's "quirls &", nohup) stays
    // ignored: a handler over it would give the terminal back and let the program run on
    // without one.
    for (std::size_t i = 0; i < sizeof(FatalSignals) / sizeof(FatalSignals[0]); ++i) {
        ::sigaction(FatalSignals[i], nullptr, &previousActions[i]);
        if (previousActions[i].sa_handler != SIG_IGN) ::sigaction(FatalSignals[i], &sa, nullptr);
    }
    struct sigaction ea;
    std::memset(&ea, 0, sizeof ea);
    ea.sa_handler = OnEndSignal;
    sigemptyset(&ea.sa_mask);
    for (std::size_t i = 0; i < sizeof(EndSignals) / sizeof(EndSignals[0]); ++i) {
        ::sigaction(EndSignals[i], nullptr, &previousEndActions[i]);
        if (previousEndActions[i].sa_handler != SIG_IGN) ::sigaction(EndSignals[i], &ea, nullptr);
    }
    struct sigaction wa;
    std::memset(&wa, 0, sizeof wa);
    wa.sa_handler = OnResize;
    sigemptyset(&wa.sa_mask);
    wa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &wa, nullptr);
    wa.sa_handler = OnStop;
    ::sigaction(SIGTSTP, &wa, nullptr);
}

void RemoveHandlers() {
    for (std::size_t i = 0; i < sizeof(FatalSignals) / sizeof(FatalSignals[0]); ++i)
        ::sigaction(FatalSignals[i], &previousActions[i], nullptr);
    for (std::size_t i = 0; i < sizeof(EndSignals) / sizeof(EndSignals[0]); ++i)
        ::sigaction(EndSignals[i], &previousEndActions[i], nullptr);
    signal(SIGWINCH, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
}

bool EnterRaw() {
    struct termios raw = savedTermios;
    // No echo, no line editing, no signals from Ctrl-C/Ctrl-Z/Ctrl-\, no flow control (Ctrl-S
    // and Ctrl-Q are keys) and no CR translation.
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) == 0;
}

}  // namespace

std::vector<std::string> TooSmallMessage(int cols, int rows, bool running) {
    std::string size = "This one has " + std::to_string(cols) + " x " + std::to_string(rows);
    if (running) return {"Quirls needs a terminal of at least 80 columns and 24 rows.", size + ": make the window larger to go on."};
    return {"Quirls needs a terminal of at least 80 columns and 24 rows.",
            size + ": make the window larger and start Quirls again",
            "(xterm -geometry 80x25 opens an xterm of the size Quirls was made for)."};
}

bool TerminalWithoutColours(const char* term) {
    if (!term || !*term) return true;
    std::string_view t(term);
    return t == "dumb" || t == "vt52" || t.starts_with("vt100") || t.starts_with("vt102") || t.starts_with("vt220");
}

TerminalStart StartTerminal() {
    if (active) return TerminalStart::Started;
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return TerminalStart::NotATerminal;
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col < MinScreenCols || ws.ws_row < MinScreenRows) {
        for (const std::string& line : TooSmallMessage(ws.ws_col, ws.ws_row, false)) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return TerminalStart::TooSmall;
    }
    if (::tcgetattr(STDIN_FILENO, &savedTermios) != 0) return TerminalStart::NotATerminal;
    eraseChar = savedTermios.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F;
    if (wakePipe[0] < 0 && ::pipe(wakePipe) == 0) {
        for (int fd : wakePipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        for (int fd : wakePipe) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    InitScreenBuffer(std::min<int>(ws.ws_col, 255), std::min<int>(ws.ws_row, 255));
    // A terminal without colours counts as a monochrome screen.
    bool mono = TerminalWithoutColours(std::getenv("TERM"));
    IsColor = mono ? 0 : 1;
    SetMonoRendering(mono);
    std::fflush(stdout);
    InstallHandlers();
    if (!EnterRaw()) {
        RemoveHandlers();
        return TerminalStart::NotATerminal;
    }
    active = 1;
    if (!atexitRegistered) {
        std::atexit(AtExit);
        atexitRegistered = true;
    }
    const char* screenSession = std::getenv("STY");
    const char* tmuxSession = std::getenv("TMUX");
    bool underScreen = screenSession && *screenSession && !(tmuxSession && *tmuxSession);
    enterModes = underScreen ? EnterModesWithoutMouse : EnterModesWithMouse;
    TerminalWrite(enterModes);
    MouseInit();
    ResetKeyboard();
    const char* term = std::getenv("TERM");
    std::string_view termName = term ? term : "";
    bool inTmux = tmuxSession && *tmuxSession && (termName.starts_with("tmux") || termName.starts_with("screen"));
    SetKeyboardSetup(KeyboardSetupFor(termName, inTmux ? TmuxClientTermName() : std::string()));
    RepaintAll();
    return TerminalStart::Started;
}

void StopTerminal() {
    if (!active) return;
    RestoreTerminal();
    RemoveHandlers();
}

bool TerminalActive() { return active != 0; }

void SuspendTerminal() {
    if (!active) return;
    WriteAll(LeaveModes, sizeof(LeaveModes) - 1);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTermios);
}

void ResumeTerminal() {
    if (!active) return;
    EnterRaw();
    TerminalWrite(enterModes);
    RepaintAll();
    FlushScreenNow();
}

void HandTerminalToChild() {
    if (!active) return;
    TerminalWrite(LeaveModes);
}

void TakeTerminalFromChild(int cursorRow, int cursorCol) {
    if (!active) return;
    // What a child may have left on (or that a killed one never took back): its alternate
    // screen, mouse, focus and paste reports, a scroll region, origin or insert mode, another
    // character set, colours, a hidden or reshaped cursor. DECSTR resets most of it where
    // the terminal knows it; each is also reset on its own for those that do not.
    TerminalWrite("\x1b[?1049l\x1b[!p\x1b(B\x0f\x1b[0m\x1b[4l\x1b[?6l\x1b[r\x1b[?7h\x1b[?25h\x1b[0 q"
                  "\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
                  "\x1b[?1004l\x1b[?2004l");
    // Resetting the scroll region and origin mode put the cursor home; the alternate screen
    // entered next keeps its position for the end.
    if (cursorRow >= 0)
        TerminalWrite("\x1b[" + std::to_string(cursorRow + 1) + ";" + std::to_string(std::max(cursorCol, 0) + 1) + "H");
    EnterRaw();
    TerminalWrite(enterModes);
    RepaintAll();
}

bool CopyUserTerminalModes(int fd) { return active && ::tcsetattr(fd, TCSANOW, &savedTermios) == 0; }
int TerminalWakeFd() { return wakePipe[0]; }
bool EndSignalPending() { return endSignal != 0; }

void TerminalWrite(std::string_view bytes) {
    bytesSent += bytes.size();
    if (outputSink) outputSink(bytes);
    if (active) WriteAll(bytes.data(), bytes.size());
}

bool TerminalOutputWanted() { return active || outputSink; }
void SetOutputSink(std::function<void(std::string_view)> sink) { outputSink = std::move(sink); }
void SetInputTap(std::function<void(std::string_view)> tap) { inputTap = std::move(tap); }
std::uint64_t TerminalBytesSent() { return bytesSent; }
unsigned char TerminalEraseChar() { return eraseChar; }

bool ReadTerminalSize(int& cols, int& rows) {
    struct winsize ws;
    std::memset(&ws, 0, sizeof ws);
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

bool TakeResize() {
    if (!resized) return false;
    resized = 0;
    return true;
}

void SetEndProcedure(EndProcedure procedure) { endProcedure = procedure; }

bool TerminalWaitInput(int timeoutMs, std::string& bytes) {
    if (!active) return false;
    // The end procedure is running: a look for typed-ahead keys finds none; a real wait
    // would wait for a user who is gone, so the program ends there.
    if (ending) {
        if (timeoutMs == 0) return false;
        EndWithoutUser(EndCause::TerminalGone, endSignal);
    }
    if (endSignal) EndWithoutUser(endSignal == SIGHUP ? EndCause::TerminalGone : EndCause::Terminated, endSignal);
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    int n = ::poll(fds, wakePipe[0] >= 0 ? 2 : 1, timeoutMs);
    if (endSignal) EndWithoutUser(endSignal == SIGHUP ? EndCause::TerminalGone : EndCause::Terminated, endSignal);
    if (n <= 0) return false;
    if (wakePipe[0] >= 0 && (fds[1].revents & POLLIN)) {
        char drain[64];
        while (::read(wakePipe[0], drain, sizeof drain) > 0) {
        }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        ssize_t got = ::read(STDIN_FILENO, buf, sizeof buf);
        if (got > 0) {
            if (inputTap) inputTap(std::string_view(buf, static_cast<std::size_t>(got)));
            bytes.append(buf, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal is gone (hang-up): nothing more can be read or shown. The hang-up
            // signal, when one comes with it, ends the program once the procedure is done.
            EndWithoutUser(EndCause::TerminalGone, endSignal);
        }
    }
    return false;
}

}  // namespace quirls
