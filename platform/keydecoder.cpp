// Key decoder: terminal bytes to BIOS-style keys. See keydecoder.h.
//
// Modifier bits inside this file: 1 Shift, 2 Alt, 4 Ctrl (xterm's parameter minus one, with
// Meta folded into Alt and kitty's lock bits dropped). The Num Lock and Insert bits of
// LastShift are added by the keyboard when a key is read.
#include "platform/keydecoder.h"

#include <array>

namespace quirls {
namespace {

constexpr unsigned char Esc = 0x1B;
constexpr int ModShift = 1, ModAlt = 2, ModCtrl = 4;
// Longest sequence kept while waiting for its end; anything longer is noise and dropped.
constexpr std::size_t MaxSequence = 64;
// DecodeCsi's answer for a byte that cannot be in a sequence straight after "ESC [" (0 would
// mean "incomplete, wait for more").
constexpr std::size_t BrokenIntroducer = static_cast<std::size_t>(-1);

std::uint8_t ShiftBits(int mods) {
    std::uint8_t s = 0;
    if (mods & ModShift) s |= ShiftLeft;
    if (mods & ModAlt) s |= ShiftAlt;
    if (mods & ModCtrl) s |= ShiftCtrl;
    return s;
}

// xterm modifier parameter (1 + bits) to our bits; kitty adds super 8, hyper 16, meta 32,
// caps lock 64 and num lock 128.
int ModsFromParam(long param) {
    if (param < 1) return 0;
    long bits = param - 1;
    int mods = static_cast<int>(bits & (ModShift | ModAlt | ModCtrl));
    if (bits & 32) mods |= ModAlt;
    return mods;
}

DecodedKey Ordinary(unsigned char ch, std::uint8_t scan, std::uint8_t shift) {
    return DecodedKey{Text(1, static_cast<char>(ch)), scan, shift};
}

DecodedKey Extended(std::uint8_t scan, std::uint8_t charCode, std::uint8_t shift) {
    return DecodedKey{ExtendedKey(scan), charCode, shift};
}

// A character that came as text: scan code 0, as the BIOS gives for a character entered by
// its code, so the glyphs of 01h-1Fh and 7Fh are not taken for the control keys of the same
// code. The no-break space (FFh in CP437, a character the editor does not type) is a blank.
// `utf8` is the character as it came; it is kept when CP437 has no glyph for it.
DecodedKey TextChar(unsigned char cp437, std::uint8_t shift, std::string_view utf8) {
    if (cp437 == 0xFF) return Ordinary(' ', 0x39, shift);
    DecodedKey key = Ordinary(cp437, 0, shift);
    if (cp437 == '?' && utf8 != "?") key.utf8 = std::string(utf8);
    return key;
}

constexpr std::string_view PasteEnd = "\x1b[201~";

bool IsShiftedChar(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    for (char s : std::string_view("~!@#$%^&*()_+{}:\"|<>?"))
        if (c == static_cast<unsigned char>(s)) return true;
    return false;
}

// Parameters of a CSI sequence: numbers split by ';', each with ':' sub-parameters.
struct CsiParams {
    std::vector<std::vector<long>> items;
    long Get(std::size_t i, long fallback) const {
        if (i < items.size() && !items[i].empty() && items[i][0] >= 0) return items[i][0];
        return fallback;
    }
    long Sub(std::size_t i, std::size_t j, long fallback) const {
        if (i < items.size() && j < items[i].size() && items[i][j] >= 0) return items[i][j];
        return fallback;
    }
};

CsiParams ParseParams(std::string_view p) {
    CsiParams r;
    r.items.emplace_back();
    r.items.back().push_back(-1);
    for (char c : p) {
        if (c >= '0' && c <= '9') {
            long& v = r.items.back().back();
            if (v < 0) v = 0;
            if (v < 10000000) v = v * 10 + (c - '0');
        } else if (c == ';') {
            r.items.emplace_back();
            r.items.back().push_back(-1);
        } else if (c == ':') {
            r.items.back().push_back(-1);
        }
    }
    return r;
}

// Length of a UTF-8 sequence from its lead byte; 0 when the byte cannot lead one.
std::size_t Utf8Length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

struct CursorKeyScans {
    char id;
    std::uint8_t plain, ctrl, alt;
};
constexpr std::array<CursorKeyScans, 10> CursorKeys = {{
    {'A', 0x48, 0x8D, 0x98},  // Up
    {'B', 0x50, 0x91, 0xA0},  // Down
    {'C', 0x4D, 0x74, 0x9D},  // Right
    {'D', 0x4B, 0x73, 0x9B},  // Left
    {'H', 0x47, 0x77, 0x97},  // Home
    {'F', 0x4F, 0x75, 0x9F},  // End
    {'U', 0x49, 0x84, 0x99},  // PgUp
    {'V', 0x51, 0x76, 0xA1},  // PgDn
    {'I', 0x52, 0x92, 0xA2},  // Ins
    {'X', 0x53, 0x93, 0xA3},  // Del
}};

// Keypad keys by the SS3 final letter of the application keypad.
struct KeypadKey {
    char id;
    unsigned char ch;        // what it types with Num Lock on
    std::uint8_t scan;
    char cursor;             // the cursor key with Num Lock off, 0 when none
};
constexpr std::array<KeypadKey, 17> KeypadKeys = {{
    {'p', '0', 0x52, 'I'}, {'q', '1', 0x4F, 'F'}, {'r', '2', 0x50, 'B'}, {'s', '3', 0x51, 'V'},
    {'t', '4', 0x4B, 'D'}, {'u', '5', 0x4C, 0},   {'v', '6', 0x4D, 'C'}, {'w', '7', 0x47, 'H'},
    {'x', '8', 0x48, 'A'}, {'y', '9', 0x49, 'U'}, {'n', '.', 0x53, 'X'},
    {'k', '+', 0x4E, 0},   {'m', '-', 0x4A, 0},   {'j', '*', 0x37, 0},   {'o', '/', 0x35, 0},
    {'M', '\r', 0x1C, 0},  {'X', '=', 0x0D, 0},
}};

// kitty's keypad key numbers, 57399 (KP_0) to 57427 (KP_BEGIN), as SS3 letters.
char KittyKeypad(long code) {
    static constexpr char table[] = "pqrstuvwxy"    // KP_0 .. KP_9
                                    "nojmkMX,"      // decimal, divide, multiply, subtract, add, enter, equal, separator
                                    "tvxryswqpnu";  // left right up down pgup pgdn home end insert delete begin
    if (code < 57399 || code > 57427) return 0;
    return table[code - 57399];
}
constexpr long KittyKeypadLeft = 57417;   // the first of kitty's keypad cursor keys

// The key's shifted symbol on a US keyboard, for a terminal that reports Shift with the
// unshifted key and not the symbol it makes (0 when none).
long UsShifted(long code) {
    static constexpr std::string_view plain = "`1234567890-=[]\\;',./";
    static constexpr std::string_view shifted = "~!@#$%^&*()_+{}|:\"<>?";
    if (code < 0 || code > 127) return 0;
    std::size_t i = plain.find(static_cast<char>(code));
    return i == std::string_view::npos ? 0 : static_cast<unsigned char>(shifted[i]);
}

}  // namespace

void KeyDecoder::Push(std::vector<InputEvent>& out, DecodedKey key) const {
    InputEvent e;
    e.kind = InputEvent::Key;
    e.key = std::move(key);
    e.key.paste = paste_;
    out.push_back(std::move(e));
}

void KeyDecoder::PushMouse(std::vector<InputEvent>& out, const MouseReport& report) const {
    InputEvent e;
    e.kind = InputEvent::Mouse;
    e.mouse = report;
    out.push_back(e);
}

KeyboardSetup KeyboardSetupFor(std::string_view term, std::string_view outerTerm) {
    auto kindOf = [](std::string_view t) {
        if (t == "linux" || t.starts_with("linux-")) return KeyboardKind::LinuxConsole;
        if (t.starts_with("rxvt")) return KeyboardKind::Rxvt;
        return KeyboardKind::Xterm;
    };
    KeyboardSetup setup;
    setup.multiplexer = term.starts_with("tmux") || term.starts_with("screen");
    if (setup.multiplexer && outerTerm.empty()) setup.kind = KeyboardKind::Unknown;
    else setup.kind = kindOf(setup.multiplexer ? outerTerm : term);
    return setup;
}

void KeyDecoder::SetKeyboard(KeyboardSetup setup) {
    setup_ = setup;
    numLock_ = setup.kind == KeyboardKind::LinuxConsole;
}

std::uint8_t AltLetterScan(char letter) {
    static constexpr std::uint8_t scans[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (letter >= 'a' && letter <= 'z') return scans[letter - 'a'];
    if (letter >= 'A' && letter <= 'Z') return scans[letter - 'A'];
    return 0;
}

std::uint8_t ScanOfChar(unsigned char ch) {
    // Enter, Tab, Backspace and Esc have keys of their own, not the Ctrl-letters they equal.
    if (ch == '\r') return 0x1C;
    if (ch == '\t') return 0x0F;
    if (ch == 0x08 || ch == 0x7F) return 0x0E;
    if (ch == 0x1B) return 0x01;
    if (ch >= 1 && ch <= 26) return AltLetterScan(static_cast<char>('a' + ch - 1));
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) return AltLetterScan(static_cast<char>(ch));
    if (ch >= '1' && ch <= '9') return static_cast<std::uint8_t>(0x02 + (ch - '1'));
    switch (ch) {
    case '0': case ')': return 0x0B;
    case '!': return 0x02; case '@': return 0x03; case '#': return 0x04; case '$': return 0x05;
    case '%': return 0x06; case '^': return 0x07; case '&': return 0x08; case '*': return 0x09;
    case '(': return 0x0A;
    case '-': case '_': return 0x0C;
    case '=': case '+': return 0x0D;
    case '[': case '{': return 0x1A;
    case ']': case '}': return 0x1B;
    case ';': case ':': return 0x27;
    case '\'': case '"': return 0x28;
    case '`': case '~': return 0x29;
    case '\\': case '|': return 0x2B;
    case ',': case '<': return 0x33;
    case '.': case '>': return 0x34;
    case '/': case '?': return 0x35;
    case ' ': return 0x39;
    case 0x1C: return 0x2B;
    case 0x1D: return 0x1B;
    case 0x1E: return 0x07;
    case 0x1F: return 0x0C;
    default: return 0;
    }
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<InputEvent>& out) {
    held_.append(bytes);
    std::size_t pos = 0;
    while (pos < held_.size()) {
        std::size_t used = DecodeOne(std::string_view(held_).substr(pos), false, out);
        if (used == 0) break;
        pos += used;
    }
    held_.erase(0, pos);
    if (held_.size() > MaxSequence) held_.clear();
}

void KeyDecoder::Timeout(std::vector<InputEvent>& out) {
    std::size_t pos = 0;
    while (pos < held_.size()) {
        std::size_t used = DecodeOne(std::string_view(held_).substr(pos), paste_ == 0, out);
        if (used == 0) break;   // inside a paste: a part of the end mark or of a character
        pos += used;
    }
    held_.erase(0, pos);
}

void KeyDecoder::EndPaste() {
    if (paste_ == 0) return;
    paste_ = 0;
    pasteAfterCr_ = false;
    held_.clear();
}

std::size_t KeyDecoder::DecodeOne(std::string_view in, bool final, std::vector<InputEvent>& out) {
    if (paste_ != 0) return DecodePasted(in, out);
    unsigned char b = static_cast<unsigned char>(in[0]);
    if (b == Esc) {
        if (in.size() == 1) {
            if (!final) return 0;
            Push(out, Ordinary(Esc, 0x01, 0));
            return 1;
        }
        unsigned char c = static_cast<unsigned char>(in[1]);
        if (c == '[' || c == 'O') {
            std::size_t r = c == '[' ? DecodeCsi(in.substr(2), false, out) : DecodeSs3(in.substr(2), false, out);
            if (r == BrokenIntroducer) return 2;
            if (r > 0) return r + 2;
            if (!final) return 0;
            Push(out, Ordinary(Esc, 0x01, 0));  // Esc typed alone, then "[" or "O"
            return 1;
        }
        if (c == Esc) {
            // ESC ESC [ ... is Alt with a sequence (rxvt); otherwise two Escs.
            if (in.size() == 2) {
                if (!final) return 0;
                Push(out, Ordinary(Esc, 0x01, 0));
                return 1;
            }
            unsigned char d = static_cast<unsigned char>(in[2]);
            if (d == '[' || d == 'O') {
                std::size_t r = d == '[' ? DecodeCsi(in.substr(3), true, out) : DecodeSs3(in.substr(3), true, out);
                if (r == BrokenIntroducer) return 3;
                if (r > 0) return r + 3;
                if (!final) return 0;
            }
            Push(out, Ordinary(Esc, 0x01, 0));
            return 1;
        }
        if (c >= 0x80) {
            std::size_t n = Utf8Length(c);
            if (n > 0 && in.size() < n + 1 && !final) return 0;
            Text t = n > 0 && in.size() >= n + 1 ? FromUtf8(in.substr(1, n)) : Text();
            if (t.size() == 1 && IsValidUtf8(in.substr(1, n))) {
                Push(out, TextChar(t[0], ShiftAlt, in.substr(1, n)));
                return n + 1;
            }
            Push(out, Ordinary(c, 0, ShiftAlt));
            return 2;
        }
        EmitChar(c, true, out);
        return 2;
    }
    if (b >= 0x80) {
        std::size_t n = Utf8Length(b);
        if (n > 0 && in.size() < n) {
            if (!final) return 0;
            n = 0;
        }
        if (n > 0 && IsValidUtf8(in.substr(0, n))) {
            Text t = FromUtf8(in.substr(0, n));
            Push(out, TextChar(t[0], 0, in.substr(0, n)));
            return n;
        }
        Push(out, Ordinary(b, 0, 0));  // not UTF-8: the byte is taken as CP437
        return 1;
    }
    EmitChar(b, false, out);
    return 1;
}

// Inside a bracketed paste: text only. Only the end mark is looked for among escape
// sequences; a terminal that passed one through from the copied text gets it dropped byte
// by byte, which leaves its printable rest as text.
std::size_t KeyDecoder::DecodePasted(std::string_view in, std::vector<InputEvent>& out) {
    unsigned char b = static_cast<unsigned char>(in[0]);
    bool afterCr = pasteAfterCr_;
    pasteAfterCr_ = false;
    if (b == Esc) {
        std::size_t n = std::min(in.size(), PasteEnd.size());
        if (in.substr(0, n) == PasteEnd.substr(0, n)) {
            if (n < PasteEnd.size()) {
                pasteAfterCr_ = afterCr;
                return 0;
            }
            paste_ = 0;
            return n;
        }
        return 1;
    }
    if (b == '\r' || (b == '\n' && !afterCr)) {
        pasteAfterCr_ = b == '\r';
        Push(out, Ordinary('\r', 0x1C, 0));
        return 1;
    }
    if (b == '\t') {
        Push(out, Ordinary('\t', 0x0F, 0));
        return 1;
    }
    if (b < 0x20 || b == 0x7F) return 1;
    if (b < 0x80) {
        Push(out, Ordinary(b, ScanOfChar(b), IsShiftedChar(b) ? ShiftLeft : 0));
        return 1;
    }
    std::size_t n = Utf8Length(b);
    if (n > 0 && in.size() < n) {
        pasteAfterCr_ = afterCr;
        return 0;
    }
    if (n > 0 && IsValidUtf8(in.substr(0, n))) {
        Push(out, TextChar(FromUtf8(in.substr(0, n))[0], 0, in.substr(0, n)));
        return n;
    }
    Push(out, Ordinary(b, 0, 0));
    return 1;
}

void KeyDecoder::EmitChar(unsigned char c, bool alt, std::vector<InputEvent>& out) {
    unsigned char otherErase = erase_ == 0x08 ? 0x7F : 0x08;
    if (!alt) {
        if (c == erase_) return Push(out, Ordinary(0x08, 0x0E, 0));
        if (c == otherErase) return Push(out, Ordinary(0x7F, 0x0E, ShiftCtrl));
        if (c == 0x00) return Push(out, Extended(0x03, 0, ShiftCtrl));  // Ctrl-@ / Ctrl-Space
        if (c == '\r' || c == '\t' || c == Esc) return Push(out, Ordinary(c, ScanOfChar(c), 0));
        if (c < 0x20) return Push(out, Ordinary(c, ScanOfChar(c), ShiftCtrl));
        return Push(out, Ordinary(c, ScanOfChar(c), IsShiftedChar(c) ? ShiftLeft : 0));
    }
    // ESC + key: Alt held.
    if (c == erase_ || c == otherErase) return Push(out, Extended(0x0E, 0, ShiftAlt));
    if (c == '\r') return Push(out, Extended(0x1C, 0, ShiftAlt));
    if (c == '\t') return Push(out, Extended(0xA5, 0, ShiftAlt));
    if (c >= 1 && c <= 26) return Push(out, Extended(AltLetterScan(static_cast<char>('a' + c - 1)), 0, ShiftAlt | ShiftCtrl));
    EmitCodepoint(c, ModAlt | (IsShiftedChar(c) ? ModShift : 0), out);
}

void KeyDecoder::EmitCodepoint(std::uint32_t code, int mods, std::vector<InputEvent>& out) {
    std::uint8_t shift = ShiftBits(mods);
    bool alt = mods & ModAlt, ctrl = mods & ModCtrl;
    switch (code) {
    case 27: return Push(out, alt ? Extended(0x01, 0, shift) : Ordinary(Esc, 0x01, shift));
    case 13:
        if (alt) return Push(out, Extended(0x1C, 0, shift));
        return Push(out, Ordinary(ctrl ? '\n' : '\r', 0x1C, shift));
    case 9:
        if (alt) return Push(out, Extended(0xA5, 0, shift));
        if (ctrl) return Push(out, Extended(0x94, 0, shift));
        if (mods & ModShift) return Push(out, Extended(ScanShiftTab, 0, shift));
        return Push(out, Ordinary('\t', 0x0F, shift));
    case 8: case 127:
        if (alt) return Push(out, Extended(0x0E, 0, shift));
        return Push(out, ctrl ? Ordinary(0x7F, 0x0E, shift) : Ordinary(0x08, 0x0E, shift));
    case 32: return Push(out, Ordinary(' ', 0x39, shift));
    default: break;
    }
    if (code < 128) {
        char c = static_cast<char>(code);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (alt) return Push(out, Extended(AltLetterScan(c), 0, shift));
            char lower = static_cast<char>(c | 0x20);
            if (ctrl) return Push(out, Ordinary(static_cast<unsigned char>(lower - 'a' + 1), AltLetterScan(c), shift));
            unsigned char typed = (mods & ModShift) ? static_cast<unsigned char>(lower - 0x20) : static_cast<unsigned char>(c);
            return Push(out, Ordinary(typed, AltLetterScan(c), shift));
        }
        if (alt && c >= '0' && c <= '9')
            return Push(out, Extended(static_cast<std::uint8_t>(c == '0' ? 0x81 : 0x78 + (c - '1')), 0, shift));
        // Where the terminal cannot tell the keypad's + and - from the main keyboard's,
        // Alt-+ and Alt-- stand in for grey + and grey -.
        if (alt && c == '+') return Push(out, Ordinary('+', ScanGreyPlus, shift));
        if (alt && c == '-') return Push(out, Ordinary('-', ScanGreyMinus, shift));
        if (alt && c == '=') return Push(out, Extended(0x83, 0, shift));
        if (ctrl && c == '[') return Push(out, Ordinary(Esc, 0x1A, shift));
        if (ctrl && c == '\\') return Push(out, Ordinary(0x1C, 0x2B, shift));
        if (ctrl && c == ']') return Push(out, Ordinary(0x1D, 0x1B, shift));
        if (code < 32) return EmitChar(static_cast<unsigned char>(code), false, out);
        return Push(out, Ordinary(static_cast<unsigned char>(c), ScanOfChar(static_cast<unsigned char>(c)), shift));
    }
    if (code >= 0xE000 && code <= 0xF8FF) return;  // kitty's functional keys we do not use
    unsigned char b;
    std::string utf8;
    if (!UnicodeToCp437(static_cast<char32_t>(code), b)) {
        b = '?';
        if (code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) AppendUtf8(utf8, static_cast<char32_t>(code));
    }
    Push(out, TextChar(b, shift, utf8));
}

