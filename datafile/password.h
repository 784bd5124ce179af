// The system password as the settings record's 37-byte Password field holds it.
//
// Hashed form (written by this program): the length byte 36, the 4-byte marker
// PasswordMarker, a 16-byte salt and the 16-byte slow hash (platform/passwordhash.h) of the
// password's ASCII upper-cased text, so the comparison ignores the case of ASCII letters as
// it always did. Old form (older data files): every character combined by exclusive-or
// with ScrambleMask. An empty field means no password. The clear text is never stored.
#pragma once

#include "platform/text.h"

namespace quirls {

inline constexpr std::size_t HashedPasswordLength = 36;
// Starts with 00h, which the old form holds only for a typed character equal to the mask.
inline const Text PasswordMarker = Text::FromBytes(std::string_view("\x00\xFFQ1", 4));

bool IsHashedPassword(const Text& stored);
// The field content for a newly chosen password: empty for an empty text, else the hashed
// form with a fresh salt. False when the hash could not be computed (stored unchanged).
bool MakeStoredPassword(const Text& typed, Text& stored);
// Whether `typed` is the password `stored` holds, in either form; case of ASCII letters
// ignored. An empty stored field matches only an empty text. A hash that cannot be
// computed counts as a mismatch: the program refuses rather than lets anyone in.
bool PasswordMatches(const Text& stored, const Text& typed);

// Writes Settings.Password into the settings block now in the file, in place, and commits:
// a changed or upgraded password is on disk at once, and the block no longer holds the one
// it replaced. (Closing the file writes the whole record to a fresh block as usual.)
void StorePasswordInFile();

}  // namespace quirls
