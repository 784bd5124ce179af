// The byte sequences of xterm, tmux, GNOME Terminal, Konsole, the Linux console and kitty,
// one row per key, decoded into the KeyText, LastScan and LastShift the BIOS would give.
#include <gtest/gtest.h>

#include "platform/keydecoder.h"

namespace quirls {
namespace {

// Runs byte sequences through KeyDecoder and checks the keys and mouse reports that come out. One
// table, Rows(), serves three tests: each row is decoded whole, cut at byte boundaries, and
// without a timeout. Split builds a fresh decoder for each run, and Show turns keys into text so
// that a mismatch can be read. The later tests feed a decoder directly, for input whose outcome
// depends on the terminal, on neighbouring keys or on timing. Feed appends events to a list that
// the caller owns, and Timeout settles whatever the decoder still holds back.
KeyText E(std::uint8_t scan) { return ExtendedKey(scan); }
// Takes an unsigned char so that codes above 7Fh, such as K(0x82), can be written as they stand;
// the cast then gives the one-character text its char.
KeyText K(unsigned char c) { return Text(1, static_cast<char>(c)); }

// Shift state masks, combined with | where a key reports two of them, as in C | S for
// Ctrl-Shift-F5.
constexpr std::uint8_t S = ShiftLeft, C = ShiftCtrl, A = ShiftAlt;

// One key press and what it must decode to. Initialisation is by position, so a row that needs a
// later member has to spell out the ones before it: the Rxvt rows repeat false and 0x7F only to
// reach setup.
struct Row {
    const char* name;
    // Built from a plain literal, which ends at the first NUL, so a row whose bytes include 00h
    // would need an explicit length.
    std::string bytes;
    KeyText key;
    // The table expects three patterns: a typed character has its key's scan code, function keys
    // have 0, and the cursor block has E0h. Cursor keys that come from the keypad with Num Lock
    // off have 0, not E0h, which is what tells "Up CSI" from "keypad 8 Num Lock off is Up".
    std::uint8_t scan;
    std::uint8_t shift;
    bool numLock = false;
    // The terminal's erase character decides which of 08h and 7Fh is Backspace; the other one is
    // Ctrl-Backspace. With 0x7F here the byte 08h gives K(0x7F) with Ctrl, and with 0x08 it gives
    // K(0x08) without.
    unsigned char erase = 0x7F;
    KeyboardSetup setup = {};
};

// rxvt sends the application keypad's codes only with Num Lock off: there the decoder's own
// Num Lock (off) makes them cursor keys.
const KeyboardSetup Rxvt{KeyboardKind::Rxvt, false};

// Shared by the table tests, so a new row is checked whole, split and without a timeout at once.
// It must therefore decode to exactly one key and, unless it is the lone Esc, be complete without
// waiting.
const std::vector<Row>& Rows() {
    // In the xterm and kitty forms the modifier parameter is 1 plus Shift 1, Alt 2, Ctrl 4: "1;5D"
    // has 5 - 1 = 4, so Ctrl, and "15;6~" has 5, so Ctrl and Shift. 129 is 1 + 128, Num Lock
    // alone, which must not change the key. A hex escape takes every hex digit that follows it,
    // hence "\x1b" "a" in two pieces, while "\x1bq" can stay whole because q is no hex digit.
    static const std::vector<Row> rows = {
        // Typed characters.
        {"letter", "a", K('a'), 0x1E, 0},
        {"capital", "A", K('A'), 0x1E, S},
        {"digit", "1", K('1'), 0x02, 0},
        {"main plus", "+", K('+'), ScanMainPlus, S},
        {"main minus", "-", K('-'), ScanMainMinus, 0},
        {"punctuation", ";", K(';'), 0x27, 0},
        {"UTF-8 e acute", "\xC3\xA9", K(0x82), 0, 0},
        {"UTF-8 box shade", "\xE2\x96\x91", K(0xB0), 0, 0},
        {"UTF-8 without CP437 form", "\xE2\x82\xAC", K('?'), 0, 0},
        {"UTF-8 smiley glyph", "\xE2\x98\xBA", K(0x01), 0, 0},
        {"not UTF-8 is CP437", "\x82", K(0x82), 0, 0},
        // Editing keys.
        {"Enter", "\r", K('\r'), 0x1C, 0},
        {"Esc alone", "\x1b", K(0x1B), 0x01, 0},
        {"Tab", "\t", K('\t'), 0x0F, 0},
        {"Shift-Tab", "\x1b[Z", E(ScanShiftTab), 0, S},
        {"Backspace (erase 7F)", "\x7f", K(0x08), 0x0E, 0},
        {"Ctrl-Backspace (erase 7F)", "\x08", K(0x7F), 0x0E, C},
        {"Backspace (erase 08)", "\x08", K(0x08), 0x0E, 0, false, 0x08},
        {"Ctrl-Backspace (erase 08)", "\x7f", K(0x7F), 0x0E, C, false, 0x08},
        {"Ctrl-A", "\x01", K(0x01), 0x1E, C},
        {"Ctrl-Q", "\x11", K(0x11), 0x10, C},
        {"Ctrl-S", "\x13", K(0x13), 0x1F, C},
        {"Ctrl-Z", "\x1a", K(0x1A), 0x2C, C},
        // Cursor block: E0h as the character code.
        {"Up SS3", "\x1bOA", E(ScanUp), 0xE0, 0},
        {"Up CSI", "\x1b[A", E(ScanUp), 0xE0, 0},
        {"Down", "\x1bOB", E(ScanDown), 0xE0, 0},
        {"Right", "\x1bOC", E(ScanRight), 0xE0, 0},
        {"Left", "\x1bOD", E(ScanLeft), 0xE0, 0},
        {"Home tmux", "\x1b[1~", E(ScanHome), 0xE0, 0},
        {"Home xterm", "\x1bOH", E(ScanHome), 0xE0, 0},
        {"End tmux", "\x1b[4~", E(ScanEnd), 0xE0, 0},
        {"End xterm", "\x1bOF", E(ScanEnd), 0xE0, 0},
        {"PgUp", "\x1b[5~", E(ScanPgUp), 0xE0, 0},
        {"PgDn", "\x1b[6~", E(ScanPgDn), 0xE0, 0},
        {"Ins", "\x1b[2~", E(ScanIns), 0xE0, 0},
        {"Del", "\x1b[3~", E(ScanDel), 0xE0, 0},
        {"Shift-Up", "\x1b[1;2A", E(ScanUp), 0xE0, S},
        {"Ctrl-Left", "\x1b[1;5D", E(ScanCtrlLeft), 0xE0, C},
        {"Ctrl-Right", "\x1b[1;5C", E(ScanCtrlRight), 0xE0, C},
        {"Ctrl-Home", "\x1b[1;5H", E(ScanCtrlHome), 0xE0, C},
        {"Ctrl-End", "\x1b[1;5F", E(ScanCtrlEnd), 0xE0, C},
        {"Ctrl-PgUp", "\x1b[5;5~", E(ScanCtrlPgUp), 0xE0, C},
        {"Ctrl-PgDn", "\x1b[6;5~", E(ScanCtrlPgDn), 0xE0, C},
        {"Alt-Up", "\x1b[1;3A", E(0x98), 0, A},
        {"Alt-Up rxvt", "\x1b\x1b[A", E(0x98), 0, A},
        {"Ctrl-Left rxvt", "\x1bOd", E(ScanCtrlLeft), 0xE0, C},
        {"Shift-Right rxvt", "\x1b[c", E(ScanRight), 0xE0, S},
        {"Home rxvt", "\x1b[7~", E(ScanHome), 0xE0, 0},
        {"End rxvt", "\x1b[8~", E(ScanEnd), 0xE0, 0},
        {"F1 rxvt", "\x1b[11~", E(ScanF1), 0, 0},
        // Function keys.
        {"F1", "\x1bOP", E(ScanF1), 0, 0},
        {"F2", "\x1bOQ", E(0x3C), 0, 0},
        {"F3", "\x1bOR", E(0x3D), 0, 0},
        {"F4", "\x1bOS", E(0x3E), 0, 0},
        {"F5", "\x1b[15~", E(0x3F), 0, 0},
        {"F6", "\x1b[17~", E(0x40), 0, 0},
        {"F7", "\x1b[18~", E(0x41), 0, 0},
        {"F8", "\x1b[19~", E(0x42), 0, 0},
        {"F9", "\x1b[20~", E(0x43), 0, 0},
        {"F10", "\x1b[21~", E(0x44), 0, 0},
        {"F1 Linux console", "\x1b[[A", E(ScanF1), 0, 0},
        {"F5 Linux console", "\x1b[[E", E(0x3F), 0, 0},
        {"Shift-F1", "\x1b[1;2P", E(ScanShiftF1), 0, S},
        {"Shift-F2", "\x1b[1;2Q", E(0x55), 0, S},
        {"Shift-F3 is no cursor report", "\x1b[1;2R", E(0x56), 0, S},
        {"Shift-F1 old Konsole", "\x1bO2P", E(ScanShiftF1), 0, S},
        {"Shift-F10", "\x1b[21;2~", E(0x5D), 0, S},
        {"Ctrl-F1", "\x1b[1;5P", E(ScanCtrlF1), 0, C},
        {"Ctrl-F3", "\x1b[1;5R", E(0x60), 0, C},
        {"Ctrl-F10", "\x1b[21;5~", E(0x67), 0, C},
        {"Alt-F1", "\x1b[1;3P", E(ScanAltF1), 0, A},
        {"Alt-F10", "\x1b[21;3~", E(0x71), 0, A},
        {"Ctrl-Shift-F5 counts as Ctrl", "\x1b[15;6~", E(0x62), 0, C | S},
        // Alt with ESC in front.
        {"Alt-Q", "\x1bq", E(0x10), 0, A},
        {"Alt-P", "\x1bp", E(0x19), 0, A},
        {"Alt-A", "\x1b" "a", E(0x1E), 0, A},
        {"Alt-L", "\x1bl", E(0x26), 0, A},
        {"Alt-Z", "\x1bz", E(0x2C), 0, A},
        {"Alt-M", "\x1bm", E(0x32), 0, A},
        {"Alt-X capital", "\x1bX", E(0x2D), 0, A | S},
        {"Alt-1", "\x1b" "1", E(0x78), 0, A},
        {"Alt-Space", "\x1b ", K(' '), 0x39, A},
        {"Alt-Enter", "\x1b\r", E(0x1C), 0, A},
        {"Alt-+ stands in for grey +", "\x1b+", K('+'), ScanGreyPlus, A | S},
        {"Alt-- stands in for grey -", "\x1b-", K('-'), ScanGreyMinus, A},
        // The application keypad.
        {"grey +", "\x1bOk", K('+'), ScanGreyPlus, 0},
        {"grey -", "\x1bOm", K('-'), ScanGreyMinus, 0},
        {"grey *", "\x1bOj", K('*'), 0x37, 0},
        {"keypad Enter", "\x1bOM", K('\r'), 0x1C, 0},
        {"keypad 7 Num Lock on", "\x1bOw", K('7'), 0x47, 0, true},
        {"keypad 0 Num Lock on", "\x1bOp", K('0'), 0x52, 0, true},
        {"keypad . Num Lock on", "\x1bOn", K('.'), 0x53, 0, true},
        {"keypad 7 Num Lock off is Home", "\x1bOw", E(ScanHome), 0, 0, false, 0x7F, Rxvt},
        {"keypad 8 Num Lock off is Up", "\x1bOx", E(ScanUp), 0, 0, false, 0x7F, Rxvt},
        {"keypad 3 Num Lock off is PgDn", "\x1bOs", E(ScanPgDn), 0, 0, false, 0x7F, Rxvt},
        {"keypad . Num Lock off is Del", "\x1bOn", E(ScanDel), 0, 0, false, 0x7F, Rxvt},
        // kitty, disambiguate flag.
        {"kitty Esc", "\x1b[27u", K(0x1B), 0x01, 0},
        {"kitty Alt-x", "\x1b[120;3u", E(0x2D), 0, A},
        {"kitty Ctrl-a", "\x1b[97;5u", K(0x01), 0x1E, C},
        {"kitty Ctrl-Backspace", "\x1b[127;5u", K(0x7F), 0x0E, C},
        {"kitty Shift-Tab", "\x1b[9;2u", E(ScanShiftTab), 0, S},
        {"kitty Alt-Space", "\x1b[32;3u", K(' '), 0x39, A},
        {"kitty grey +", "\x1b[57413u", K('+'), ScanGreyPlus, 0},
        {"kitty grey -", "\x1b[57412u", K('-'), ScanGreyMinus, 0},
        {"kitty keypad 7 Num Lock on", "\x1b[57406u", K('7'), 0x47, 0, true},
        {"kitty keypad Left Num Lock off", "\x1b[57417u", E(ScanLeft), 0, 0},
        {"kitty lock bits ignored", "\x1b[97;129u", K('a'), 0x1E, 0},
        {"kitty Ctrl-F3", "\x1b[13;5~", E(0x60), 0, C},
        // xterm modifyOtherKeys.
        {"modifyOtherKeys Ctrl-Tab", "\x1b[27;5;9~", E(0x94), 0, C},
        {"modifyOtherKeys Alt-a", "\x1b[27;3;97~", E(0x1E), 0, A},
    };
    return rows;
}

// Keys and mouse reports each keep their own order, but their order relative to one another is
// lost here.
struct Result {
    std::vector<DecodedKey> keys;
    std::vector<MouseReport> mice;
};

// Decodes a row with its bytes delivered in pieces. The cuts are offsets into the bytes, ascending
// and no greater than their length: for ESC [ A, the cuts {1, 2} feed three single bytes, and {}
// feeds all three at once.
Result Split(const Row& row, const std::vector<std::size_t>& cuts) {
    KeyDecoder d;
    // Comes before SetNumLock because choosing a keyboard can itself set Num Lock, as it does for
    // the Linux console; the row's own value has to be the last word.
    d.SetKeyboard(row.setup);
    d.SetNumLock(row.numLock);
    d.SetEraseChar(row.erase);
    std::vector<InputEvent> out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        d.Feed(std::string_view(row.bytes).substr(from, cut - from), out);
        from = cut;
    }
    // The piece after the last cut, or the whole row when there are no cuts.
    d.Feed(std::string_view(row.bytes).substr(from), out);
    // Without this the lone Esc row would give no key, since the decoder holds that byte back in
    // case a sequence follows.
    d.Timeout(out);
    Result r;
    for (auto& e : out) {
        if (e.kind == InputEvent::Key) r.keys.push_back(e.key);
        else r.mice.push_back(e.mouse);
    }
    return r;
}

// Gives the text's bytes in hex, then scan and shift: a typed "a" becomes "61 scan 1E shift 00".
// Comparing these strings makes a failed check print both keys legibly, even where the character
// is a control code.
std::string Show(const DecodedKey& k) {
    std::string s;
    char buf[16];
    for (std::size_t i = 0; i < k.key.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X ", k.key[i]);
        s += buf;
    }
    std::snprintf(buf, sizeof buf, "scan %02X ", k.scan);
    s += buf;
    std::snprintf(buf, sizeof buf, "shift %02X", k.shift);
    return s + buf;
}

TEST(KeyDecoder, EveryKeyDecodesAsTheBiosGivesIt) {
    for (const Row& row : Rows()) {
        Result r = Split(row, {});
        // Stops the test when the count is wrong, because keys[0] below needs an element. The rows
        // after that one are then not tried.
        ASSERT_EQ(r.keys.size(), 1u) << row.name;
        DecodedKey want{row.key, row.scan, row.shift};
        EXPECT_EQ(Show(r.keys[0]), Show(want)) << row.name;
    }
}

// A read from a terminal may end anywhere, so the decoder has to keep its state between calls to
// Feed. Each row is tried with every single cut and then one byte at a time, which also catches
// state that survives one pause but not several.
TEST(KeyDecoder, InputSplitAtEveryByteBoundaryGivesTheSameKey) {
    for (const Row& row : Rows()) {
        DecodedKey want{row.key, row.scan, row.shift};
        // Runs from 1 to size - 1, so both pieces hold at least one byte. ESC [ A is cut at 1 and
        // at 2; a one-byte row skips this loop and is only run uncut below.
        for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) {
            Result r = Split(row, {cut});
            ASSERT_EQ(r.keys.size(), 1u) << row.name << " cut at " << cut;
            EXPECT_EQ(Show(r.keys[0]), Show(want)) << row.name << " cut at " << cut;
        }
        std::vector<std::size_t> everyByte;
        for (std::size_t cut = 1; cut < row.bytes.size(); ++cut) everyByte.push_back(cut);
        Result r = Split(row, everyByte);
        ASSERT_EQ(r.keys.size(), 1u) << row.name << " byte by byte";
        EXPECT_EQ(Show(r.keys[0]), Show(want)) << row.name << " byte by byte";
    }
}

