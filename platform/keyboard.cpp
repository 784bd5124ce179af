// Keyboard: the input queue behind KeyWaiting and ReadKey, and the waits.
//
// Terminal bytes are decoded as soon as they are read; keys and mouse reports then wait in
// one queue in the order they came. Mouse reports at the head of the queue are applied to
// the mouse state whenever the input is read or tested, so no click is taken before a key
// typed ahead of it.
#include "platform/keyboard.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminalio.h"

namespace quirls {

std::uint8_t LastScan = 0;
std::uint8_t LastShift = 0;
std::uint32_t LastPaste = 0;
std::string LastUtf8;
bool InsertMode = true;

namespace {

KeyDecoder decoder;
std::deque<InputEvent> queue;
// A paste whose end mark has not come after this long without input is taken as ended, so a
// terminal that lost the mark does not leave every later key typed as text.
constexpr auto PasteQuietLimit = std::chrono::seconds(2);
std::chrono::steady_clock::time_point lastInput;

void Decoded(std::vector<InputEvent>& events) {
    for (auto& e : events) queue.push_back(std::move(e));
    events.clear();
}

// Reads what the terminal has (waiting up to `timeoutMs`), completing a sequence split
// across reads within the lone-Esc timeout.
void PumpInput(int timeoutMs) {
    if (!TerminalActive()) return;
    std::string bytes;
    std::vector<InputEvent> events;
    if (TerminalWaitInput(timeoutMs, bytes)) {
        lastInput = std::chrono::steady_clock::now();
        decoder.SetEraseChar(TerminalEraseChar());
        decoder.Feed(bytes, events);
        while (decoder.Pending()) {
            bytes.clear();
            if (TerminalWaitInput(LoneEscTimeoutMs, bytes)) decoder.Feed(bytes, events);
            else decoder.Timeout(events);
        }
        Decoded(events);
    } else if (decoder.InPaste() && std::chrono::steady_clock::now() - lastInput > PasteQuietLimit) {
        decoder.EndPaste();
    }
    if (TakeResize()) {
        int cols = 0, rows = 0;
        if (ReadTerminalSize(cols, rows)) {
            bool tooSmall = cols < MinScreenCols || rows < MinScreenRows;
            SetTerminalSize(cols, rows, tooSmall ? TooSmallMessage(cols, rows, true) : std::vector<std::string>{});
        }
        RepaintAll();
        FlushScreenNow();
    }
}

// Applies the mouse reports at the head of the queue; returns how many.
int ApplyHeadMouse() {
    int n = 0;
    while (!queue.empty() && queue.front().kind == InputEvent::Mouse) {
        ApplyMouseReport(queue.front().mouse);
        queue.pop_front();
        ++n;
    }
    return n;
}

// The waits keep the mouse state current, as the driver's handler did at interrupt time:
// mouse reports with no key behind them are applied (a loop that waits for a release sees
// it). Reports ahead of a key stay for KeyWaiting, which keeps the order the two came in.
bool ApplyMouseWithNoKeyBehind() {
    for (const auto& e : queue)
        if (e.kind != InputEvent::Mouse) return false;
    return ApplyHeadMouse() > 0;
}

std::uint8_t LockBits() {
    return static_cast<std::uint8_t>((decoder.NumLock() ? ShiftNumLock : 0) | (InsertMode ? ShiftInsert : 0));
}

}  // namespace

bool KeyWaiting() {
    // Long work asks the terminal once a frame; keys already read stay in the queue.
    static std::int64_t lastAsked = 0;
    if (!InLongWork() || FrameDue(lastAsked)) PumpInput(0);
    // A window too small to show the screen: what is typed waits until it is big enough.
    if (TerminalTooSmall()) return false;
    if (ApplyHeadMouse() > 0) return false;
    return !queue.empty();
}

KeyText ReadKey() {
    FlushScreenNow();
    for (;;) {
        PumpInput(0);
        if (!TerminalTooSmall()) ApplyHeadMouse();
        if (!queue.empty() && !TerminalTooSmall()) {
            DecodedKey k = queue.front().key;
            queue.pop_front();
            LastScan = k.scan;
            LastShift = static_cast<std::uint8_t>(k.shift | LockBits());
            LastPaste = k.paste;
            LastUtf8 = std::move(k.utf8);
            return k.key;
        }
        if (!TerminalActive()) throw HeadlessInputExhausted();
        FlushScreenNow();
        PumpInput(-1);
    }
}

bool NumLockOn() { return decoder.NumLock(); }
void SetNumLock(bool on) { decoder.SetNumLock(on); }

namespace {
std::int64_t wakeBy = -1;   // -1: nothing asked for
// The wait ends this long after the wall clock's second has turned, so the clock that the
// idle procedure reads shows the new second.
constexpr int PastTheSecondMs = 2;
}  // namespace

void WakeBy(std::int64_t monotonicMs) {
    if (wakeBy < 0 || monotonicMs < wakeBy) wakeBy = monotonicMs;
}

int IdleWaitMs() {
    using namespace std::chrono;
    const auto intoSecond = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
    std::int64_t wait = 1000 - intoSecond + PastTheSecondMs;
    if (wakeBy >= 0) {
        const std::int64_t now = MonotonicMs();
        if (wakeBy <= now) wakeBy = -1;
        else wait = std::min(wait, wakeBy - now);
    }
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1000));
}

void GiveTimeSlice() {
    FlushScreenNow();
    if (!TerminalTooSmall() && (ApplyMouseWithNoKeyBehind() || !queue.empty())) return;
    PumpInput(IdleWaitMs());
    if (wakeBy >= 0 && wakeBy <= MonotonicMs()) wakeBy = -1;
    if (!TerminalTooSmall()) ApplyMouseWithNoKeyBehind();
}

void WaitMs(int ms) {
    FlushScreenNow();
    if (!TerminalTooSmall()) ApplyMouseWithNoKeyBehind();
    if (!TerminalActive() || ms <= 0) return;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return;
        PumpInput(static_cast<int>(left));
        if (!TerminalTooSmall()) ApplyMouseWithNoKeyBehind();
    }
}

void QueueInputEvent(const InputEvent& event) { queue.push_back(event); }

void QueueKey(const KeyText& key, std::uint8_t scan, std::uint8_t shift) {
    InputEvent e;
    e.key = DecodedKey{key, scan, shift};
    queue.push_back(e);
}

void QueueKey(const KeyText& key) {
    std::uint8_t scan = key.size() == 1 ? ScanOfChar(key[0]) : 0;
    QueueKey(key, scan, 0);
}

void QueueKeys(const Text& typed) {
    for (std::size_t i = 0; i < typed.size(); ++i) QueueKey(Text(1, static_cast<char>(typed[i])));
}

void QueueInput(std::string_view terminalBytes) {
    std::vector<InputEvent> events;
    decoder.Feed(terminalBytes, events);
    decoder.Timeout(events);   // queued input is complete: a lone ESC is Esc
    Decoded(events);
}

void ClearInputQueue() { queue.clear(); }

void SetKeyboardSetup(KeyboardSetup setup) { decoder.SetKeyboard(setup); }

void ResetKeyboard() {
    queue.clear();
    decoder = KeyDecoder();
    LastScan = LastShift = 0;
    LastPaste = 0;
    LastUtf8.clear();
    InsertMode = true;
}

}  // namespace quirls
