// The Set Up menu's dialogs: program options, dialer, security, country and printer.
//
// Each edits the fields of the settings record in place; Esc or Cancel puts every field
// back as it was. What OK changed takes effect at once where it can (video writes, the
// country's formats) and is committed to the data file.
#pragma once

#include "platform/text.h"

namespace quirls {

void SetupQuirlsDialog();     // program options
void SetupDialerDialog();
void SetupSecurityDialog();
void SetupCountryDialog();
void PrinterSetupDialog();

// The printer strings hold raw bytes; the dialog edits them readably. Every character
// below 32 and every "#" becomes "#", its decimal code and "$" (Esc is #27$, "#" is #35$).
Text PrinterCodesReadable(const Text& raw);
// Back again: a "#" followed by decimal digits and "$" becomes the character with that
// code (its low 8 bits); any other text stays as typed. Each character is read once, so a
// "#" that a code produced never starts another code.
Text PrinterCodesFromReadable(const Text& readable);

}  // namespace quirls
