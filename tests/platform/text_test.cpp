/*
 * Checks the conversion between CP437 bytes and UTF-8 in both directions, the decoding of file
 * lines in either encoding, and the helpers that parse, format, upper-case and pad text.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

using namespace quirls;

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
    // An int counter, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int b = 1; b < 256; ++b) {
        Text t = Text::FromBytes(std::string(1, static_cast<char>(b)));
        EXPECT_EQ(FromUtf8(ToUtf8(t)), t) << "byte " << b;
    }
}

TEST(Cp437, DecodesUtf8AndKeepsOldDosLines) {
    struct Case { std::string raw; std::string cp437; };
    const Case cases[] = {
        {"caf\xC3\xA9, na\xC3\xAFve, \xC2\xBD", "caf\x82, na\x8Bve, \xAB"},
        {"caf\x82", "caf\x82"},                 // not UTF-8: a CP437 line from DOS
        {"\xE2\x82\xAC", "?"},                  // the euro sign has no CP437 form
        {"\xE2\x98\xBA\xE2\x8C\x82", "\x01\x7F"},  // the graphic glyphs
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeFileLine(c.raw), Text::FromBytes(c.cp437)) << c.raw;
}

TEST(TextHelpers, NumbersCaseAndPadding) {
    bool ok;
    EXPECT_EQ(TextToNumber(" 42 ", ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TextToNumber("-7", ok), -7);
    EXPECT_TRUE(ok);
    TextToNumber("4x", ok);
    EXPECT_FALSE(ok);
    TextToNumber("", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(NumberToText(5, 3), Text("  5"));
    // Only the ASCII letters change: 82h (é) stays, although CP437 has its capital at 90h.
    EXPECT_EQ(UpperCase(Text::FromBytes("caf\x82")), Text::FromBytes("CAF\x82"));
    EXPECT_EQ(PadRight("ab", 4, '.'), Text("ab.."));
}
