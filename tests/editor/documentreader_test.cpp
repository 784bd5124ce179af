// DocumentReader: recognition of the six kinds, their byte rules, and plain text files as
// they come from DOS and from Linux.
#include "editor/documentreader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quirls {
namespace {

std::vector<std::string> ReadAll(DocumentReader& reader) {
    std::vector<std::string> lines;
    while (!reader.AtEnd()) {
        lines.emplace_back(reader.ReadLine().bytes());
        if (lines.size() > 100000) break;   // a reader that never ends fails below
    }
    return lines;
}

std::vector<std::string> ReadBytes(std::string_view bytes) {
    auto reader = DocumentReader::FromBytes(bytes);
    return ReadAll(*reader);
}

// --- Fixtures built from the formats' byte rules ------------------------------------------

std::string Bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// WordStar up to 4: word ends marked with the top bit, soft returns 8Dh 0Ah, print controls.
std::string WordStar4Doc() {
    return "Quic\xEB brow\xEE \x02" "fox\x02 jump\xF3 ove\xF2 th\xE5 laz\xF9 do\xE7 \x8D\x0A"
           "Thi\xF3 i\xF3 \x13underlined\x13 tex\xF4 wit\xE8 a soft\x1Fhy\xF0hen\x8D\x0A"
           "Mor\xE5 word\xF3 her\xE5 \x0D\x0A"
           "\x1A" "after the end of file";
}

// WordStar 5: a header whose length word points at a closing 1Dh, records and escapes.
std::string WordStar5Doc() {
    std::string header(131, '\0');
    header[0] = 0x1D;
    header[1] = static_cast<char>(0x80);   // w = 128: the header's last byte is at w + 2
    header[4] = 0x50;
    header[130] = 0x1D;
    return header + "Hello \x1D" + Bytes({0x03, 0x00}) + "abcworld\x0D\x0A" + "Esc\x1BXYape\x0D\x0A";
}

// WordPerfect 5: "\xFFWPC", the text offset at byte 4, codes of every form.
std::string WordPerfect5Doc() {
    std::string header = "\xFFWPC" + Bytes({16, 0}) + std::string(10, 'h');
    return header + "Bold \xC3\x0C\xC3words\xC4\x0C\xC4 and\x0D" +
           "\xD0" + Bytes({0x01, 0x04, 0x00, 0x11, 0x22, 0x04, 0x00, 0x01}) + "\xD0margins\x0A" +
           "\xDA" + Bytes({0x05, 0x01, 0x02, 0x05}) + "\xDA" "font\xA9" "free \xE1Q" + Bytes({0}) + "end\x0A";
}

// Word for DOS: 31h BEh, byte 120 zero, the text from 128 to the end held at offset 14.
std::string WordDosDoc() {
    std::string text = "Word for DOS\x0D\x0Asecond\tline\x0D\x0A";
    std::string header(128, '\0');
    header[0] = 0x31;
    header[1] = static_cast<char>(0xBE);
    int end = 128 + static_cast<int>(text.size());
    header[14] = static_cast<char>(end & 0xFF);
    header[15] = static_cast<char>(end >> 8);
    return header + text + "\x01\x02" "FORMATTING RUNS";
}

// XyWrite: commands in guillemets.
std::string XyWriteDoc() { return "\xAEMDBO\xAF" "Bold\xAEMDNM\xAF text\x0D\x0Anext line\x0D\x0A"; }

TEST(DocumentReader, RecognisesEveryKind) {
    struct Case { const char* name; std::string bytes; DocumentKind kind; };
    std::string marks;
    for (int i = 0; i < 15; ++i) marks += "wor\xE4 ";
    // Fourteen marks among many plain words are a few special letters of a CP437 text.
    std::string fewMarks;
    for (int i = 0; i < 14; ++i) fewMarks += "wor\xE4 plain words here ";
    const Case cases[] = {
        {"plain", "just text\r\n", DocumentKind::PlainText},
        {"empty", "", DocumentKind::PlainText},
        {"wordstar5", WordStar5Doc(), DocumentKind::WordStar5},
        {"wordstar4", WordStar4Doc(), DocumentKind::WordStar4},
        {"15 marks", marks, DocumentKind::WordStar4},
        {"14 marks", fewMarks, DocumentKind::PlainText},
        {"wordperfect5", WordPerfect5Doc(), DocumentKind::WordPerfect5},
        {"word", WordDosDoc(), DocumentKind::WordDos},
        {"xywrite", XyWriteDoc(), DocumentKind::XyWrite},
        {"one guillemet", "a \xAE b", DocumentKind::PlainText},
        {"unbalanced guillemets", "\xAE\xAE\xAE\xAF", DocumentKind::PlainText},
        {"wordstar5 without closing 1Dh", Bytes({0x1D, 0x10, 0x00, 0x00, 0x50}) + "text", DocumentKind::PlainText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentReader::Recognise(c.bytes, c.bytes.size()), c.kind) << c.name;
        EXPECT_EQ(DocumentReader::FromBytes(c.bytes)->Kind(), c.kind) << c.name;
    }
}

// UTF-8 texts whose bytes would count for XyWrite («» AEh AFh) or WordStar (a top-bit byte
// before a blank): "maïs" and "boîte", box drawing, Cyrillic, "®" and "¯".
TEST(DocumentReader, Utf8TextIsPlainTextWhateverItsBytes) {
    struct Case { const char* name; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"french", "Le ma\xC3\xAFs pousse.\nUne bo\xC3\xAEte.\nDeux bo\xC3\xAEtes de ma\xC3\xAFs.\nFin.\nVoil\xC3\xA0.\n",
         {"Le ma\x8Bs pousse.", "Une bo\x8Cte.", "Deux bo\x8Ctes de ma\x8Bs.", "Fin.", "Voil\x85."}},
        {"box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \n\xE2\x94\x82 a \xE2\x94\x82 \n\xE2\x94\x94\xE2\x94\x80\xE2\x94\x98 \n",
         {"\xDA\xC4\xBF ", "\xB3 a \xB3 ", "\xC0\xC4\xD9 "}},
        {"cyrillic", "\xD0\xAF \xD0\xAE \xD0\xAF\xD0\xAE \xD0\xAF \n\xD0\xAE\n", {"? ? ?? ? ", "?"}},
        {"registered and macron", "\xC2\xAE \xC2\xAF \xC2\xAE\xC2\xAF\nend\n", {"? ? ??", "end"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentReader::Recognise(c.bytes, c.bytes.size()), DocumentKind::PlainText) << c.name;
        EXPECT_EQ(ReadBytes(c.bytes), c.lines) << c.name;
    }
    // The head of a longer file cut in the middle of a character.
    std::string longer;
    while (longer.size() < 3000) longer += "ma\xC3\xAFs bo\xC3\xAEte ";
    std::size_t cut = longer.find('\xC3', 1990) + 1;
    EXPECT_EQ(DocumentReader::Recognise(std::string_view(longer).substr(0, cut), longer.size()), DocumentKind::PlainText);
}

TEST(DocumentReader, ByteOrderMarkIsDropped) {
    EXPECT_EQ(ReadBytes("\xEF\xBB\xBF" "first\r\nsecond"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(ReadBytes("\xEF\xBB\xBF" "caf\xC3\xA9\n"), (std::vector<std::string>{"caf\x82"}));
    EXPECT_EQ(ReadBytes("\xEF\xBB\xBF"), (std::vector<std::string>{}));
    // Only at the start: a later one is a character like any other ("?" in CP437).
    EXPECT_EQ(ReadBytes("a\n\xEF\xBB\xBF" "b\n"), (std::vector<std::string>{"a", "?b"}));
}

// A WordStar 4 document as WordStar saves it: the last letter of every word before a blank
// with its top bit set, paragraph lines ended by soft returns, the last by a hard one, the
// file filled to whole 128-byte records with 1Ah.
std::string WordStar4Short(const std::vector<std::string>& lines) {
    std::string doc;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string l = lines[i];
        for (std::size_t p = 1; p < l.size(); ++p)
            if (l[p] == ' ' && l[p - 1] != ' ') l[p - 1] = static_cast<char>(l[p - 1] | 0x80);
        doc += l + (i + 1 < lines.size() ? "\x8D\x0A" : "\x0D\x0A");
    }
    doc.resize((doc.size() / 128 + 1) * 128, '\x1A');
    return doc;
}

TEST(DocumentReader, ShortWordStarDocumentsAreKnownAndCp437TextIsNot) {
    struct Case { const char* name; std::string bytes; DocumentKind kind; };
    const std::string letter = WordStar4Short({"Dear Sir, thank you for your letter of the third. We ",
                                               "shall send the books next week, as agreed. Yours ",
                                               "faithfully, John Smith"});
    const Case cases[] = {
        {"wordstar 128 bytes", WordStar4Short({"This is a WordStar file."}), DocumentKind::WordStar4},
        {"wordstar letter of 256 bytes", letter, DocumentKind::WordStar4},
        {"cp437 box", "\xDA\xC4\xC4\xC2\xC4\xC4\xBF\r\n\xB3 a \xB3 b \xB3\r\n\xC3\xC4\xC4\xC5\xC4\xC4\xB4 \r\n"
                      "\xC0\xC4\xC4\xC1\xC4\xC4\xD9 \r\n", DocumentKind::PlainText},
        {"cp437 german", "Ich wei\xE1, da\xE1 der Fu\xE1 m\x81" "de ist, da\xE1 er ruht.\r\n", DocumentKind::PlainText},
        {"cp437 spanish", "Aqu\xA1 est\xA0 el cami\xA2n, as\xA1 es.\r\n", DocumentKind::PlainText},
        {"cp437 formula", "a \xF2 b \xF3 c \xF1 d \xF7 e\r\n", DocumentKind::PlainText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentReader::Recognise(c.bytes, c.bytes.size()), c.kind) << c.name;
    }
    ASSERT_EQ(letter.size(), 256u);
    EXPECT_EQ(ReadBytes(WordStar4Short({"This is a WordStar file."})),
              (std::vector<std::string>{"This is a WordStar file."}));
}

// A source that never ends: nothing but NUL bytes, or one line after another.
class EndlessSource : public ByteSource {
public:
    explicit EndlessSource(std::string pattern) : pattern_(std::move(pattern)) {}
    std::size_t Read(char* out, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) out[i] = pattern_[pos_++ % pattern_.size()];
        return count;
    }
    std::int64_t Size() const override { return std::int64_t{1} << 40; }
    bool Rewind() override { pos_ = 0; return true; }

private:
    std::string pattern_;
    std::size_t pos_ = 0;
};

TEST(DocumentReader, TheReadCheckStopsAnEndlessDocument) {
    for (std::string pattern : {std::string(1, '\0'), std::string("line of text\n")}) {
        DocumentReader reader(std::make_unique<EndlessSource>(pattern));
        std::int64_t lastSeen = 0;
        reader.SetReadCheck([&](std::int64_t consumed) {
            lastSeen = consumed;
            return consumed < 1024 * 1024;
        });
        std::size_t lines = ReadAll(reader).size();
        EXPECT_TRUE(reader.Stopped());
        EXPECT_GE(lastSeen, 1024 * 1024);
        EXPECT_LT(reader.Consumed(), 1024 * 1024 + 2 * DocumentReader::ReadCheckBytes);
        // No more lines than the bytes consumed hold.
        EXPECT_LE(lines, (1024u * 1024 + 2 * DocumentReader::ReadCheckBytes) / 13 + 1);
    }
}

TEST(DocumentReader, WordProcessorTextWithoutCodes) {
    struct Case { const char* name; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"wordstar4", WordStar4Doc(),
         {"Quick brown fox jumps over the lazy dog ", "This is underlined text with a soft-hyphen",
          "More words here "}},
        {"wordstar5", WordStar5Doc(), {"Hello world", "EscXape"}},
        {"wordperfect5", WordPerfect5Doc(), {"Bold words and ", "margins", "font-free Qend"}},
        {"word", WordDosDoc(), {"Word for DOS", "second line"}},
        {"xywrite", XyWriteDoc(), {"Bold text", "next line"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadBytes(c.bytes), c.lines) << c.name;
}

// Documents whose line ends were changed on the way (a lone LF, a lone CR) keep their
// lines, and no character after a line end is lost.
TEST(DocumentReader, WordStarAndXyWriteLineEnds) {
    struct Case { const char* name; DocumentKind kind; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"wordstar cr lf and soft return", DocumentKind::WordStar4, "on\xE5 \x8D\x0Atwo\x0D\x0Athree", {"one ", "two", "three"}},
        {"wordstar lone lf", DocumentKind::WordStar4, "one\x0Atwo\x0A\x0A" "four\x0A", {"one", "two", "", "four"}},
        {"wordstar lone cr", DocumentKind::WordStar4, "one\x0Dtwo\x8Dthree", {"one", "two", "three"}},
        {"xywrite cr lf", DocumentKind::XyWrite, "one\r\ntwo\r\n", {"one", "two"}},
        {"xywrite lone lf", DocumentKind::XyWrite, "\xAEMDBO\xAFone\ntwo\n", {"one", "two"}},
        {"xywrite lone cr", DocumentKind::XyWrite, "one\rtwo\r", {"one", "two"}},
    };
    for (const Case& c : cases) {
        auto reader = DocumentReader::FromBytes(c.bytes, c.kind);
        EXPECT_EQ(ReadAll(*reader), c.lines) << c.name;
    }
}

TEST(DocumentReader, HeaderOffsetBeyondTheFileIsNotFollowed) {
    // WordPerfect: the text then starts after the 6 header bytes examined.
    std::string wp = "\xFFWPC" + Bytes({0x00, 0x10}) + "text\x0A";
    EXPECT_EQ(ReadBytes(wp), (std::vector<std::string>{"text"}));
    // Word for DOS shorter than its header: after 24 bytes.
    std::string word(24, '\0');
    word[0] = 0x31;
    word[1] = static_cast<char>(0xBE);
    word[14] = 100;
    word += "short\x0D\x0A";
    word.resize(121, ' ');   // byte 120 must be zero for the kind
    word[120] = 0;
    auto reader = DocumentReader::FromBytes(word);
    EXPECT_EQ(reader->Kind(), DocumentKind::WordDos);
    EXPECT_EQ(ReadAll(*reader).at(0), "short");
}

TEST(DocumentReader, LongParagraphsBreakAtBlanks) {
    std::string para;
    for (int i = 0; i < 40; ++i) para += "word" + std::to_string(i % 10) + " ";
    std::vector<std::string> lines = ReadBytes(para + "\n");
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(l.size(), DocumentLineLength);
        EXPECT_EQ(l.back(), ' ');
        joined += l;
    }
    EXPECT_EQ(joined, para);
    // Without a blank: 70 characters, then the rest.
    EXPECT_EQ(ReadBytes(std::string(100, 'x') + "\r\n"),
              (std::vector<std::string>{std::string(70, 'x'), std::string(30, 'x')}));
    // A line of exactly 78 characters followed by its return gives no empty line after it.
    EXPECT_EQ(ReadBytes(std::string(78, 'y') + "\r\nnext\r\n"),
              (std::vector<std::string>{std::string(70, 'y'), std::string(8, 'y'), "next"}));
    // Nor does one whose 78th character is the blank it breaks at (a word processor's soft
    // return leaves such a blank).
    std::string full = std::string(70, 'z') + " abcdef ";
    EXPECT_EQ(ReadBytes(full + "\r\nnext\r\n"), (std::vector<std::string>{full, "next"}));
    std::string wp = "\xFFWPC" + Bytes({6, 0}) + std::string(70, 'w') + " abcdef\x0D" + "next\x0A";
    EXPECT_EQ(ReadBytes(wp), (std::vector<std::string>{std::string(70, 'w') + " abcdef ", "next"}));
}