// Calls Feed but never Timeout: a finished sequence must come out at once, with nothing left
// pending, or the user would feel a delay on every such key.
TEST(KeyDecoder, CompleteSequencesNeedNoTimeout) {
    for (const Row& row : Rows()) {
        // The one row that cannot be complete by itself, since ESC also begins the longer
        // sequences; only the passing of time tells them apart.
        if (row.bytes == "\x1b") continue;
        KeyDecoder d;
        d.SetKeyboard(row.setup);
        d.SetNumLock(row.numLock);
        d.SetEraseChar(row.erase);
        std::vector<InputEvent> out;
        d.Feed(row.bytes, out);
        EXPECT_EQ(out.size(), 1u) << row.name;
        EXPECT_FALSE(d.Pending()) << row.name;
    }
}

TEST(KeyDecoder, LoneEscIsHeldUntilTheTimeoutThenIsEsc) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.Feed("\x1b", out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.Pending());
    // Must come between the two feeds. Had x followed while the ESC was still held, the pair would
    // be read as Alt-x, like the ESC q row that gives Alt-Q.
    d.Timeout(out);
    d.Feed("x", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key.key, K(0x1B));
    EXPECT_EQ(out[1].key.key, K('x'));  // not Alt-x: the Esc came alone
}

// When the rest of a sequence fails to arrive, the held bytes are given back as separate keys, so
// someone who types Esc and then [ loses neither.
TEST(KeyDecoder, UnfinishedSequenceAtTimeoutIsEscAndTypedCharacters) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.Feed("\x1b[", out);
    d.Timeout(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key.key, K(0x1B));
    EXPECT_EQ(out[1].key.key, K('['));
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.Feed("ab\x1bOP\x1b[1;5D\r", out);
    // Five keys from eleven or more bytes with no Timeout: a, b, F1, Ctrl-Left and Enter. Each
    // sequence must end at its own final byte and leave the next byte to the next key.
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[2].key.key, E(ScanF1));
    EXPECT_EQ(out[3].key.key, E(ScanCtrlLeft));
    EXPECT_EQ(out[4].key.key, K('\r'));
}

