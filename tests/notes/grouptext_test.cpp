// The group text format on its own: tag lines, the line reader, the separator rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "datafile/settings.h"
#include "tests/notes/groupfile_fixture.h"
#include "notes/grouptext.h"
#include "platform/country.h"
#include "tui/datetime.h"

namespace quirls {
namespace {

struct ReadQuirl {
    QuirlSettings settings;
    std::vector<Text> lines;
    GroupQuirlEnd end = GroupQuirlEnd::EndOfFile;
};

// Reads a whole file as the import does: one quirl after another until the end.
std::vector<ReadQuirl> ReadAll(const std::string& bytes, GroupReadOptions options) {
    GroupTextSource source(bytes);
    std::vector<ReadQuirl> quirls;
    while (!source.AtEnd()) {
        ReadQuirl q;
        q.end = ReadGroupQuirl(source, options, q.settings, q.lines);
        quirls.push_back(q);
    }
    return quirls;
}

GroupReadOptions Options(const char* separator = "~", bool includeSeparator = false,
                         bool readSettings = true) {
    return GroupReadOptions{Text(separator), includeSeparator, readSettings};
}

class GroupTextTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Country; Country = CountryInfo{}; }
    void TearDown() override { Country = saved_; }
    CountryInfo saved_;
};

TEST_F(GroupTextTest, TagLinesFollowTheFixedOrderAndSkipZeroFields) {
    QuirlSettings s;
    s.Created = At(1992, 6, 15, 9, 5, 30);
    EXPECT_EQ(GroupTagLines(s), "<<CREATED:06/15/92 09:05>>\n");

    s.Modified = At(2001, 1, 2, 23, 59);
    s.Activate = At(2030, 12, 31, 0, 0);
    s.Duration = 65535;
    s.Priority = 7;
    s.Project = 20;
    s.Flags = ProtectedFlag | EncryptedFlag;
    s.Unindexed = 1;
    EXPECT_EQ(GroupTagLines(s),
              "<<CREATED:06/15/92 09:05>>\n"
              "<<MODIFIED:01/02/01 23:59>>\n"
              "<<ACTIVATE:12/31/30 00:00>>\n"
              "<<DURATION:65535>>\n"
              "<<PRIORITY:7>>\n"
              "<<PROJECT:20>>\n"
              "<<PROTECT>>\n"
              "<<UNINDEXED>>\n"
              "<<ENCRYPT>>\n");
}

TEST_F(GroupTextTest, QuirlIsWrittenAsTagsTextAndSeparatorInUtf8) {
    QuirlSettings s;
    s.Created = At(1992, 6, 15, 9, 5);
    std::vector<Text> lines = {Text::FromBytes("caf\x82"), Text(""), Text("end")};
    std::string out;
    AppendGroupQuirl(out, s, lines, false, Text("~"));
    EXPECT_EQ(out, "caf\xC3\xA9\n\nend\n~\n");
    out.clear();
    AppendGroupQuirl(out, s, lines, true, Text("~"));
    EXPECT_EQ(out, "<<CREATED:06/15/92 09:05>>\ncaf\xC3\xA9\n\nend\n~\n");
}