void KeyDecoder::EmitCursorKey(char which, int mods, bool cursorBlock, std::vector<InputEvent>& out) {
    for (const auto& k : CursorKeys) {
        if (k.id != which) continue;
        std::uint8_t shift = ShiftBits(mods);
        // The BIOS gives E0h for the separate cursor block and 0 for the keypad; Alt forms
        // come as 0 from both.
        std::uint8_t charCode = cursorBlock ? 0xE0 : 0x00;
        if (mods & ModAlt) return Push(out, Extended(k.alt, 0, shift));
        if (mods & ModCtrl) return Push(out, Extended(k.ctrl, charCode, shift));
        return Push(out, Extended(k.plain, charCode, shift));
    }
}

void KeyDecoder::EmitFunctionKey(int n, int mods, std::vector<InputEvent>& out) {
    std::uint8_t shift = ShiftBits(mods);
    std::uint8_t scan;
    if (n >= 1 && n <= 10) {
        int i = n - 1;
        scan = static_cast<std::uint8_t>((mods & ModAlt) ? ScanAltF1 + i
                                         : (mods & ModCtrl) ? ScanCtrlF1 + i
                                         : (mods & ModShift) ? ScanShiftF1 + i
                                                             : ScanF1 + i);
    } else if (n == 11 || n == 12) {
        int i = n - 11;
        scan = static_cast<std::uint8_t>((mods & ModAlt) ? 0x8B + i
                                         : (mods & ModCtrl) ? 0x89 + i
                                         : (mods & ModShift) ? 0x87 + i
                                                             : 0x85 + i);
    } else {
        return;
    }
    Push(out, Extended(scan, 0, shift));
}

