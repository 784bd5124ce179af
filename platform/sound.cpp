// Sound: every tone is one BEL and a wait of its length, and is recorded for tests.
#include "platform/sound.h"

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/lineconsole.h"
#include "platform/terminalio.h"

namespace quirls {
namespace {
std::vector<Tone> requested;
}  // namespace

void Beep(int frequency, int durationMs) {
    requested.push_back(Tone{frequency, durationMs});
    if (LineConsoleActive()) {
        // A program of plain lines: the bell goes straight to its terminal.
        LineConsoleWrite("\a");
        Delay(durationMs);
        return;
    }
    TerminalWrite("\a");
    WaitMs(durationMs);
}

void DvSound(int frequency, int durationMs) { Beep(frequency, durationMs); }

const std::vector<Tone>& RequestedTones() { return requested; }
void ClearRequestedTones() { requested.clear(); }

}  // namespace quirls