// Sequences whose meaning depends on the terminal, and keys that arrive together: each
// row's bytes decode to exactly the keys listed, in order.
TEST(KeyDecoder, TerminalFormsDecodeToTheirKeysAndNothingElse) {
    // The second member is true inside tmux, where the kind is that of the outer terminal. It
    // matters: ESC [1;2P is Shift-F1 from xterm, but Shift-F3 from tmux running in rxvt.
    const KeyboardSetup xterm{}, console{KeyboardKind::LinuxConsole, false},
        tmuxInRxvt{KeyboardKind::Rxvt, true};
    struct Case {
        const char* name;
        KeyboardSetup setup;
        std::string bytes;
        // Only the key texts are compared, not scan or shift, so a row here cannot tell grey +
        // from the main +. An empty list means that the bytes must yield nothing.
        std::vector<KeyText> keys;
    };
    // Many rows put an ordinary key behind the sequence to show where it ends: in ESC [99$x the $
    // closes an unknown key, which is dropped, and x is still typed. In kitty's "97:65;2;65u" the
    // fields are the key (a) with its shifted form (A), the modifier 2 for Shift, and the typed
    // text 65, which is A.
    const Case cases[] = {
        // rxvt's Shift form ends at "$": the key after it is a key of its own, not typed text.
        {"rxvt Shift-End then d", Rxvt, "\x1b[8$d", {E(ScanEnd), K('d')}},
        {"rxvt Ctrl-Home then a", Rxvt, "\x1b[7^a", {E(ScanCtrlHome), K('a')}},
        {"rxvt Ctrl-Shift-F1", Rxvt, "\x1b[23@", {E(ScanCtrlF1)}},
        {"rxvt Shift-F1 is 23, xterm's F11", Rxvt, "\x1b[23~", {E(ScanShiftF1)}},
        {"xterm F11 is not Shift-F1", xterm, "\x1b[23~", {E(0x85)}},
        {"console Shift-F1 is 25", console, "\x1b[25~", {E(ScanShiftF1)}},
        {"console Shift-F8 is 34", console, "\x1b[34~", {E(0x5B)}},
        {"tmux in rxvt: F11 is Shift-F1", tmuxInRxvt, "\x1b[23~", {E(ScanShiftF1)}},
        {"tmux in rxvt: Shift-F1 is Shift-F3", tmuxInRxvt, "\x1b[1;2P", {E(0x56)}},
        {"tmux in rxvt: Ctrl-F1 stays", tmuxInRxvt, "\x1b[1;5P", {E(ScanCtrlF1)}},
        // The console's keypad: grey - is never F4, grey / never F2.
        {"console grey -", console, "\x1bOS", {K('-')}},
        {"console grey +", console, "\x1bOl", {K('+')}},
        {"console grey /", console, "\x1bOQ", {K('/')}},
        {"console keypad 1, Num Lock on at start", console, "\x1bOq", {K('1')}},
        {"xterm F4", xterm, "\x1bOS", {E(0x3E)}},
        // xterm sends ESC O q only with Num Lock on: a digit.
        {"xterm keypad digits", xterm, "\x1bOq\x1bOr\x1bOs", {K('1'), K('2'), K('3')}},
        // kitty: the text a key typed (AltGr applied), Shift with a symbol as the symbol.
        {"kitty AltGr-q types @", xterm, "\x1b[113;;64u", {K('@')}},
        {"kitty Shift-a with text", xterm, "\x1b[97:65;2;65u", {K('A')}},
        {"kitty Alt-+ with its shifted key", xterm, "\x1b[61:43;4u", {K('+')}},
        {"kitty Alt-+ without it", xterm, "\x1b[61;4u", {K('+')}},
        {"kitty keypad End is End", xterm, "\x1b[57424u", {E(ScanEnd)}},
        {"kitty keypad Home is Home", xterm, "\x1b[57423u", {E(ScanHome)}},
        {"kitty modifier keys are dropped", xterm, "\x1b[57441u\x1b[57442;5u", {}},
        // Complete sequences that mean no key the program knows are dropped, never typed.
        {"unknown CSI ~ number", xterm, "\x1b[99~x", {K('x')}},
        {"unknown rxvt number", Rxvt, "\x1b[99$x", {K('x')}},
        {"unknown final byte", xterm, "\x1b[1;2Xx", {K('x')}},
        {"F13 and up from kitty", xterm, "\x1b[57376u", {}},
        {"unknown SS3 letter", xterm, "\x1bOzx", {K('x')}},
    };
    for (const Case& c : cases) {
        KeyDecoder d;
        d.SetKeyboard(c.setup);
        std::vector<InputEvent> out;
        d.Feed(c.bytes, out);
        // Brings out anything still held, so that leftover bytes show up as extra keys and fail
        // the comparison.
        d.Timeout(out);
        std::vector<KeyText> got;
        // Reads the key member without looking at the event's kind, so the cases above must hold
        // keyboard input only.
        for (const auto& e : out) got.push_back(e.key.key);
        EXPECT_EQ(got, c.keys) << c.name;
    }
    // The plus of the kitty rows above is grey +, as Alt-+ is where the keypad has none.
    KeyDecoder d;
    std::vector<InputEvent> out;
    // The first is code 61 (=) with modifier 4, which is 1 + Shift + Alt, and no shifted form
    // given, yet it must come out as +. The second is the keypad's own plus with the Num Lock bit
    // set and 43 (+) as its text.
    d.Feed("\x1b[61;4u\x1b[57413;129;43u", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key.scan, ScanGreyPlus);
    EXPECT_EQ(out[1].key.scan, ScanGreyPlus);
}

