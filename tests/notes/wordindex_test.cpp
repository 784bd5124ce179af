// Word hashing and word lists.
#include <gtest/gtest.h>

#include "notes/wordindex.h"
#include "tests/datafile/fixture.h"

namespace quirls {
namespace {

using testing::Warnings;

// Expected lists are written as words and compared with ListOf's result as whole vectors, so order
// and repeats count as well as the hash values.
std::vector<std::uint16_t> HashesOf(std::initializer_list<const char*> words) {
    std::vector<std::uint16_t> out;
    for (const char* w : words) out.push_back(WordHash(w));
    return out;
}

std::vector<std::uint16_t> ListOf(std::vector<Text> lines) {
    WordList list;
    BuildWordList(lines, list);
    auto h = list.Hashes();
    return {h.begin(), h.end()};
}

TEST(WordHash, IsCrc16XmodemOverTheUpperCasedWord) {
    EXPECT_EQ(WordHash("123456789"), 0x31C3);   // the CRC-16/XMODEM check value
    EXPECT_EQ(WordHash(""), 0);
    EXPECT_EQ(WordHash("A"), WordHash("a"));
    EXPECT_EQ(WordHash("A"), 0x58E5);
    EXPECT_EQ(WordHash("stop"), WordHash("STOP"));
    // The same letters in another order must hash differently, which a plain sum of the bytes
    // would not do.
    EXPECT_NE(WordHash("STOP"), WordHash("POTS"));
}

TEST(BuildWordList, CutsWordsAtEverySeparatorAndLineEnd) {
    struct Case {
        std::vector<Text> lines;
        std::vector<std::uint16_t> expected;
    };
    // The apostrophe cuts Don't into DON and T, while the digit in 2day belongs to the word. Bytes
    // 82h and 8Bh, accented letters in CP437, separate too, so the fifth case gives NA, VE, CAF
    // and S. Lines of separators alone give an empty list.
    const Case cases[] = {
        {{"Don't stop 2day"}, HashesOf({"DON", "T", "STOP", "2DAY"})},
        {{"x"}, HashesOf({"X"})},
        {{"ends in a"}, HashesOf({"ENDS", "IN", "A"})},
        {{Text::FromBytes("caf\x82")}, HashesOf({"CAF"})},
        {{Text::FromBytes("na\x8bve caf\x82s")}, HashesOf({"NA", "VE", "CAF", "S"})},
        {{"cat", "dog"}, HashesOf({"CAT", "DOG"})},          // no word across a line end
        {{"ca", "t"}, HashesOf({"CA", "T"})},
        {{"  --  ", "", "!?"}, {}},
        {{"repeat repeat"}, HashesOf({"REPEAT", "REPEAT"})},
        {{"tab\tsep,comma"}, HashesOf({"TAB", "SEP", "COMMA"})},
    };
    // Each case needs at least one line, because lines[0] labels a failure.
    for (const Case& c : cases) EXPECT_EQ(ListOf(c.lines), c.expected) << ToUtf8(c.lines[0]);
}

TEST(BuildWordList, StopsAt1999WordsWithAWarning) {
    struct Case {
        int words;
        std::uint16_t expectedCount;
        bool warned;
    };
    // 1998 words fit silently, 1999 are all stored but already warn, and 2500 are cut to 1999.
    for (Case c : {Case{1998, 1998, false}, Case{1999, 1999, true}, Case{2500, 1999, true}}) {
        Warnings().clear();
        testing::InstallTestHandlers();
        std::vector<Text> lines;
        // Ten words go on a line and the inner bound shortens the last one: 1998 words end with
        // w1990 to w1997.
        for (int i = 0; i < c.words; i += 10) {
            Text line;
            for (int j = i; j < std::min(i + 10, c.words); ++j) line += Text("w") + NumberToText(j) + ' ';
            lines.push_back(line);
        }
        WordList list;
        BuildWordList(lines, list);
        EXPECT_EQ(list.WordCount, c.expectedCount) << c.words;
        // The last hash kept belongs to word count - 1, W1998 in a full list, so the cut falls on
        // the end of the text.
        EXPECT_EQ(list.WordHashes[c.expectedCount - 1], WordHash(Text("W") + NumberToText(c.expectedCount - 1)));
        EXPECT_EQ(Warnings().size(), c.warned ? 1u : 0u) << c.words;
        if (c.warned) { EXPECT_EQ(Warnings()[0], "Unable to full index this quirl"); }
        testing::RemoveTestHandlers();
    }
}

TEST(WordListBytes, RoundTripAndDamagedCountsStayInBounds) {
    WordList list;
    BuildWordList(std::vector<Text>{"alpha beta gamma"}, list);
    std::vector<std::uint8_t> bytes = EncodeWordList(list);
    // A two-byte count, low byte first, then two bytes per hash: 8 bytes for three words.
    ASSERT_EQ(bytes.size(), 2u + 2 * 3);
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], WordHash("ALPHA") & 0xFF);
    WordList back;
    DecodeWordList(bytes, back);
    EXPECT_EQ(std::vector<std::uint16_t>(back.Hashes().begin(), back.Hashes().end()),
              std::vector<std::uint16_t>(list.Hashes().begin(), list.Hashes().end()));

    // A count beyond the hashes present, and one beyond 1999, are cut.
    bytes[0] = 200;
    DecodeWordList(bytes, back);
    EXPECT_EQ(back.WordCount, 3);
    // The count and the bytes agree on 2500 hashes, so only the limit on the list can shorten this
    // one.
    std::vector<std::uint8_t> big(2 + 2 * 2500, 0x11);
    big[0] = 2500 & 0xFF;
    big[1] = 2500 >> 8;
    DecodeWordList(big, back);
    EXPECT_EQ(back.WordCount, MaxIndexedWords);
    // One byte cannot hold the count. `back` still has 1999 words from the step before, so the
    // decoder must reset it.
    DecodeWordList(std::vector<std::uint8_t>{7}, back);
    EXPECT_EQ(back.WordCount, 0);
}

}  // namespace
}  // namespace quirls