// A function key in xterm's form with a modifier parameter. tmux reads rxvt's Shift-F1 and
// Shift-F2 as F11 and F12 and its Shift-F3 to Shift-F10 as Shift-F1 to Shift-F8 (rxvt's
// numbering of the shifted keys starts at xterm's F11); they are put back here.
void KeyDecoder::EmitModifiedFunctionKey(int n, int mods, std::vector<InputEvent>& out) {
    if (setup_.multiplexer && setup_.kind == KeyboardKind::Rxvt && (mods & (ModShift | ModCtrl | ModAlt)) == ModShift && n <= 8)
        n += 2;
    EmitFunctionKey(n, mods, out);
}

void KeyDecoder::EmitKeypad(char which, int mods, KeypadCode code, std::vector<InputEvent>& out) {
    for (const auto& k : KeypadKeys) {
        if (k.id != which) continue;
        bool digits = true;
        if (code == KeypadCode::Cursor) {
            digits = numLock_;
        } else if (code == KeypadCode::Shared) {
            // xterm sends the same code with Num Lock on and off, and a user whose keypad
            // makes digits in every other program gets digits; where the terminal sends the
            // code only with Num Lock off (rxvt, through tmux) or whatever the LED says (the
            // console), the decoder's own Num Lock decides. Shift turns it round, as on the PC.
            digits = (setup_.kind == KeyboardKind::Xterm && !setup_.multiplexer) || numLock_;
            if (mods & ModShift) digits = !digits;
        }
        if (k.cursor != 0 && !digits) return EmitCursorKey(k.cursor, mods & ~ModShift, false, out);
        if (k.cursor == 0 && k.id == 'u' && !digits) return;  // keypad 5 without Num Lock gives nothing
        if ((mods & ModAlt) && k.ch == '\r') return Push(out, Extended(0xA6, 0, ShiftBits(mods)));
        if ((mods & ModCtrl) && k.ch == '\r') return Push(out, Ordinary('\n', 0x1C, ShiftBits(mods)));
        return Push(out, Ordinary(k.ch, k.scan, ShiftBits(mods)));
    }
    if (which == ',') Push(out, Ordinary(',', 0x33, ShiftBits(mods)));
}

