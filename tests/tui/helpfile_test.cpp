// The help file layout, its reader's defences against damaged files, and the help compiler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tui/helpfile.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

HelpPage Page(const char* key, std::vector<Text> lines) { return HelpPage{key, std::move(lines)}; }

// Builds one index entry through EncodeHelpEntry alone, so the tests can form indexes that
// BuildHelpFile refuses to write. Line count and width are cut to one byte each. The position
// counts from the start of the file, so behind an index of two entries the first page is at 30.
std::string RawEntry(const char* key, int lines, int width, std::uint32_t position) {
    HelpEntry entry;
    entry.key = key;
    entry.lines = static_cast<std::uint8_t>(lines);
    entry.width = static_cast<std::uint8_t>(width);
    entry.position = position;
    unsigned char raw[HelpEntrySize];
    EncodeHelpEntry(entry, raw);
    return std::string(reinterpret_cast<char*>(raw), HelpEntrySize);
}

TEST(HelpFile, LayoutIsFifteenByteEntriesThenFixedWidthLines) {
    std::string file = BuildHelpFile({Page("Ab", {"x", "long"}), Page("C", {"z"})});
    // Two entries and the end entry, then 2 x 4 bytes of "Ab" and 1 x 1 of "C".
    ASSERT_EQ(file.size(), 3 * 15 + 8 + 1u);
    // An entry is a length byte, eight key places filled with zeros, the line count, the width and
    // a four-byte position, low byte first. Pages start behind three entries at 45 (2Dh); "Ab"
    // takes 2 x 4 bytes, so "C" is at 53 (35h). The literal is split after \x02 because the hex
    // escape would otherwise take in "Ab", and the length 15 is given because the text holds
    // zeros.
    EXPECT_EQ(file.substr(0, 15), std::string("\x02" "Ab\0\0\0\0\0\0" "\x02\x04" "\x2d\0\0\0", 15));
    EXPECT_EQ(file.substr(15, 15), std::string("\x01" "C\0\0\0\0\0\0\0" "\x01\x01" "\x35\0\0\0", 15));
    EXPECT_EQ(file.substr(30, 7), std::string("\x06" "EOHELP"));
    // "x" is padded to the four columns of "long", the widest line of its page; "z" keeps its own
    // width of 1.
    EXPECT_EQ(file.substr(45), "x   longz");
}

TEST(HelpFile, LookupIsExactAndStopsAtTheEndEntry) {
    // "After" sits behind the end entry, where the reader must never look.
    std::string pages = "hello     world";
    // Four entries take 60 bytes, so "hello" lies at 60. "After" points to 65 to 69, inside the 75
    // bytes of the file, so only its place behind EOHELP can make it NotFound.
    std::string file = RawEntry("Hello", 1, 5, 60) + RawEntry("EOHELP", 0, 0, 0) + RawEntry("After", 1, 5, 65) +
                       RawEntry("Spare", 1, 5, 65) + pages;
    HelpMemorySource source(file);
    struct Case { const char* key; HelpLookup result; } cases[] = {
        {"Hello", HelpLookup::Found},
        {"hello", HelpLookup::NotFound},
        {"HELLO", HelpLookup::NotFound},
        {"Hell", HelpLookup::NotFound},
        {"After", HelpLookup::NotFound},
        {"", HelpLookup::NotFound},
    };
    for (const Case& c : cases) {
        HelpEntry entry;
        EXPECT_EQ(FindHelpPage(source, c.key, entry), c.result) << c.key;
    }
    HelpEntry entry;
    ASSERT_EQ(FindHelpPage(source, "Hello", entry), HelpLookup::Found);
    Text line;
    ASSERT_TRUE(ReadHelpLine(source, entry, 0, line));
    EXPECT_EQ(line, Text("hello"));
    // Line numbers start at 0, so 1 is past this page. The file does have five more bytes there:
    // the refusal has to come from the entry's line count.
    EXPECT_FALSE(ReadHelpLine(source, entry, 1, line));
}