// The first argument is TERM, the second the TERM of tmux's client. Under tmux the client decides
// the kind, because its keys are the ones pressed; with no client known the kind stays Unknown,
// though the tmux member is still true for "screen".
TEST(KeyDecoder, KeyboardSetupFollowsTheTerminalAndTmuxsClient) {
    EXPECT_EQ(KeyboardSetupFor("xterm-256color", ""), (KeyboardSetup{KeyboardKind::Xterm, false}));
    EXPECT_EQ(KeyboardSetupFor("rxvt-unicode-256color", ""), (KeyboardSetup{KeyboardKind::Rxvt, false}));
    EXPECT_EQ(KeyboardSetupFor("linux", ""), (KeyboardSetup{KeyboardKind::LinuxConsole, false}));
    EXPECT_EQ(KeyboardSetupFor("tmux-256color", "rxvt-unicode"), (KeyboardSetup{KeyboardKind::Rxvt, true}));
    EXPECT_EQ(KeyboardSetupFor("tmux-256color", "xterm"), (KeyboardSetup{KeyboardKind::Xterm, true}));
    EXPECT_EQ(KeyboardSetupFor("screen", ""), (KeyboardSetup{KeyboardKind::Unknown, true}));
    KeyDecoder console;
    console.SetKeyboard(KeyboardSetupFor("linux", ""));
    EXPECT_TRUE(console.NumLock());   // as a PC boots
    KeyDecoder x;
    x.SetKeyboard(KeyboardSetupFor("xterm", ""));
    EXPECT_FALSE(x.NumLock());        // the X server applies Num Lock itself
}