// The keys of CSI n ~ (and of rxvt's CSI n ^, n $ and n @, whose final byte is the modifier).
void KeyDecoder::EmitNumbered(long n, int mods, bool modifierParam, std::vector<InputEvent>& out) {
    // 23-26, 28, 29 and 31-34 are F11 to F20: xterm's F11 and F12; rxvt's Shift-F1 to
    // Shift-F10 (its F11 and F12 are Shift-F1 and Shift-F2), which GNU screen passes on
    // unchanged; on the console F11, F12 and Shift-F1 to Shift-F8 (its keymap gives Shift-F9
    // and Shift-F10 no string). Elsewhere 25 on mean nothing else, and rxvt's numbering
    // serves an rxvt that calls itself xterm.
    static constexpr int FKeyNumbers[] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    auto fkey = [&](int f) {
        if (modifierParam) EmitModifiedFunctionKey(f, mods, out);
        else EmitFunctionKey(f, mods, out);
    };
    switch (n) {
    case 1: case 7: return EmitCursorKey('H', mods, true, out);
    case 4: case 8: return EmitCursorKey('F', mods, true, out);
    case 2: return EmitCursorKey('I', mods, true, out);
    case 3: return EmitCursorKey('X', mods, true, out);
    case 5: return EmitCursorKey('U', mods, true, out);
    case 6: return EmitCursorKey('V', mods, true, out);
    case 11: case 12: case 13: case 14: case 15: return fkey(static_cast<int>(n - 10));
    case 17: case 18: case 19: case 20: case 21: return fkey(static_cast<int>(n - 11));
    default: break;
    }
    int f = 0;   // F11 .. F20 by their number
    for (int i = 0; i < 10; ++i)
        if (FKeyNumbers[i] == n) f = 11 + i;
    if (f == 0) return;
    if (setup_.kind == KeyboardKind::LinuxConsole) {
        if (f <= 12) fkey(f);
        else EmitFunctionKey(f - 12, mods | ModShift, out);
    } else if (setup_.kind == KeyboardKind::Rxvt || setup_.kind == KeyboardKind::Unknown || f > 12) {
        EmitFunctionKey(f - 10, mods | ModShift, out);
    } else {
        fkey(f);
    }
}

