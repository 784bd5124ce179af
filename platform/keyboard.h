// Keyboard: keys as the BIOS gave them, decoded from what the terminal sends.
//
// A key is a KeyText: one character for an ordinary key, or two, code 0 and the scan code,
// for an extended key (F1 is 0, 3Bh). "MK" is the pseudo key for a mouse event with no key.
// Every key read sets LastScan and LastShift as the BIOS would: for an ordinary key its scan
// code (main "+" 0Dh, grey "+" 4Eh), for an extended key the character code (0 for the
// keypad and function keys, E0h for the separate cursor block); LastShift is the flag byte
// (bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 5 Num Lock, 7 Insert).
//
// Waiting never spins: ReadKey, GiveTimeSlice and WaitMs flush the screen and then block in
// poll on the terminal. Reading or testing the input also updates the mouse state
// (platform/mouse.h). Input is one stream: a mouse event queued before a key is applied
// before that key is seen; KeyWaiting answers false in the call that applied it, so a
// loop of "key waiting? else click pending?" sees events in the order they came. The waits
// (GiveTimeSlice, WaitMs) apply mouse events that no key follows, so a loop that only
// watches the mouse state (waiting for a release) sees it change.
//
// Headless mode (platform/headless.h): keys come only from the queue below. ReadKey on an
// empty queue throws HeadlessInputExhausted, so a test that reads more keys than it queued
// fails instead of hanging.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace quirls {

using KeyText = Text;

inline KeyText ExtendedKey(std::uint8_t scan) {
    KeyText k(1, '\0');
    k.push_back(static_cast<char>(scan));
    return k;
}
inline const KeyText MouseKey = "MK";
inline bool IsExtended(const KeyText& k) { return k.size() == 2 && k[0] == 0; }

// Scan codes of the extended keys.
inline constexpr std::uint8_t ScanF1 = 0x3B;        // F1..F10: 3Bh..44h
inline constexpr std::uint8_t ScanShiftF1 = 0x54;   // Shift-F1..F10: 54h..5Dh
inline constexpr std::uint8_t ScanCtrlF1 = 0x5E;    // Ctrl-F1..F10: 5Eh..67h
inline constexpr std::uint8_t ScanAltF1 = 0x68;     // Alt-F1..F10: 68h..71h
inline constexpr std::uint8_t ScanHome = 0x47, ScanUp = 0x48, ScanPgUp = 0x49;
inline constexpr std::uint8_t ScanLeft = 0x4B, ScanRight = 0x4D;
inline constexpr std::uint8_t ScanEnd = 0x4F, ScanDown = 0x50, ScanPgDn = 0x51;
inline constexpr std::uint8_t ScanIns = 0x52, ScanDel = 0x53;
inline constexpr std::uint8_t ScanCtrlLeft = 0x73, ScanCtrlRight = 0x74, ScanCtrlEnd = 0x75;
inline constexpr std::uint8_t ScanCtrlPgDn = 0x76, ScanCtrlHome = 0x77, ScanCtrlPgUp = 0x84;
inline constexpr std::uint8_t ScanShiftTab = 0x0F;
// Scan codes of ordinary keys that callers test.
inline constexpr std::uint8_t ScanGreyPlus = 0x4E, ScanGreyMinus = 0x4A;
inline constexpr std::uint8_t ScanMainPlus = 0x0D, ScanMainMinus = 0x0C;

// LastShift bits.
inline constexpr std::uint8_t ShiftRight = 0x01, ShiftLeft = 0x02, ShiftCtrl = 0x04;
inline constexpr std::uint8_t ShiftAlt = 0x08, ShiftNumLock = 0x20, ShiftInsert = 0x80;

// Alt+letter: the scan code of the letter key (Alt-A is 0, 1Eh); 0 for a non-letter.
std::uint8_t AltLetterScan(char letter);
// The scan code of an ordinary character's key on a US keyboard (the BIOS's LastScan).
std::uint8_t ScanOfChar(unsigned char ch);

extern std::uint8_t LastScan;
extern std::uint8_t LastShift;
// The bracketed paste the last key came in (each paste has its own number); 0 for a key
// that was typed. A refusal that would repeat for every key of a paste is given once.
extern std::uint32_t LastPaste;
// The last key was a character that CP437 cannot show (it came as "?"): its UTF-8, which a
// file-name field keeps; empty for every other key.
extern std::string LastUtf8;

// A character that came as text rather than from a control key: scan code 0 (what the BIOS
// gives for a character entered by its code) on one of the glyphs of 01h-1Fh and 7Fh. Text
// editors type its glyph; a raw control byte (Ctrl-G, Enter) stays the key it is.
inline bool IsGlyphKey(const KeyText& key, std::uint8_t scan) {
    return key.size() == 1 && scan == 0 && key[0] != 0 && (key[0] < 0x20 || key[0] == 0x7F);
}
extern bool InsertMode;              // shared by every editor and text field; on at start

bool KeyWaiting();
KeyText ReadKey();
bool NumLockOn();
// The decoder's Num Lock, for the keypad codes a terminal sends alike with the lock on and
// off (the console's, kitty's keypad cursor keys): on, they type digits; off, they are
// cursor keys. On at start on the console, off elsewhere (the X server applies Num Lock).
void SetNumLock(bool on);

// Blocks in poll on the terminal until input comes or the next thing due: the wall clock's
// next second (every idle procedure keeps the clock), or an earlier time asked for with
// WakeBy. So an idle program wakes about once a second.
void GiveTimeSlice();
// The next GiveTimeSlice returns at the monotonic time `monotonicMs` (MonotonicMs) at the
// latest: a timed box's end, a retry. The earliest time asked for holds until it has passed.
void WakeBy(std::int64_t monotonicMs);
// How long GiveTimeSlice would wait now, in milliseconds, at most 1000.
int IdleWaitMs();
// Waits `ms` milliseconds without spinning; input that arrives meanwhile is kept.
void WaitMs(int ms);

// --- Headless input queue ----------------------------------------------------------------
struct HeadlessInputExhausted : std::runtime_error {
    HeadlessInputExhausted() : std::runtime_error("ReadKey: no key queued") {}
};
// A key with explicit LastScan/LastShift.
void QueueKey(const KeyText& key, std::uint8_t scan, std::uint8_t shift = 0);
// A key with the scan code a real keyboard gives: ScanOfChar for an ordinary key, 0 for an
// extended one; shift 0 (Alt-Space needs the explicit form with ShiftAlt).
void QueueKey(const KeyText& key);
// Each character of `typed` as an ordinary key.
void QueueKeys(const Text& typed);
// Raw terminal bytes, decoded exactly as terminal input (keys and SGR mouse reports).
void QueueInput(std::string_view terminalBytes);
void ClearInputQueue();

}  // namespace quirls