// Export then import under each date order gives the dates (seconds dropped), numbers,
// switches and text back.
TEST_F(GroupTextTest, TwoQuirlsRoundTripUnderEveryDateOrder) {
    for (std::uint8_t order : {0, 1, 2}) {
        SCOPED_TRACE(int(order));
        Country.DateOrder = order;
        Country.DateSeparator = order == 1 ? '.' : '/';

        QuirlSettings a;
        a.Created = At(1991, 2, 28, 13, 45, 58);
        a.Modified = At(2026, 12, 20, 22, 1, 6);
        a.Activate = At(2079, 12, 31, 23, 59, 10);
        a.Duration = 300;
        a.Priority = 255;
        a.Project = 3;
        a.Flags = ProtectedFlag | EncryptedFlag;
        a.Unindexed = 1;
        QuirlSettings b;
        b.Created = At(1980, 1, 1, 0, 0);
        std::vector<Text> textA = {Text("first quirl"), Text("  indented"), Text("")};
        std::vector<Text> textB = {Text("second")};

        std::string file;
        AppendGroupQuirl(file, a, textA, true, Text("~~"));
        AppendGroupQuirl(file, b, textB, true, Text("~~"));
        auto read = ReadAll(file, Options("~~"));
        ASSERT_EQ(read.size(), 2u);

        const QuirlSettings& ra = read[0].settings;
        EXPECT_EQ(ra.Created, At(1991, 2, 28, 13, 45));
        EXPECT_EQ(ra.Modified, At(2026, 12, 20, 22, 1));
        EXPECT_EQ(ra.Activate, At(2079, 12, 31, 23, 59));
        EXPECT_EQ(ra.Duration, 300);
        EXPECT_EQ(ra.Priority, 255);
        EXPECT_EQ(ra.Project, 3);
        EXPECT_EQ(ra.Flags, ProtectedFlag | EncryptedFlag);
        EXPECT_EQ(ra.Unindexed, 1);
        EXPECT_EQ(read[0].lines, textA);
        EXPECT_EQ(read[0].end, GroupQuirlEnd::Separator);

        const QuirlSettings& rb = read[1].settings;
        EXPECT_EQ(rb.Created, At(1980, 1, 1, 0, 0));
        EXPECT_EQ(rb.Modified, 0u);
        EXPECT_EQ(rb.Activate, 0u);
        EXPECT_EQ(rb.Flags, 0);
        EXPECT_EQ(rb.Unindexed, 0);
        EXPECT_EQ(rb.Project, 0);
        EXPECT_EQ(read[1].lines, textB);
    }
}

struct TagCase {
    const char* line;
    PackedDateTime created;
    std::uint16_t duration;
    std::uint8_t priority;
    std::uint8_t project;
    std::uint8_t flags;
    bool scrambled;
};

// Each tag line applied to fresh settings with Created preset to 1 (so a tag that sets 0
// shows); the table reads as "this line gives these fields".
TEST_F(GroupTextTest, TagValuesAreReadOrSetToZero) {
    const PackedDateTime preset = 1;
    const TagCase cases[] = {
        {"<<CREATED:06/15/92 09:05>>", At(1992, 6, 15, 9, 5), 0, 0, 0, 0, false},
        {"<<CREATED:02/30/91 12:00>>", 0, 0, 0, 0, 0, false},     // no 30 February
        {"<<CREATED:12/25/91 24:00>>", 0, 0, 0, 0, 0, false},     // hour above 23
        {"<<CREATED:12/25/91 10:60>>", 0, 0, 0, 0, 0, false},     // minute above 59
        {"<<CREATED:06/15/92>>", 0, 0, 0, 0, 0, false},           // no time
        {"<<CREATED:>>", 0, 0, 0, 0, 0, false},
        {"<<CREATED:06-15-92 09.05>>", At(1992, 6, 15, 9, 5), 0, 0, 0, 0, false},  // separators not checked
        {"<<DURATION:12>>", preset, 12, 0, 0, 0, false},
        {"<<DURATION:70000>>", preset, 70000 & 0xFFFF, 0, 0, 0, false},
        {"<<DURATION:x1>>", preset, 0, 0, 0, 0, false},
        {"<<DURATION:>>", preset, 0, 0, 0, 0, false},
        {"<<DURATION:-4>>", preset, 0, 0, 0, 0, false},
        {"<<PRIORITY:258>>", preset, 0, 2, 0, 0, false},          // low byte
        {"<<PROJECT:20>>", preset, 0, 0, 20, 0, false},
        {"<<PROJECT:21>>", preset, 0, 0, 0, 0, false},            // beyond the table
        {"<<PROJECT:261>>", preset, 0, 0, 5, 0, false},           // low byte
        {"<<PROTECT>>", preset, 0, 0, 0, ProtectedFlag, false},
        {"<<ENCRYPT>>", preset, 0, 0, 0, EncryptedFlag, false},
        {"<<SOURCEENCRYPTED>>", preset, 0, 0, 0, 0, true},
        {"<<protect>>", preset, 0, 0, 0, 0, false},               // tags are upper case
        {"<<UNKNOWN>>", preset, 0, 0, 0, 0, false},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.line);
        QuirlSettings s;
        s.Created = preset;
        bool scrambled = false;
        ApplyGroupTag(Text(c.line), s, scrambled);
        EXPECT_EQ(s.Created, c.created);
        EXPECT_EQ(s.Duration, c.duration);
        EXPECT_EQ(s.Priority, c.priority);
        EXPECT_EQ(s.Project, c.project);
        EXPECT_EQ(s.Flags, c.flags);
        EXPECT_EQ(scrambled, c.scrambled);
    }
}