void KeyDecoder::EmitKitty(long code, long shifted, const std::vector<long>& text, int mods, std::vector<InputEvent>& out) {
    if (char kp = KittyKeypad(code)) {
        EmitKeypad(kp, mods, code >= KittyKeypadLeft ? KeypadCode::Cursor : KeypadCode::Digit, out);
        return;
    }
    if (code >= 0xE000 && code <= 0xF8FF) return;  // modifier keys, media keys, F13 and up
    // The text the key typed, where the terminal reports it: the keyboard layout, AltGr and
    // dead keys are applied there. With Ctrl or Alt held nothing is typed: the key counts.
    if (!text.empty() && !(mods & (ModCtrl | ModAlt))) {
        for (long cp : text)
            if (cp >= 32) EmitCodepoint(static_cast<std::uint32_t>(cp), mods & ModShift, out);
        return;
    }
    // Shift with a symbol key is the symbol it makes (Alt-+ is Alt with Shift on "="); a
    // letter keeps its code, Shift makes it a capital.
    bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
    if ((mods & ModShift) && !letter) {
        if (shifted <= 0) shifted = UsShifted(code);
        if (shifted > 0) code = shifted;
    }
    EmitCodepoint(static_cast<std::uint32_t>(code), mods, out);
}

std::size_t KeyDecoder::DecodeCsi(std::string_view in, bool alt, std::vector<InputEvent>& out) {
    // Parameter bytes 30h-3Fh, intermediates 20h-2Fh, one final 40h-7Eh. rxvt ends its
    // Shift forms with "$" straight after the number (CSI 8 $ is Shift-End), which would
    // otherwise read as an intermediate.
    std::size_t i = 0;
    bool digitsOnly = true;
    while (i < in.size() && static_cast<unsigned char>(in[i]) >= 0x20 && static_cast<unsigned char>(in[i]) <= 0x3F) {
        if (in[i] == '$' && digitsOnly && i > 0) break;
        digitsOnly = digitsOnly && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';');
        ++i;
    }
    if (i == in.size()) return i > MaxSequence ? i : 0;
    unsigned char f = static_cast<unsigned char>(in[i]);
    // A broken sequence: what came before the stray byte is dropped (at least the
    // introducer, so that the stray byte and what follows are read at once).
    if ((f < 0x40 || f > 0x7E) && f != '$') return i > 0 ? i : BrokenIntroducer;
    std::string_view p = in.substr(0, i);
    std::size_t used = i + 1;
    int extra = alt ? ModAlt : 0;

    if (!p.empty() && p[0] == '<' && (f == 'M' || f == 'm')) {
        CsiParams q = ParseParams(p.substr(1));
        long b = q.Get(0, 0);
        if (b & 64) return used;  // wheel
        MouseReport r;
        r.button = static_cast<int>(b & 3);
        r.motion = (b & 32) != 0;
        r.release = f == 'm';
        r.col = static_cast<int>(q.Get(1, 1));
        r.row = static_cast<int>(q.Get(2, 1));
        PushMouse(out, r);
        return used;
    }
    if (p.empty() && f == 'M') {
        // The old mouse report (a terminal without SGR reports): three bytes, each 32 more
        // than the button, the column and the row; a release does not say which button.
        if (in.size() < used + 3) return 0;
        int b = static_cast<unsigned char>(in[used]) - 32;
        MouseReport r;
        r.motion = (b & 32) != 0;
        r.button = b & 3;
        r.col = static_cast<unsigned char>(in[used + 1]) - 32;
        r.row = static_cast<unsigned char>(in[used + 2]) - 32;
        if (!(b & 64)) {
            if (r.button == 3 && !r.motion) {
                r.button = x10Button_;
                r.release = true;
            } else if (!r.motion) {
                x10Button_ = r.button;
            }
            PushMouse(out, r);
        }
        return used + 3;
    }
    if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '=' || p[0] == '<')) return used;  // replies
    if (f == '[' && p.empty()) {
        // Linux console: ESC [ [ A..E are F1..F5.
        if (in.size() < used + 1) return 0;
        char g = in[used];
        if (g >= 'A' && g <= 'E') EmitFunctionKey(g - 'A' + 1, extra, out);
        return used + 1;
    }
    CsiParams q = ParseParams(p);
    switch (f) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
        EmitCursorKey(static_cast<char>(f), ModsFromParam(q.Get(1, 1)) | extra, true, out);
        break;
    case 'a': case 'b': case 'c': case 'd':   // rxvt: Shift with an arrow
        EmitCursorKey(static_cast<char>(f - 'a' + 'A'), ModShift | extra, true, out);
        break;
    case 'P': case 'Q': case 'R': case 'S':
        EmitModifiedFunctionKey(f - 'P' + 1, ModsFromParam(q.Get(1, 1)) | extra, out);
        break;
    case 'Z':
        Push(out, Extended(ScanShiftTab, 0, ShiftLeft));
        break;
    case '~': {
        long n = q.Get(0, 0);
        int mods = ModsFromParam(q.Get(1, 1)) | extra;
        if (n == 27) {
            EmitCodepoint(static_cast<std::uint32_t>(q.Get(2, 0)), mods, out);  // modifyOtherKeys
        } else if (n == 200) {   // a bracketed paste begins
            paste_ = ++pastes_;
            if (paste_ == 0) paste_ = pastes_ = 1;
            pasteAfterCr_ = false;
        } else {
            EmitNumbered(n, mods, q.items.size() > 1, out);
        }
        break;
    }
    case '^': EmitNumbered(q.Get(0, 0), ModCtrl | extra, false, out); break;              // rxvt: Ctrl
    case '$': EmitNumbered(q.Get(0, 0), ModShift | extra, false, out); break;             // rxvt: Shift
    case '@': EmitNumbered(q.Get(0, 0), ModCtrl | ModShift | extra, false, out); break;   // rxvt: both
    case 'u': {
        if (q.Sub(1, 1, 1) == 3) break;  // a key release
        std::vector<long> text;
        if (q.items.size() > 2)
            for (long cp : q.items[2])
                if (cp > 0) text.push_back(cp);
        EmitKitty(q.Get(0, 0), q.Sub(0, 1, -1), text, ModsFromParam(q.Get(1, 1)) | extra, out);
        break;
    }
    default:
        break;  // focus reports and the rest: nothing the program uses
    }
    return used;
}

