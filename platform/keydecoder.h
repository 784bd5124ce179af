// Key decoder: terminal input bytes to BIOS-style keys and SGR mouse reports.
//
// Understands what xterm, VTE (GNOME Terminal, sakura), Konsole, kitty, rxvt-unicode, the
// Linux console, tmux and GNU screen send: plain bytes and UTF-8 (typed characters become
// CP437), ESC + key for Alt, CSI and SS3 sequences with xterm modifier parameters (1 + Shift
// 1, Alt 2, Ctrl 4), rxvt's forms (CSI n ^ Ctrl, CSI n $ Shift, CSI n @ both, ESC ESC for
// Alt), the application keypad, xterm's modifyOtherKeys (CSI 27;m;c~) and the kitty protocol
// (CSI c:shifted;m;text u, keypad keys distinct). A complete sequence that means no key the
// program knows is dropped, never typed.
//
// Where terminals give the same bytes different meanings, the KeyboardSetup decides: rxvt
// numbers Shift-F1 and Shift-F2 23 and 24 (xterm's F11 and F12) and the console Shift-F1 25
// (rxvt's Shift-F3), the console's
// keypad sends ESC O l/S/R/Q for + - * / (xterm's F4 is ESC O S), and the application
// keypad's ESC O p..y are digits in xterm (the X server applied Num Lock, and xterm sends
// them either way) but follow the decoder's Num Lock where the terminal sends them only
// with Num Lock off (rxvt, through tmux) or whatever the LED says (the console).
// A sequence split across reads is kept until it is complete; when no more bytes come
// within the lone-Esc timeout the caller calls Timeout and what is held is taken as typed
// (a lone ESC is Esc). Nothing here touches the terminal: it is a pure byte parser.
//
// Text against control bytes: a character that came as UTF-8 is text, with scan code 0 (as
// the BIOS gives for a character entered by its code), also where its CP437 byte is one of
// the glyphs at 01h-1Fh and 7Fh; a raw control byte is a Ctrl key with its letter's scan
// code. A no-break space types a blank.
// Bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~): every key of a paste carries the paste's
// number. Its line ends (CR LF, LF, CR) are Enter, a tab is Tab, other control bytes and
// escape sequences inside it are dropped, so a paste is typed as text and runs no command.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace quirls {

struct DecodedKey {
    KeyText key;
    std::uint8_t scan = 0;
    std::uint8_t shift = 0;
    std::uint32_t paste = 0;   // the bracketed paste the key came in, counting from 1; 0 typed
    // A character that code page 437 has no glyph for comes as "?"; this holds its UTF-8, so
    // a file name typed with it keeps the letter (empty for every other key).
    std::string utf8 = {};
    friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// One SGR mouse report: button 0 left, 1 middle, 2 right, 3 none (plain motion); wheel
// reports are not passed on.
struct MouseReport {
    int button = 0;
    bool motion = false;
    bool release = false;
    int col = 0, row = 0;   // 1-based cell
    friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct InputEvent {
    enum Kind { Key, Mouse } kind = Key;
    DecodedKey key;
    MouseReport mouse;
};

inline constexpr int LoneEscTimeoutMs = 30;

// The terminal the keys come from, where it changes what bytes mean.
enum class KeyboardKind {
    Xterm,          // xterm and those that follow it: VTE, Konsole, kitty
    Rxvt,           // rxvt-unicode
    LinuxConsole,   // the Linux virtual console (TERM=linux)
    Unknown,        // behind GNU screen, which does not say which terminal it runs in
};

struct KeyboardSetup {
    KeyboardKind kind = KeyboardKind::Xterm;   // the terminal itself, outside any multiplexer
    // tmux or GNU screen stands between: it turns the terminal's keys into its own (xterm)
    // forms, making rxvt's Shift-F1 and Shift-F2 F11 and F12 and its Shift-F3 to Shift-F10
    // Shift-F1 to Shift-F8.
    bool multiplexer = false;
    friend bool operator==(const KeyboardSetup&, const KeyboardSetup&) = default;
};

// The setup for the TERM the program sees and, inside tmux, the TERM of tmux's client (the
// terminal outside; empty when unknown).
KeyboardSetup KeyboardSetupFor(std::string_view term, std::string_view outerTerm);

class KeyDecoder {
public:
    // The terminal's erase character (termios VERASE): it is Backspace (character 8); the
    // other of 08h and 7Fh is Ctrl-Backspace (character 127).
    void SetEraseChar(unsigned char erase) { erase_ = erase; }
    // Also sets the decoder's Num Lock as the terminal starts: on for the console, whose
    // keypad sends the same bytes whatever its LED says (a PC boots with Num Lock on); off
    // elsewhere, where the X server has already applied it.
    void SetKeyboard(KeyboardSetup setup);
    // Num Lock for the keypad codes the terminal sends alike with the lock on and off:
    // on, they type digits; off, they are cursor keys. The calculator switches it on.
    void SetNumLock(bool on) { numLock_ = on; }
    bool NumLock() const { return numLock_; }

