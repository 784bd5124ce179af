// DESQview services, provided by tmux: the multitasker the program may run under.
//
// DetectDesqview answers present when the program runs inside tmux ($TMUX is set and
// `tmux display -p '#{version}'` answers); the version is tmux's, major in the high byte and
// minor in the low byte (3.3a is 0303h). RaiseDvWindow selects the program's own tmux window
// and pane. GiveTimeSlice and WaitMs (platform/keyboard.h) and DvSound (platform/sound.h)
// need nothing of tmux.
#pragma once

#include <cstdint>

namespace quirls {

// Sets DesqviewPresent (platform/screen.h) and returns the version, 0 when absent.
std::uint16_t DetectDesqview();
void RaiseDvWindow();

}  // namespace quirls