TEST(KeyDecoder, OldMouseReportsAreClicksNotText) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // ESC [ M then button, column and row, each plus 32: left press at 10,5, release (3).
    d.Feed("\x1b[M\x20\x2a\x25\x1b[M\x23\x2a\x25", out);
    // Twelve bytes must make exactly two reports. The three bytes after ESC [ M are data, though
    // they are printable (here a space, * and %), and must not leak out as typed keys.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, InputEvent::Mouse);
    EXPECT_EQ(out[0].mouse, (MouseReport{0, false, false, 10, 5}));
    // Code 3 says only that some button came up, without naming it; the report expected here
    // carries button 0, the one pressed just before.
    EXPECT_EQ(out[1].mouse, (MouseReport{0, false, true, 10, 5}));
}

TEST(KeyDecoder, RepliesFocusReportsAndNoiseAreDropped) {
    KeyDecoder d;
    std::vector<InputEvent> out;
    // A device attributes reply, focus gained, focus lost, a reply about kitty's keyboard flags,
    // and a key number with no meaning here. None of them may reach the program as a key.
    d.Feed("\x1b[?1;2c\x1b[I\x1b[O\x1b[?1u\x1b[99~", out);
    EXPECT_TRUE(out.empty());
    // A sequence that never ends is given up, not held for ever.
    d.Feed("\x1b[" + std::string(200, '1'), out);
    d.Feed("z", out);
    d.Timeout(out);
    ASSERT_FALSE(out.empty());
    // Only the last key is checked: how many of the 200 digits come out is left open, but the z
    // typed after them must arrive.
    EXPECT_EQ(out.back().key.key, K('z'));
    EXPECT_FALSE(d.Pending());
    // A control byte straight after the introducer ends it: the keys behind it come at
    // once instead of being held (and lost when more keep coming).
    out.clear();
    d.Feed("\x1b[\x01" + std::string(100, 'a'), out);
    EXPECT_FALSE(d.Pending());
    // The Ctrl-A that broke off the sequence plus the 100 letters; the ESC [ before it gives no
    // key of its own.
    ASSERT_EQ(out.size(), 101u);
    EXPECT_EQ(out[0].key.key, K(0x01));
    EXPECT_EQ(out[100].key.key, K('a'));
}

