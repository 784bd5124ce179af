// Text from the terminal: the glyphs of 01h-1Fh and 7Fh typed and pasted as UTF-8 are text,
// raw control bytes stay keys, and a bracketed paste is typed as text with its own number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keydecoder.h"

namespace quirls {
namespace {

std::vector<DecodedKey> Decode(KeyDecoder& d, std::string_view bytes) {
    std::vector<InputEvent> out;
    d.Feed(bytes, out);
    std::vector<DecodedKey> keys;
    for (const InputEvent& e : out)
        if (e.kind == InputEvent::Key) keys.push_back(e.key);
    return keys;
}

std::vector<DecodedKey> Decode(std::string_view bytes) {
    KeyDecoder d;
    return Decode(d, bytes);
}

// The 32 bytes that CP437 draws as glyphs but that are also control codes.
std::vector<unsigned char> ControlGlyphs() {
    std::vector<unsigned char> bytes;
    for (unsigned char b = 0x01; b < 0x20; ++b) bytes.push_back(b);
    bytes.push_back(0x7F);
    return bytes;
}

std::string GlyphUtf8(unsigned char b) { return ToUtf8(Text(1, static_cast<char>(b))); }

TEST(TextInput, EveryControlGlyphTypedOrPastedIsText) {
    for (unsigned char b : ControlGlyphs()) {
        std::string utf8 = GlyphUtf8(b);
        ASSERT_GT(utf8.size(), 1u) << int(b);
        for (bool bracketed : {false, true}) {
            std::string bytes = bracketed ? "\x1b[200~" + utf8 + "\x1b[201~" : utf8;
            std::vector<DecodedKey> keys = Decode(bytes);
            ASSERT_EQ(keys.size(), 1u) << int(b) << (bracketed ? " pasted" : " typed");
            EXPECT_EQ(keys[0].key, Text(1, static_cast<char>(b))) << int(b);
            EXPECT_TRUE(IsGlyphKey(keys[0].key, keys[0].scan)) << int(b);
            EXPECT_EQ(keys[0].paste, bracketed ? 1u : 0u) << int(b);
        }
    }
}

TEST(TextInput, RawControlBytesStayKeys) {
    // Ctrl-letters, Enter, Tab, Esc and the erase characters are commands, never glyphs.
    const std::string raw[] = {"\x01", "\x07", "\r", "\t", "\x19", "\x1a", "\x08", "\x7f", "\x1c", "\x1f"};
    for (const std::string& bytes : raw) {
        KeyDecoder d;
        std::vector<InputEvent> out;
        d.Feed(bytes, out);
        d.Timeout(out);
        ASSERT_EQ(out.size(), 1u) << int(bytes[0]);
        EXPECT_FALSE(IsGlyphKey(out[0].key.key, out[0].key.scan)) << int(bytes[0]);
        EXPECT_EQ(out[0].key.paste, 0u);
    }
    KeyDecoder d;
    std::vector<InputEvent> out;
    d.Feed("\x1b", out);
    d.Timeout(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(IsGlyphKey(out[0].key.key, out[0].key.scan));
}

TEST(TextInput, NoBreakSpaceTypesABlank) {
    for (std::string bytes : {std::string("\xC2\xA0"), std::string("\x1b[200~\xC2\xA0\x1b[201~")}) {
        std::vector<DecodedKey> keys = Decode(bytes);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].key, Text(" "));
    }
}

// A letter that CP437 has no glyph for is "?" with its UTF-8 kept (typed, with Alt, pasted,
// or as kitty reports it), so a file name typed with it is that name, not a wild card.
TEST(TextInput, ALetterCp437CannotShowKeepsItsUtf8) {
    const std::string z = "\xC5\xBB";   // U+017B, Z with a dot above
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"typed", z, z},
        {"with Alt", "\x1b" + z, z},
        {"pasted", "\x1b[200~" + z + "\x1b[201~", z},
        {"kitty", "\x1b[379u", z},
        {"a real question mark", "?", ""},
        {"a letter CP437 has", "\xC3\xA9", ""},
    };
    for (const Case& c : cases) {
        std::vector<DecodedKey> keys = Decode(c.bytes);
        ASSERT_EQ(keys.size(), 1u) << c.name;
        EXPECT_EQ(keys[0].utf8, c.utf8) << c.name;
        if (!c.utf8.empty()) {
            EXPECT_EQ(keys[0].key, Text("?")) << c.name;
        }
    }
}

// What a paste gives, key by key: its line ends are Enter (CR LF once), a tab is Tab, and
// raw control bytes and escape sequences in it are dropped (their printable rest is text).
const std::string PasteBytes =
    "\x1b[200~a\r\nb\nc\rd\t\x07\x1b[Ae\xE2\x80\xA2\xC2\xA7\n\n\x1b[201~z";

std::string Describe(const std::vector<DecodedKey>& keys) {
    std::string s;
    for (const DecodedKey& k : keys) {
        if (k.key == Text("\r")) s += "<Enter>";
        else if (k.key == Text("\t")) s += "<Tab>";
        else s += ToUtf8(k.key);
        s += k.paste != 0 ? "" : "(typed)";
    }
    return s;
}

TEST(TextInput, APasteIsTypedAsText) {
    std::vector<DecodedKey> keys = Decode(PasteBytes);
    EXPECT_EQ(Describe(keys), "a<Enter>b<Enter>c<Enter>d<Tab>[Ae•§<Enter><Enter>z(typed)");
    EXPECT_EQ(keys[1].scan, 0x1C);   // a pasted line end is Enter
    EXPECT_EQ(keys[0].scan, 0x1E);   // a pasted letter has its key's scan code
}

TEST(TextInput, APasteSplitAtEveryByteGivesTheSameKeys) {
    std::string want = Describe(Decode(PasteBytes));
    for (std::size_t cut = 1; cut < PasteBytes.size(); ++cut) {
        KeyDecoder d;
        std::vector<DecodedKey> keys = Decode(d, PasteBytes.substr(0, cut));
        // Inside a paste nothing waits for the lone-Esc timeout, and a timeout changes nothing.
        if (d.InPaste()) {
            EXPECT_FALSE(d.Pending()) << cut;
            std::vector<InputEvent> out;
            d.Timeout(out);
            for (const InputEvent& e : out) keys.push_back(e.key);
        }
        std::vector<DecodedKey> rest = Decode(d, PasteBytes.substr(cut));
        keys.insert(keys.end(), rest.begin(), rest.end());
        EXPECT_EQ(Describe(keys), want) << "cut at " << cut;
    }
}

TEST(TextInput, EachPasteHasItsOwnNumberAndKeysAfterItAreKeys) {
    KeyDecoder d;
    std::vector<DecodedKey> keys = Decode(d, "\x1b[200~x\x1b[201~\x1b[200~y\x1b[201~\x1b[A");
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].paste, 1u);
    EXPECT_EQ(keys[1].paste, 2u);
    EXPECT_EQ(keys[2].key, ExtendedKey(ScanUp));
    EXPECT_EQ(keys[2].paste, 0u);
}

TEST(TextInput, APasteWithoutItsEndMarkCanBeEnded) {
    KeyDecoder d;
    Decode(d, "\x1b[200~abc\x1b[20");
    EXPECT_TRUE(d.InPaste());
    d.EndPaste();
    EXPECT_FALSE(d.InPaste());
    std::vector<DecodedKey> keys = Decode(d, "\x1b[A");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, ExtendedKey(ScanUp));
}

}  // namespace
}  // namespace quirls
