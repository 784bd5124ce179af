// The phone dialer (Tools, Phone Dialer): dials a voice call through a Hayes modem on a
// serial port, with the phone number under the editor's cursor as the suggestion, and
// hangs up when the user confirms.
//
// The port and the two command strings are the settings of the dialer setup: the modem
// gets the init string and a carriage return, a second later the dial string, the number
// as entered, ";" (stay in command mode: a voice call) and a carriage return; on
// confirmation the init string and a carriage return again. Serial time-outs are not
// reported; a port that cannot be opened is named in the box.
#pragma once

#include "platform/text.h"

namespace quirls {

// Digits, blank, "(", ")", "," and "-".
bool IsPhoneNumberChar(unsigned char c);
// The number around the cursor (column `col`, from 1) of `line`: the run of phone-number
// characters that ends just left of the cursor, extended to the right as far as it goes,
// trimmed and cut to 16 characters. In plain text it is the rest of the line from the
// cursor.
Text SuggestedNumber(const Text& line, int col);

// The menu command, over the main editor's cursor line.
void PhoneDialerCommand();
// The same with the suggestion given.
void RunDialer(const Text& suggestion);

}  // namespace quirls
