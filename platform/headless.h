// Headless mode: the screen, keyboard and mouse without a terminal, for unit tests.
//
//   StartHeadless();                      // 80 x 25, everything reset
//   QueueKeys("abc"); QueueKey(ExtendedKey(ScanF1)); QueueKey("\r");
//   QueueMouseClick(10, 5);               // press and release at column 10, row 5
//   RunTheDialog();                       // ReadKey/KeyWaiting return the queued input
//   EXPECT_EQ(ScreenRowUtf8(3), "...");   // the screen read back (platform/screen.h)
//
// StartHeadless clears the cell buffer to blanks in 07h, puts the cursor at 1,1 with the
// normal shape, empties the input queue, clears the mouse state and the recorded tones,
// turns InsertMode on and Num Lock off, IsColor 1, and restores the default heap budget.
// Nothing is ever written to standard output. GiveTimeSlice and WaitMs return at once.
#pragma once

#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace quirls {

void StartHeadless(int cols = 80, int rows = 25);
bool IsHeadless();

}  // namespace quirls
