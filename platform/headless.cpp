// Headless mode: the terminal layer reset for a unit test, with no terminal attached.
#include "platform/headless.h"

#include "platform/terminal.h"
#include "platform/terminalio.h"

namespace quirls {

void StartHeadless(int cols, int rows) {
    StopTerminal();
    SetOutputSink(nullptr);
    SetMonoRendering(false);
    SavedCursor = 0x0607;
    InitScreenBuffer(cols, rows);
    IsColor = 1;
    DirectVideo = false;
    DesqviewPresent = false;
    ResetKeyboard();
    MouseInit();
    ClearRequestedTones();
    SetHeapBudget(DefaultHeapBudget);
    ResetHeapCharges();
}

bool IsHeadless() { return !TerminalActive(); }

}  // namespace quirls
