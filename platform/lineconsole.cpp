// Line console over termios and poll on standard input.
//
// Invariant: while `active` is set and `haveSaved` too, standard input's terminal runs with
// echo and line editing off and `saved` holds the settings to give back; everything else
// (output processing, signals from Ctrl-C) is the user's own.
#include "platform/lineconsole.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/keydecoder.h"

namespace quirls {
namespace {

bool active = false;
bool haveSaved = false;
bool atexitRegistered = false;
bool inputEnded = false;   // standard input gave end of file: nothing more will come
struct termios saved;
KeyDecoder decoder;
std::deque<KeyText> keys;
volatile sig_atomic_t endRequested = 0;

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[sizeof EndingSignals / sizeof EndingSignals[0]];

void OnEndingSignal(int) { endRequested = 1; }

void Restore() {
    if (haveSaved) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    haveSaved = false;
}

void Queue(std::vector<InputEvent>& events) {
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Key) keys.push_back(e.key.key);
    events.clear();
}

// Reads what standard input has, waiting up to `timeoutMs` (negative: no limit) for the
// first byte, and completes an escape sequence within the lone-Esc timeout.
void Pump(int timeoutMs) {
    if (inputEnded) return;
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) return;   // time-out, or a signal (EINTR): the caller looks at the flag
    std::vector<InputEvent> events;
    for (;;) {
        char buffer[256];
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) return;
        if (n <= 0) {
            inputEnded = true;
            decoder.Timeout(events);
            break;
        }
        decoder.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), events);
        if (!decoder.Pending()) break;
        if (::poll(&p, 1, LoneEscTimeoutMs) <= 0) {
            decoder.Timeout(events);
            break;
        }
    }
    Queue(events);
}

}  // namespace

void StartLineConsole() {
    if (active) return;
    active = true;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no restart: a wait in poll returns at once
    for (std::size_t i = 0; i < sizeof EndingSignals / sizeof EndingSignals[0]; ++i)
        ::sigaction(EndingSignals[i], &sa, &previous[i]);
    if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        struct termios keysAlone = saved;
        keysAlone.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
        keysAlone.c_cc[VMIN] = 1;
        keysAlone.c_cc[VTIME] = 0;
        haveSaved = ::tcsetattr(STDIN_FILENO, TCSANOW, &keysAlone) == 0;
        decoder.SetEraseChar(saved.c_cc[VERASE] == 0x08 ? 0x08 : 0x7F);
    }
    if (!atexitRegistered) {
        std::atexit(Restore);
        atexitRegistered = true;
    }
}

void StopLineConsole() {
    if (!active) return;
    Restore();
    for (std::size_t i = 0; i < sizeof EndingSignals / sizeof EndingSignals[0]; ++i)
        ::sigaction(EndingSignals[i], &previous[i], nullptr);
    active = false;
}

bool LineConsoleActive() { return active; }

void LineConsoleWrite(std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;   // a terminal that has gone: nothing to tell
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void ClearLineConsole() {
    if (::isatty(STDOUT_FILENO)) LineConsoleWrite("\x1b[H\x1b[2J");
}

bool ConsoleKeyWaiting() {
    if (keys.empty()) Pump(0);
    return !keys.empty();
}

bool WaitForConsoleKey(int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (ConsoleKeyWaiting() || endRequested) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        if (inputEnded) {
            // Nothing can come any more: sleep out the rest (a signal cuts it short).
            ::usleep(static_cast<useconds_t>(left) * 1000);
            continue;
        }
        Pump(static_cast<int>(left));
    }
}

KeyText ReadConsoleKey() {
    while (keys.empty() && !inputEnded && !endRequested) Pump(-1);
    if (keys.empty()) return {};
    KeyText key = keys.front();
    keys.pop_front();
    return key;
}

bool EndRequested() { return endRequested != 0; }

}  // namespace quirls
