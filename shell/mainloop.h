// The main loop: one key or mouse event per turn, offered in a fixed order to the group
// keys, the editor, the menu bar, the key line and the F1 popup; and the exit handler.
#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace quirls {

extern bool QuitRequested;
extern bool PointerHidden;
extern std::uint16_t EventsAtHide;

// Runs until the exit handler sets QuitRequested.
void RunMainLoop();
// One turn: idle procedure, then one key or mouse event, or a time-slice release.
void MainLoopTurn();
// Offers one key to every consumer in order; each sees it as the previous left it.
void DispatchKey(KeyText& key);
// A click on the key line (bottom row) runs the label under it, or beeps.
void KeyLineClick();
// The exit handler: the New record's text is saved, junked or kept, then "Exit Quirls".
void ExitHandler();

}  // namespace quirls
