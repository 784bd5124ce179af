// Terminal I/O: the seams between the screen, keyboard, mouse and the terminal itself.
//
// Internal to platform/: the renderer writes through TerminalWrite, the keyboard waits
// through TerminalWaitInput, and the input queue is shared by keys and mouse reports. Tests
// and the render benchmark capture the output with SetOutputSink.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keydecoder.h"

namespace quirls {

// Output goes to the terminal when it is active, and to the sink when one is set.
void TerminalWrite(std::string_view bytes);
bool TerminalOutputWanted();
void SetOutputSink(std::function<void(std::string_view)> sink);

// Waits up to `timeoutMs` (negative: no limit) for terminal input and appends what came to
// `bytes`. Returns true when bytes came. A resize is remembered for TakeResize.
bool TerminalWaitInput(int timeoutMs, std::string& bytes);
bool TakeResize();
// Every byte read from the terminal is also handed to the tap when one is set (the key
// recorder of tests/keytest writes what a terminal sends).
void SetInputTap(std::function<void(std::string_view)> tap);
unsigned char TerminalEraseChar();

// A terminal without colours: attributes are drawn as reverse (a background) and bold (a
// bright foreground) instead of colours.
void SetMonoRendering(bool mono);
// By the TERM name: none, dumb and the DEC VT100/VT220 families have no colours.
bool TerminalWithoutColours(const char* term);

// Around a child program on a pseudo-terminal of its own. The terminal leaves the alternate
// screen and every key and mouse mode of the program, but its line stays raw: the child's
// pseudo-terminal has the user's own modes (CopyUserTerminalModes) and does the line
// discipline, and what the user types is passed to it byte for byte. Taking the terminal
// back puts right whatever the child left, enters the program's modes again and makes the
// next Flush repaint every cell. The cursor goes back to where the child left it on the
// normal screen (0-based; a row of -1: not known), so what follows at the program's end
// (the goodbye line, the user's prompt) comes after the child's output and not over it.
void HandTerminalToChild();
void TakeTerminalFromChild(int cursorRow = -1, int cursorCol = 0);
bool CopyUserTerminalModes(int fd);
// Readable after a SIGWINCH (TakeResize still reports the resize) and after SIGHUP or
// SIGTERM; -1 without a terminal.
int TerminalWakeFd();
// SIGHUP or SIGTERM came and waits for the next wait for input to end the program.
bool EndSignalPending();

// Flush without the long-work frame limit: the waits for input call it.
void FlushScreenNow();
// During long work: true when a frame has passed since the last time `last` was set, which it
// then is (the screen's sends and the keyboard's input tests each keep their own).
bool FrameDue(std::int64_t& last);

// The cell buffer is remade (blank, 07h) at this size, cursor at 1,1.
void InitScreenBuffer(int cols, int rows);
// The terminal's own size, after a resize; `message` not empty: it is too small for the
// layout, and the message is all it shows.
void SetTerminalSize(int cols, int rows, std::vector<std::string> message);
bool TerminalTooSmall();
// Reads the terminal's size now: false when it cannot be had.
bool ReadTerminalSize(int& cols, int& rows);

// The terminal the keys come from (set as the terminal starts; headless input is xterm's).
void SetKeyboardSetup(KeyboardSetup setup);
// Inside tmux: the TERM of the terminal tmux's client runs in, empty when tmux does not say.
std::string TmuxClientTermName();

// Input queue shared by keys and mouse reports.
void QueueInputEvent(const InputEvent& event);
void ResetKeyboard();
// Turns one SGR report into a mouse driver event.
void ApplyMouseReport(const MouseReport& report);

}  // namespace quirls