std::size_t KeyDecoder::DecodeSs3(std::string_view in, bool alt, std::vector<InputEvent>& out) {
    std::size_t i = 0;
    while (i < in.size() && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) ++i;
    if (i == in.size()) return 0;
    char f = in[i];
    if (f < 0x40 || f > 0x7E) return i > 0 ? i : BrokenIntroducer;
    // Some terminals put a modifier before the final byte (ESC O 2 P is Shift-F1).
    std::string_view digits = in.substr(0, i);
    if (std::size_t semi = digits.rfind(';'); semi != std::string_view::npos) digits = digits.substr(semi + 1);
    long param = 0;
    for (char c : digits)
        if (param < 1000) param = param * 10 + (c - '0');
    int mods = digits.empty() ? 0 : ModsFromParam(param);
    if (alt) mods |= ModAlt;
    if (setup_.kind == KeyboardKind::LinuxConsole && !setup_.multiplexer) {
        // The console's application keypad: + - * / are ESC O l, S, R, Q (its F1-F5 are
        // ESC [ [ A-E, so these are never function keys there); P is a key PCs lack.
        switch (f) {
        case 'l': f = 'k'; break;
        case 'S': f = 'm'; break;
        case 'R': f = 'j'; break;
        case 'Q': f = 'o'; break;
        case 'P': return i + 1;
        default: break;
        }
    }
    switch (f) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
        EmitCursorKey(f, mods, true, out);
        break;
    case 'P': case 'Q': case 'R': case 'S':
        EmitModifiedFunctionKey(f - 'P' + 1, mods, out);
        break;
    case 'a': case 'b': case 'c': case 'd':   // rxvt: Ctrl with an arrow
        EmitCursorKey(static_cast<char>(f - 'a' + 'A'), mods | ModCtrl, true, out);
        break;
    default:
        EmitKeypad(f, mods, KeypadCode::Shared, out);
        break;
    }
    return i + 1;
}

}  // namespace quirls