TEST(HelpFile, DamagedIndexOrPageIsRefusedNotRead) {
    // Each file has one fault. "index cut short" holds "B" so that the search for "A" must go on
    // into the broken entry. "width above 80" supplies all 81 bytes, leaving only the width to
    // object to. Position FFFFFFFFh plus a size of 1 would wrap to 0 in 32 bits and seem to fit.
    struct Case { const char* what; std::string file; } cases[] = {
        {"no end entry", RawEntry("A", 1, 1, 15)},
        {"index cut short", RawEntry("B", 1, 1, 30) + RawEntry("EOHELP", 0, 0, 0).substr(0, 9)},
        {"width above 80", RawEntry("A", 1, 81, 30) + RawEntry("EOHELP", 0, 0, 0) + std::string(81, 'x')},
        {"no lines", RawEntry("A", 0, 5, 30) + RawEntry("EOHELP", 0, 0, 0) + "xxxxx"},
        {"page past the end", RawEntry("A", 3, 5, 30) + RawEntry("EOHELP", 0, 0, 0) + "xxxxx"},
        {"position past the end", RawEntry("A", 1, 1, 0xFFFFFFFF) + RawEntry("EOHELP", 0, 0, 0)},
    };
    for (const Case& c : cases) {
        HelpMemorySource source(c.file);
        HelpEntry entry;
        EXPECT_EQ(FindHelpPage(source, "A", entry), HelpLookup::Damaged) << c.what;
    }
    // A key length byte above 8 reads as the eight places, not beyond them.
    std::string longKey = RawEntry("ABCDEFGH", 1, 1, 30) + RawEntry("EOHELP", 0, 0, 0) + "x";
    longKey[0] = '\xff';
    HelpMemorySource source(longKey);
    HelpEntry entry;
    EXPECT_EQ(FindHelpPage(source, "ABCDEFGH", entry), HelpLookup::Found);
}

TEST(HelpFile, WriterRefusesWhatTheFormatCannotHold) {
    // The line count is stored in one byte, where 256 would become 0. A page named EOHELP would
    // end the index early for the reader.
    struct Case { const char* what; std::vector<HelpPage> pages; } cases[] = {
        {"empty key", {Page("", {"x"})}},
        {"key of 9", {Page("ABCDEFGHI", {"x"})}},
        {"end key as a page", {Page("EOHELP", {"x"})}},
        {"repeated key", {Page("A", {"x"}), Page("A", {"y"})}},
        {"no lines", {Page("A", {})}},
        {"256 lines", {Page("A", std::vector<Text>(256, "x"))}},
        {"line of 81", {Page("A", {Text(81, 'x')})}},
    };
    for (const Case& c : cases) EXPECT_THROW(BuildHelpFile(c.pages), std::invalid_argument) << c.what;
    // Key, line count and width all at their largest allowed values together.
    EXPECT_NO_THROW(BuildHelpFile({Page("ABCDEFGH", std::vector<Text>(255, Text(80, 'x')))}));
}

TEST(HelpFile, KeysAreCollectedFromTheSuffixForm) {
    std::string source = R"(Add("~Save", "QrlSave"_help); x = "plain"; y = "Gr+"_help;
        z = "TooLongKey"_help; w = "not a key" "Gr-"_help;
        // an example such as "InComment"_help is not a key
        u = "a // b"; v = "Url"_help;)";
    // Keys come in source order, and only the literal directly before the suffix counts, so "Gr-"
    // is taken without "not a key". The // inside a string starts no comment, or "Url" would be
    // lost. Length is not judged here: "TooLongKey" is collected too.
    EXPECT_EQ(HelpKeysInSource(source), (std::vector<std::string>{"QrlSave", "Gr+", "TooLongKey", "Gr-", "Url"}));
}