TEST(DocumentReader, PlainTextLineEndsAndControls) {
    struct Case { const char* name; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n\r\nfour\r\n", {"one", "two", "", "four"}},
        {"lf", "one\ntwo\n\nfour", {"one", "two", "", "four"}},
        {"lone cr", "one\rtwo\r", {"one", "two"}},
        {"tab is one blank", "a\tb\r\n", {"a b"}},
        {"control bytes dropped", "a\x01\x02" "b\x1A" "c\n", {"abc"}},
        {"no final line end", "last", {"last"}},
        {"utf-8 decoded", "caf\xC3\xA9 na\xC3\xAFve\n", {"caf\x82 na\x8Bve"}},
        {"cp437 kept", "caf\x82 \xB0\xB1\xB2\r\n", {"caf\x82 \xB0\xB1\xB2"}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadBytes(c.bytes), c.lines) << c.name;
}

TEST(DocumentReader, LongUtf8LineIsNeverCutInsideACharacter) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line += "\xC3\xA9";   // 6000 bytes, no blank, no line end
    std::vector<std::string> lines = ReadBytes(line);
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(joined, std::string(3000, '\x82'));
}

TEST(DocumentReader, ReadsFilesFromDisk) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(testing::TempDir()) / "quirls_docreader";
    fs::create_directories(dir);
    struct Case { const char* file; std::string bytes; std::vector<std::string> lines; };
    const Case cases[] = {
        {"accents.txt", "\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich\n", {"\x82t\x82 \x85 Z\x81rich"}},
        {"dos.txt", "\x82t\x82\r\nligne\r\n", {"\x82t\x82", "ligne"}},
        {"unix.txt", "a\nb\n", {"a", "b"}},
        {"dos-ends.txt", "a\r\nb\r\n", {"a", "b"}},
        {"long.txt", std::string(100, 'L') + "\n", {std::string(70, 'L'), std::string(30, 'L')}},
        {"empty.txt", "", {}},
        {"wordstar.ws", WordStar4Doc(), ReadBytes(WordStar4Doc())},
    };
    for (const Case& c : cases) {
        fs::path path = dir / c.file;
        std::ofstream(path, std::ios::binary) << c.bytes;
        DocumentReader reader(path.string());
        EXPECT_EQ(ReadAll(reader), c.lines) << c.file;
        // WordStar stops at its end-of-file mark; every other kind reads the file to its end.
        if (std::string(c.file) != "wordstar.ws") {
            EXPECT_EQ(reader.Consumed(), static_cast<std::int64_t>(c.bytes.size())) << c.file;
        }
    }
    fs::remove_all(dir);
}

TEST(DocumentReader, WindowRefillsKeepEveryByte) {
    // Lines that straddle the window's refills many times.
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        std::string l = "line " + std::to_string(i) + std::string(i % 70, '.');
        text += l + "\r\n";
        expected.push_back(l);
    }
    EXPECT_EQ(ReadBytes(text), expected);
    // 300 KB of three-byte lines after a first line of 1, 2 or 3 letters: wherever a refill
    // falls, one of the three files has a CR LF split by it, and a tab or a control byte at
    // the end of the window, in every one of them.
    for (int first = 1; first <= 3; ++first) {
        std::string bytes = std::string(static_cast<std::size_t>(first), 'f') + "\r\n";
        std::vector<std::string> lines{std::string(static_cast<std::size_t>(first), 'f')};
        const char* const kinds[] = {"a\r\n", "\tb\n", "\x01" "c\n"};
        for (int i = 0; i < 100000; ++i) {
            const char* kind = kinds[i % 3];
            bytes += kind;
            lines.push_back(i % 3 == 0 ? "a" : i % 3 == 1 ? " b" : "c");
        }
        EXPECT_EQ(ReadBytes(bytes), lines) << first;
    }
}

}  // namespace
}  // namespace quirls