TEST_F(GroupTextTest, UnindexedTagAndUnknownTagIsDroppedFromText) {
    auto read = ReadAll("<<UNINDEXED>>\n<<QUOTED TAG>> in text\nbody\n~\n", Options());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].settings.Unindexed, 1);
    EXPECT_EQ(read[0].lines, std::vector<Text>{Text("body")});
}

TEST_F(GroupTextTest, ReadSettingsOffKeepsTagsAsText) {
    auto read = ReadAll("<<CREATED:06/15/92 09:05>>\n<<PROTECT>>\nbody\n~\n", Options("~", false, false));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text("<<CREATED:06/15/92 09:05>>"),
                                                Text("<<PROTECT>>"), Text("body")}));
    EXPECT_EQ(read[0].settings.Created, 0u);
    EXPECT_EQ(read[0].settings.Flags, 0);
}

TEST_F(GroupTextTest, SeparatorIsCutOutOfItsLineUnlessIncluded) {
    const std::string file = "one\nend of note ~!~ more\ntwo\n~!~\n";
    auto cut = ReadAll(file, Options("~!~"));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[0].lines, (std::vector<Text>{Text("one"), Text("end of note  more")}));
    EXPECT_EQ(cut[1].lines, std::vector<Text>{Text("two")});   // a bare separator line leaves nothing

    auto kept = ReadAll(file, Options("~!~", true));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].lines, (std::vector<Text>{Text("one"), Text("end of note ~!~ more")}));
    EXPECT_EQ(kept[1].lines, (std::vector<Text>{Text("two"), Text("~!~")}));
}

TEST_F(GroupTextTest, QuirlsWithoutTextReadAsEmpty) {
    // Only tags, then nothing between two separators, then a last quirl without separator.
    auto read = ReadAll("<<PROTECT>>\n~\n~\nlast", Options());
    ASSERT_EQ(read.size(), 3u);
    EXPECT_TRUE(read[0].lines.empty());
    EXPECT_TRUE(read[1].lines.empty());
    EXPECT_EQ(read[2].lines, std::vector<Text>{Text("last")});
    EXPECT_EQ(read[2].end, GroupQuirlEnd::EndOfFile);
    EXPECT_TRUE(ReadAll("", Options()).empty());
}

// The recovery tool's form of an encrypted quirl: the text lines scrambled byte for byte,
// a plain separator line.
TEST_F(GroupTextTest, SourceEncryptedLinesAreUnscrambled) {
    // E0h and FEh scramble to the control bytes 1Fh and 01h: raw lines keep them.
    auto scramble = [](std::string s) { for (char& c : s) c = static_cast<char>(c ^ ScrambleMask); return s; };
    std::string plain1 = "Secret \x82 line \xE0\xFE";
    std::string file = "<<ENCRYPT>>\n<<SOURCEENCRYPTED>>\n" + scramble(plain1) + "\r\n" +
                       scramble("Two") + "\r\n~\r\nnext plain\n~\n";
    auto read = ReadAll(file, Options());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].settings.IsEncrypted());
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text::FromBytes(plain1), Text("Two")}));
    EXPECT_EQ(read[1].lines, std::vector<Text>{Text("next plain")});   // scrambling ends with the quirl

    // A plain separator line that holds more text than a line is broken as plain lines are.
    read = ReadAll("<<SOURCEENCRYPTED>>\n" + scramble("Two") + "\r\n~" + std::string(120, 'x') + "\r\n", Options());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text("Two"), Text::FromBytes(std::string(70, 'x')),
                                                Text::FromBytes(std::string(50, 'x'))}));
}