// The compiler as the build runs it, on a pages folder and a source of its own.
class HelpCompiler : public ::testing::Test {
protected:
    // The process id and test name keep tests that run at the same time out of each other's
    // folder. Without QUIRLS_BUILD_DIR the compiler is looked for below the current directory.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quirls-helpc-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "pages");
        const char* build = std::getenv("QUIRLS_BUILD_DIR");
        compiler = std::string(build ? build : ".") + "/help/quirls_helpc";
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps CR LF and UTF-8 bytes as given. The temporary stream closes at the end of
    // the statement, so the file is complete before Run starts the compiler.
    void Write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Returns the compiler's exit code. Its error output goes to a file that each call overwrites,
    // so Errors gives the messages of the latest run. The shell splits the sources at blanks, so
    // one string can name several.
    int Run(const std::string& sources = "") {
        std::string command = compiler + " " + (dir / "out.hlp").string() + " " + (dir / "pages").string() + " " +
                              sources + " 2>" + (dir / "err").string();
        return WEXITSTATUS(std::system(command.c_str()));
    }
    std::string Errors() {
        std::ifstream in(dir / "err");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir;
    std::string compiler;
};

TEST_F(HelpCompiler, PagesBecomeFixedWidthCp437Lines) {
    // Tab to the next multiple of 8, CR LF taken as a line end, UTF-8 box drawing to CP437,
    // trailing blank lines dropped.
    Write(dir / "pages" / "Tab.txt", "a\tb\r\n\xe2\x95\x90x  \n\n\n");
    Write(dir / "pages" / "Other.txt", "one\n");
    ASSERT_EQ(Run(), 0) << Errors();
    std::ifstream in(dir / "out.hlp", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    HelpMemorySource source(bytes.str());
    HelpEntry entry;
    ASSERT_EQ(FindHelpPage(source, "Tab", entry), HelpLookup::Found);
    EXPECT_EQ(entry.lines, 2);
    // The tab after "a" fills up to column 8, which makes "b" the ninth character.
    EXPECT_EQ(entry.width, 9);
    Text line;
    ASSERT_TRUE(ReadHelpLine(source, entry, 0, line));
    EXPECT_EQ(line, Text("a       b"));
    ASSERT_TRUE(ReadHelpLine(source, entry, 1, line));
    EXPECT_EQ(line, Text::FromBytes("\xcdx       "));
    EXPECT_EQ(FindHelpPage(source, "Other", entry), HelpLookup::Found);
}

TEST_F(HelpCompiler, AKeyInTheSourcesWithoutAPageFailsTheBuild) {
    Write(dir / "pages" / "Known.txt", "text\n");
    Write(dir / "code.cpp", "Show(\"Known\"_help); Show(\"Missing\"_help);\n");
    EXPECT_EQ(Run((dir / "code.cpp").string()), 1);
    EXPECT_NE(Errors().find("help key 'Missing' has no page"), std::string::npos) << Errors();
    // SetUp starts with an empty folder, so a file here could only come from this failed run.
    EXPECT_FALSE(fs::exists(dir / "out.hlp"));
}

TEST_F(HelpCompiler, PageFaultsNameThePage) {
    // The compiler's limit of 76 columns is tighter than the 80 that BuildHelpFile accepts. The
    // file name without its extension is the key, and "TooLongKey" has ten characters where eight
    // fit.
    struct Case { const char* file; std::string bytes; const char* message; } cases[] = {
        {"Wide.txt", std::string(77, 'x') + "\n", "Wide.txt:1: line longer than 76"},
        {"Empty.txt", "\n\n", "Empty.txt: the page is empty"},
        {"TooLongKey.txt", "x\n", "TooLongKey"},
    };
    for (const Case& c : cases) {
        // The page of the case before must go, or its fault would still be there to fail this run.
        fs::remove_all(dir / "pages");
        fs::create_directories(dir / "pages");
        Write(dir / "pages" / c.file, c.bytes);
        EXPECT_EQ(Run(), 1) << c.file;
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
    }
}

}  // namespace
}  // namespace quirls