// The SGR form is button;column;row, closed by M for a press or motion and by m for a release.
// Unlike the older form, a release names its button.
TEST(KeyDecoder, SgrMouseReports) {
    struct MouseRow {
        const char* bytes;
        MouseReport want;
    };
    // The button number carries flags: 32 marks motion, so 35 is 32 + 3, the pointer moving with
    // no button held, and 16 marks Ctrl, which is dropped to leave button 0.
    const MouseRow rows[] = {
        {"\x1b[<0;10;5M", {0, false, false, 10, 5}},
        {"\x1b[<0;10;5m", {0, false, true, 10, 5}},
        {"\x1b[<2;80;25M", {2, false, false, 80, 25}},
        {"\x1b[<32;11;6M", {0, true, false, 11, 6}},
        {"\x1b[<35;12;7M", {3, true, false, 12, 7}},
        {"\x1b[<16;3;4M", {0, false, false, 3, 4}},   // Ctrl held: still the left button
    };
    for (const auto& row : rows) {
        KeyDecoder d;
        std::vector<InputEvent> out;
        d.Feed(row.bytes, out);
        // The message starts one byte in, so that a failure does not send a raw ESC, and with it a
        // live sequence, to the terminal showing it.
        ASSERT_EQ(out.size(), 1u) << row.bytes + 1;
        EXPECT_EQ(out[0].kind, InputEvent::Mouse);
        EXPECT_EQ(out[0].mouse, row.want) << row.bytes + 1;
    }
    KeyDecoder d;
    std::vector<InputEvent> out;
    // Wheel steps arrive as buttons 64 and 65 and must give no event at all, or scrolling would be
    // taken for clicks.
    d.Feed("\x1b[<64;1;1M\x1b[<65;1;1M", out);  // the wheel
    EXPECT_TRUE(out.empty());
}

// ScanOfChar names the physical key, so a letter's case makes no difference, and 0 means that no
// key types the character, as for 82h. AltLetterScan covers letters only: '5' gives 0, and Alt
// with a digit has codes of its own, such as 78h for Alt-1 in the table.
TEST(KeyDecoder, ScanCodesOfOrdinaryKeys) {
    EXPECT_EQ(ScanOfChar('q'), 0x10);
    EXPECT_EQ(ScanOfChar('M'), 0x32);
    EXPECT_EQ(ScanOfChar('0'), 0x0B);
    EXPECT_EQ(ScanOfChar('\r'), 0x1C);
    EXPECT_EQ(ScanOfChar('\t'), 0x0F);
    EXPECT_EQ(ScanOfChar(0x1B), 0x01);
    EXPECT_EQ(ScanOfChar(' '), 0x39);
    EXPECT_EQ(ScanOfChar(0x82), 0);
    EXPECT_EQ(AltLetterScan('x'), 0x2D);
    EXPECT_EQ(AltLetterScan('5'), 0);
}

}  // namespace
}  // namespace quirls