// The characters whose scrambled bytes would break a raw line, and the lines whose scrambled
// form would read as the separator or as a tag, come back from the recovery form byte for
// byte; the lines that need none of this are written as their raw scrambled bytes.
TEST_F(GroupTextTest, EveryEncryptedQuirlRoundTripsInTheRecoveryForm) {
    auto scramble = [](std::string s) { for (char& c : s) c = static_cast<char>(c ^ ScrambleMask); return s; };
    const Text separator("~!~");
    std::string everyByte;
    for (int c = 0; c < 256; ++c) everyByte.push_back(static_cast<char>(c));
    // Each case is the line as the body block holds it (scrambled); its text is the unscrambled form.
    struct Case {
        std::string stored;
        bool raw;   // written as these bytes
    } cases[] = {
        {scramble("plain words"), true},
        {"", true},
        {"before \r after", false},
        {"\nx", false},
        {"\r\n", false},
        {"ends ~!~", false},
        {"<<PROTECT>>", false},                  // would set a switch
        {"<<SCRAMBLEDLINE:41>>", false},
        {"<<x", true},                            // "<<" without ">>" is text
        {everyByte.substr(0, 79), false},         // holds 0Ah and 0Dh
        {everyByte.substr(79, 79), true},
        {everyByte.substr(158, 79), true},
        {everyByte.substr(237), true},
        {"", true},                               // an empty last line
    };
    std::vector<Text> lines, stored;
    for (const Case& c : cases) {
        lines.push_back(Text::FromBytes(scramble(c.stored)));
        stored.push_back(Text::FromBytes(c.stored));
    }
    QuirlSettings s;
    s.Created = At(1992, 3, 25, 8, 15);
    s.Flags = EncryptedFlag | ProtectedFlag;
    s.Unindexed = 1;
    std::string file;
    AppendRecoveredQuirl(file, s, stored, separator);
    AppendRecoveredQuirl(file, QuirlSettings{}, std::vector<Text>{Text("next")}, separator);

    EXPECT_TRUE(file.starts_with("<<CREATED:03/25/92 08:15>>\n<<PROTECT>>\n<<ENCRYPT>>\n"
                                 "<<SOURCEENCRYPTED>>\n<<UNINDEXED>>\n"));
    const std::size_t body = file.find("<<UNINDEXED>>\n") + 13;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].stored.empty()) continue;
        EXPECT_EQ(file.find("\n" + cases[i].stored + "\n", body) != std::string::npos, cases[i].raw) << i;
    }
    auto read = ReadAll(file, Options("~!~"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].lines, lines);
    EXPECT_EQ(read[0].settings.Flags, EncryptedFlag | ProtectedFlag);
    EXPECT_EQ(read[0].settings.Unindexed, 1);
    EXPECT_EQ(read[1].lines, std::vector<Text>{Text("next")});
    EXPECT_FALSE(read[1].settings.IsEncrypted());
}

// A scrambled line longer than an editor line is broken where its text would be, as the
// same line in plain text is; an old recovery file (raw lines only, CR LF) reads as before.
TEST_F(GroupTextTest, LongScrambledLinesBreakAsTheirTextAndOldFilesRead) {
    auto scramble = [](std::string s) { for (char& c : s) c = static_cast<char>(c ^ ScrambleMask); return s; };
    std::string words;
    while (words.size() < 200) words += "word ";
    QuirlSettings s;
    s.Flags = EncryptedFlag;
    std::string recovered;
    AppendRecoveredQuirl(recovered, s, std::vector<Text>{Text::FromBytes(scramble(words))}, Text("~!~"));
    auto fromRecovered = ReadAll(recovered, Options("~!~"));
    auto fromPlain = ReadAll(words + "\n~!~\n", Options("~!~"));
    ASSERT_EQ(fromRecovered.size(), 1u);
    ASSERT_EQ(fromPlain.size(), 1u);
    EXPECT_GT(fromPlain[0].lines.size(), 2u);
    EXPECT_EQ(fromRecovered[0].lines, fromPlain[0].lines);

    std::string old = "<<CREATED:06/15/92 09:05>>\r\n<<ENCRYPT>>\r\n<<SOURCEENCRYPTED>>\r\n<<UNINDEXED>>\r\n" +
                      scramble("one") + "\r\n" + scramble("") + "\r\n" + scramble("three") + "\r\n~!~\r\n";
    auto read = ReadAll(old, Options("~!~"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text("one"), Text(""), Text("three")}));
    EXPECT_EQ(read[0].settings.Unindexed, 1);
    EXPECT_TRUE(read[0].settings.IsEncrypted());
    // With the separator kept in the quirl, the plain separator line is kept as it reads.
    read = ReadAll(old, Options("~!~", true));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines.back(), Text("~!~"));
}