    // Decodes every complete key and report in `bytes` (after what was held) into `out`.
    void Feed(std::string_view bytes, std::vector<InputEvent>& out);
    // True while an incomplete sequence is held that the lone-Esc timeout decides. Inside a
    // paste there is no lone Esc: a part of the end mark or of a character waits for the rest.
    bool Pending() const { return !held_.empty() && paste_ == 0; }
    // The lone-Esc timeout passed: what is held is taken as typed.
    void Timeout(std::vector<InputEvent>& out);
    // True between the start and the end mark of a bracketed paste.
    bool InPaste() const { return paste_ != 0; }
    // Ends a paste whose end mark never came (the caller decides after a quiet while), so
    // the keys that follow are keys again.
    void EndPaste();

private:
    // Decodes one item at the start of `in`; returns the bytes it used, 0 when `in` is an
    // incomplete prefix (and `final` is false).
    std::size_t DecodeOne(std::string_view in, bool final, std::vector<InputEvent>& out);
    std::size_t DecodeCsi(std::string_view in, bool alt, std::vector<InputEvent>& out);
    std::size_t DecodeSs3(std::string_view in, bool alt, std::vector<InputEvent>& out);
    std::size_t DecodePasted(std::string_view in, std::vector<InputEvent>& out);
    void Push(std::vector<InputEvent>& out, DecodedKey key) const;
    void EmitChar(unsigned char byte, bool alt, std::vector<InputEvent>& out);
    void EmitCodepoint(std::uint32_t code, int mods, std::vector<InputEvent>& out);
    // How a keypad key came: a code only its digit sends (kitty's KP_1), only its cursor
    // key sends (kitty's KP_END), or one the terminal sends for both (ESC O q).
    enum class KeypadCode { Digit, Cursor, Shared };
    void EmitKeypad(char which, int mods, KeypadCode code, std::vector<InputEvent>& out);
    // kitty's CSI u: the key's code, its shifted form (-1 when not reported) and the text it
    // typed (empty when none or not reported).
    void EmitKitty(long code, long shifted, const std::vector<long>& text, int mods, std::vector<InputEvent>& out);
    // `modifierParam`: the modifiers came as xterm's parameter (CSI n;m ~), not from rxvt's
    // final byte.
    void EmitNumbered(long n, int mods, bool modifierParam, std::vector<InputEvent>& out);
    void EmitModifiedFunctionKey(int n, int mods, std::vector<InputEvent>& out);
    void PushMouse(std::vector<InputEvent>& out, const MouseReport& report) const;
    void EmitCursorKey(char which, int mods, bool cursorBlock, std::vector<InputEvent>& out);
    void EmitFunctionKey(int n, int mods, std::vector<InputEvent>& out);

    KeyboardSetup setup_;
    std::string held_;
    std::uint32_t paste_ = 0;        // the paste being read, 0 outside one
    std::uint32_t pastes_ = 0;       // pastes started so far
    bool pasteAfterCr_ = false;      // a line feed right after a pasted CR is the same line end
    unsigned char erase_ = 0x7F;
    bool numLock_ = false;
    int x10Button_ = 0;   // the button of the last old-style press: its release does not say
};

}  // namespace quirls
