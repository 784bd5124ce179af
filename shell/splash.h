// The splash screen and the system password: the step of start-up between opening the data
// file and building the main screen.
#pragma once

namespace quirls {

// The splash (a key, a click or its time ends it: 145 ticks, one tick in a reminder run),
// then the password when one is set. False after a wrong password ("Incorrect password!"
// shown): the caller closes the data file and ends the program.
bool ShowSplashAndPassword();

// The splash alone: the full-screen backdrop, the box with the product line, its wait.
void ShowSplash();
// The password box when Settings.Password is not empty: one attempt. True when it matched
// (an old-form password is then replaced by the hashed form) or none is set.
bool AskSystemPassword();

}  // namespace quirls