TEST_F(GroupTextTest, Utf8AndCp437LinesAreBothRead) {
    auto read = ReadAll("caf\xC3\xA9, na\xC3\xAFve, \xC2\xBD\n"   // UTF-8
                        "caf\x82 \xAB\n"                         // CP437 bytes (not UTF-8)
                        "\xE2\x98\xBA \xE2\x8C\x82\n~\n",        // glyphs of 01h and 7Fh
                        Options());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text::FromBytes("caf\x82, na\x8Bve, \xAB"),
                                                Text::FromBytes("caf\x82 \xAB"),
                                                Text::FromBytes("\x01 \x7F")}));
}

TEST_F(GroupTextTest, LineEndsTabsAndControlBytes) {
    auto read = ReadAll("a\r\nb\rc\nd\te\x01\x1A" "f\r\n\r\n~", Options());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, (std::vector<Text>{Text("a"), Text("b"), Text("c"), Text("d ef"),
                                                Text("")}));
}

TEST_F(GroupTextTest, LongLinesAreBrokenAtABlank) {
    std::string line79(79, 'x');
    std::string noBlanks(100, 'y');
    std::string words;
    while (words.size() < 120) words += "word ";
    auto read = ReadAll(line79 + "\n" + noBlanks + "\n" + words + "\n~\n", Options());
    ASSERT_EQ(read.size(), 1u);
    const auto& lines = read[0].lines;
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].size(), 79u);                 // an editor line comes back whole
    EXPECT_EQ(lines[1], Text(std::string(70, 'y').c_str()));
    EXPECT_EQ(lines[2], Text(std::string(30, 'y').c_str()));
    EXPECT_EQ(lines[3].size(), 75u);                 // up to and with the blank at column 75
    EXPECT_EQ(lines[3][74], ' ');
    EXPECT_EQ((lines[3] + lines[4]).bytes(), words);
}

TEST_F(GroupTextTest, LowMemoryCutsTheQuirlAndReadingGoesOn) {
    GroupTextSource source("1\n2\n3\n~\n4\n~\n");
    GroupReadOptions options = Options();
    int calls = 0;
    MemoryLowCheck lowAfterTwoLines = [&](std::size_t) { return ++calls == 2; };
    QuirlSettings s;
    std::vector<Text> lines;
    EXPECT_EQ(ReadGroupQuirl(source, options, s, lines, lowAfterTwoLines), GroupQuirlEnd::LowMemory);
    EXPECT_EQ(lines, (std::vector<Text>{Text("1"), Text("2")}));
    lines.clear();
    EXPECT_EQ(ReadGroupQuirl(source, options, s, lines, lowAfterTwoLines), GroupQuirlEnd::Separator);
    EXPECT_EQ(lines, std::vector<Text>{Text("3")});
}

// A source that hands out its bytes a few at a time, as a slow file or pipe would.
class TrickleSource : public ByteSource {
public:
    TrickleSource(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
    std::size_t Read(char* out, std::size_t count) override {
        std::size_t n = std::min({count, step_, bytes_.size() - pos_});
        std::copy_n(bytes_.data() + pos_, n, out);
        pos_ += n;
        return n;
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool Rewind() override { pos_ = 0; return true; }

private:
    std::string bytes_;
    std::size_t step_;
    std::size_t pos_ = 0;
};

std::vector<Text> Lines(GroupLineSource& source) {
    std::vector<Text> lines;
    while (!source.AtEnd() && lines.size() < 100000) lines.push_back(source.ReadLine(false));
    return lines;
}

// The stream gives the same lines however the file's bytes arrive, whatever falls on a
// boundary: a CR LF, a UTF-8 character, a line of many thousand bytes, a byte-order mark.
TEST_F(GroupTextTest, TheStreamGivesTheSameLinesHoweverTheBytesArrive) {
    std::string longUtf8;
    for (int i = 0; i < 5000; ++i) longUtf8 += i % 7 == 0 ? " " : "\xC3\xA9";
    std::string longBlankless(9000, 'q');
    const std::string files[] = {
        "\xEF\xBB\xBF" "first\r\nsecond\r\n",
        "a\r\nb\rc\nd\te\x01" "f\r\n\r\n~",
        longUtf8 + "\r\n" + longBlankless + "\nend",
        "caf\x82 \xAB\ncaf\xC3\xA9\n",
    };
    const std::vector<std::vector<Text>> want = {
        {Text("first"), Text("second")},
        {Text("a"), Text("b"), Text("c"), Text("d ef"), Text(""), Text("~")},
        {}, {},
    };
    for (std::size_t f = 0; f < std::size(files); ++f) {
        GroupTextSource whole(files[f]);
        std::vector<Text> expected = Lines(whole);
        if (!want[f].empty()) {
            EXPECT_EQ(expected, want[f]) << f;
        }
        for (std::size_t step : {1u, 2u, 3u, 7u, 4095u, 4097u}) {
            GroupTextSource trickled(std::make_unique<TrickleSource>(files[f], step));
            EXPECT_EQ(Lines(trickled), expected) << "file " << f << ", " << step << " bytes at a time";
        }
    }
    // The long lines came apart into lines of at most 79 characters, every character kept.
    GroupTextSource longLines(longUtf8 + "\n");
    std::string joined;
    for (const Text& line : Lines(longLines)) {
        EXPECT_LE(line.size(), GroupLineLength);
        joined += std::string(line.bytes());
    }
    EXPECT_EQ(joined, FromUtf8(longUtf8).bytes());
}

// An endless file of one line (or of nothing but NUL bytes) is read in bounded memory, and
// the read check ends it.
class EndlessSource : public ByteSource {
public:
    explicit EndlessSource(char fill) : fill_(fill) {}
    std::size_t Read(char* out, std::size_t count) override {
        std::fill_n(out, count, fill_);
        return count;
    }
    std::int64_t Size() const override { return std::int64_t{1} << 40; }
    bool Rewind() override { return true; }

private:
    char fill_;
};

TEST_F(GroupTextTest, AnEndlessLineIsReadInPiecesUntilTheCheckStopsIt) {
    for (char fill : {'x', '\0'}) {
        GroupTextSource source(std::make_unique<EndlessSource>(fill));
        std::int64_t seen = 0;
        source.SetReadCheck([&](std::int64_t consumed) {
            seen = consumed;
            return consumed < 2 * 1024 * 1024;
        });
        std::size_t lines = 0;
        while (!source.AtEnd()) {
            Text line = source.ReadLine(false);
            EXPECT_LE(line.size(), GroupLineLength);
            ++lines;
        }
        EXPECT_TRUE(source.Stopped());
        EXPECT_GE(seen, 2 * 1024 * 1024);
        EXPECT_LT(seen, 3 * 1024 * 1024);
        if (fill == 'x') {
            EXPECT_GT(lines, 2u * 1024 * 1024 / 80);
        }
    }
}

// Every CP437 character from 20h to FFh, in lines up to the editor's 79, survives the trip.
TEST_F(GroupTextTest, EveryCharacterRoundTripsByteForByte) {
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c) all.push_back(static_cast<char>(c));
    std::vector<Text> lines;
    for (std::size_t i = 0; i < all.size(); i += 79) lines.push_back(Text::FromBytes(all.substr(i, 79)));
    QuirlSettings s;
    s.Created = At(2000, 2, 29, 12, 0);
    s.Flags = EncryptedFlag;
    std::string file;
    AppendGroupQuirl(file, s, lines, true, Text("~~~"));
    auto read = ReadAll(file, Options("~~~"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].lines, lines);
    EXPECT_TRUE(read[0].settings.IsEncrypted());
}

}  // namespace
}  // namespace quirls
