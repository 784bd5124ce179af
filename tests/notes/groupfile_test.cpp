// Import and export against a real data file: quirls stored, written out, read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "notes/notesui.h"
#include "notes/grouptext.h"
#include "notes/quirl.h"
#include "platform/headless.h"
#include "tests/platform/peakmemory.h"
#include "platform/report.h"
#include "tests/notes/groupfile_fixture.h"
#include "tui/datetime.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

class GroupFileTest : public StoreFixture {};

TEST_F(GroupFileTest, TwoQuirlsWithSettingsComeBackFromExport) {
    QuirlSettings a = Defaults();
    a.Created = At(1991, 2, 28, 13, 45, 58);
    a.Activate = At(2030, 5, 1, 8, 30, 0);
    a.Duration = 90;
    a.Priority = 4;
    a.Project = 1;
    a.Flags = ProtectedFlag | EncryptedFlag;
    a.Unindexed = 1;
    QuirlSettings b = Defaults();
    b.Created = At(2020, 1, 2, 3, 4, 0);
    Store({Text("alpha one"), Text(""), Text("  alpha three")}, a);
    Store({Text("beta")}, b);

    ASSERT_TRUE(WriteGroupFile(Path("out.txt"), Text("~"), true));
    TheGroup().ClearGroup();
    ASSERT_TRUE(ImportMatchingFiles(Path("out.txt"), Text("~"), false, true));
    EXPECT_TRUE(warnings.empty());

    auto got = Members();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lines, (std::vector<Text>{Text("alpha one"), Text(""), Text("  alpha three")}));
    EXPECT_EQ(got[0].settings.Created, At(1991, 2, 28, 13, 45, 0));
    EXPECT_EQ(got[0].settings.Modified, 0u);
    EXPECT_EQ(got[0].settings.Activate, At(2030, 5, 1, 8, 30, 0));
    EXPECT_EQ(got[0].settings.Duration, 90);
    EXPECT_EQ(got[0].settings.Priority, 4);
    EXPECT_EQ(got[0].settings.Project, 1);
    EXPECT_EQ(got[0].settings.Flags, ProtectedFlag | EncryptedFlag);
    EXPECT_EQ(got[0].settings.Unindexed, 1);
    EXPECT_EQ(got[0].record.HasReminder, 1);
    EXPECT_EQ(got[0].record.IndexPos, 0);
    EXPECT_EQ(got[1].lines, std::vector<Text>{Text("beta")});
    EXPECT_EQ(got[1].settings.Created, At(2020, 1, 2, 3, 4, 0));
    EXPECT_EQ(got[1].settings.Flags, 0);
    EXPECT_EQ(Settings.QuirlCount, 4);
}

// Every character 20h-FFh in lines up to the editor's 79, some quirls encrypted: export
// then import gives every quirl back byte for byte, the encrypted ones stored scrambled.
TEST_F(GroupFileTest, EveryCharacterRoundTripsThroughTheDataFile) {
    std::string all;
    for (int c = 0x20; c <= 0xFF; ++c) all.push_back(static_cast<char>(c));
    std::vector<std::vector<Text>> texts;
    for (std::size_t width : {79u, 40u, 13u, 1u}) {
        std::vector<Text> lines;
        for (std::size_t i = 0; i < all.size(); i += width) lines.push_back(Text::FromBytes(all.substr(i, width)));
        texts.push_back(lines);
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QuirlSettings s = Defaults();
        if (i % 2 == 0) s.Flags = EncryptedFlag;
        Store(texts[i], s);
    }
    ASSERT_TRUE(WriteGroupFile(Path("all.txt"), Text("~~~"), true));
    TheGroup().ClearGroup();
    ASSERT_TRUE(ImportMatchingFiles(Path("all.txt"), Text("~~~"), false, true));

    auto got = Members();
    ASSERT_EQ(got.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].lines, texts[i]);
        bool encrypted = i % 2 == 0;
        EXPECT_EQ(got[i].settings.IsEncrypted(), encrypted);
        EXPECT_EQ(LoadBlock(got[i].record.BodyPos), EncodeBody(texts[i], encrypted));
    }
}

TEST_F(GroupFileTest, Utf8FileImportsAsCp437) {
    WriteBytes("utf8.txt", "caf\xC3\xA9, na\xC3\xAFve, \xC2\xBD\n"
                           "\xC2\xAB" "quoted" "\xC2\xBB and \xC3\xAE\xC3\xAF twice \xC3\xAE\xC3\xAF\n~\n");
    ASSERT_TRUE(ImportMatchingFiles(Path("utf8.txt"), Text("~"), false, true));
    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, (std::vector<Text>{Text::FromBytes("caf\x82, na\x8Bve, \xAB"),
                                               Text::FromBytes("\xAEquoted\xAF and \x8C\x8B twice \x8C\x8B")}));
}

TEST_F(GroupFileTest, WildCardsImportEveryMatchingFile) {
    WriteBytes("part1.txt", "one\n~\n");
    WriteBytes("part2.txt", "two\n~\nthree\n");
    WriteBytes("other.txt", "not this\n");
    std::filesystem::create_directory(dir / "part3.txt");   // a directory is no file
    ASSERT_TRUE(ImportMatchingFiles(Path("part*.txt"), Text("~"), false, true));
    std::vector<Text> firstLines;
    for (const auto& m : Members()) firstLines.push_back(m.lines.at(0));
    std::sort(firstLines.begin(), firstLines.end());
    EXPECT_EQ(firstLines, (std::vector<Text>{Text("one"), Text("three"), Text("two")}));
}

TEST_F(GroupFileTest, BadImportNamesWarnAndStoreNothing) {
    std::filesystem::create_directory(dir / "adir");
    WriteBytes("locked.txt", "x\n");
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::none);
    bool lockedIsUnreadable = !std::ifstream(dir / "locked.txt").is_open();   // root reads anyway

    std::vector<const char*> names = {"missing.txt", "adir", "nothing*.txt"};
    if (lockedIsUnreadable) names.push_back("locked.txt");
    TheEditorLink().ClearText();
    TheEditorLink().AppendLine(Text("typed in the New record"));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        warnings.clear();
        EXPECT_FALSE(ImportMatchingFiles(Path(name), Text("~"), false, true));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], UnableToOpenText(Path(name)));
    }
    EXPECT_EQ(Settings.QuirlCount, 0);
    EXPECT_EQ(TheEditorLink().LineCount(), 1u);   // nothing was asked, nothing junked
}

// Among several matches, one that cannot be read gets its warning and the others import.
TEST_F(GroupFileTest, AnUnreadableMatchIsReportedAndTheOthersImport) {
    WriteBytes("a1.txt", "first\n~\n");
    WriteBytes("a2.txt", "x\n");
    WriteBytes("a3.txt", "third\n~\n");
    std::filesystem::permissions(dir / "a2.txt", std::filesystem::perms::none);
    if (std::ifstream(dir / "a2.txt").is_open()) GTEST_SKIP() << "permissions do not hold for this user";
    ASSERT_TRUE(ImportMatchingFiles(Path("a*.txt"), Text("~"), false, true));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], UnableToOpenText(Path("a2.txt")));
    EXPECT_EQ(Members().size(), 2u);
}

TEST_F(GroupFileTest, FilesThatAreNotRegularFilesAreRefusedAtOnce) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        warnings.clear();
        EXPECT_TRUE(ImportGroupFile(path, Text("~"), false, true));   // no reader: it must not block
        EXPECT_EQ(warnings, std::vector<Text>{UnableToOpenText(path)});
        warnings.clear();
        EXPECT_FALSE(ImportMatchingFiles(path, Text("~"), false, true));
        EXPECT_EQ(warnings, std::vector<Text>{UnableToOpenText(path)});
    }
    EXPECT_EQ(Settings.QuirlCount, 0);
}


// Esc at the first look: the user stops the import.
class EscapingUi : public NotesUi {
public:
    bool EscapeWaiting() override { return ++asked >= 1; }
    int asked = 0;
};

TEST_F(GroupFileTest, ALargeFileIsReadAsAStreamAndEscStopsItKeepingWhatWasRead) {
    // 48 MB of quirls of ten lines each; Esc is seen at the first look, after 64 KB: the
    // quirls read by then are saved, the file was never read whole.
    std::string quirl;
    for (int i = 0; i < 10; ++i) quirl += std::string(60, static_cast<char>('a' + i)) + " line\n";
    quirl += "~\n";
    std::string block;
    for (int i = 0; i < 100; ++i) block += quirl;
    {
        std::ofstream out(dir / "big.txt", std::ios::binary);
        while (out.tellp() < 48 * 1024 * 1024) out << block;
    }
    EscapingUi ui;
    SetNotesUi(&ui);
    ResetPeakMemory();
    long before = PeakMemoryKb();
    EXPECT_TRUE(ImportMatchingFiles((dir / "big.txt").string(), Text("~"), false, true));
    long peak = PeakMemoryKb();
    SetNotesUi(nullptr);
    EXPECT_EQ(ui.asked, 1);
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 16 * 1024) << "peak resident KB grew from " << before;
    auto got = Members();
    ASSERT_GT(got.size(), 10u);
    EXPECT_LT(got.size(), 200u);
    for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].lines.size(), 10u) << i;
    EXPECT_GE(got.back().lines.size(), 1u);   // the one being read, as far as it came
}

// Esc stops a wild-card import of small files between two of them: the first file's quirl
// stays, the other files are not read.
TEST_F(GroupFileTest, EscBetweenTheFilesOfAWildCardStopsTheImport) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteBytes(name, std::string(name) + "\n~\n");
    EscapingUi ui;
    SetNotesUi(&ui);
    EXPECT_TRUE(ImportMatchingFiles((dir / "*.txt").string(), Text("~"), false, true));
    SetNotesUi(nullptr);
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(Members().size(), 1u);
}

// Names with letters CP437 lacks ("Łódź", "Привет") are opened and made as the file system
// has them; the warnings show them in CP437 as far as it goes.
TEST_F(GroupFileTest, NamesThatCp437CannotShowAreImportedAndWrittenWhole) {
    WriteBytes("\xC5\x81\xC3\xB3\x64\xC5\xBA.txt", "lodz\n~\n");            // Łódź.txt
    WriteBytes("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", "privet\n~\n");   // Привет.txt
    ASSERT_TRUE(ImportMatchingFiles((dir / "*.txt").string(), Text("~"), false, true));
    EXPECT_TRUE(warnings.empty());
    std::vector<Text> firstLines;
    for (const auto& m : Members()) firstLines.push_back(m.lines.at(0));
    std::sort(firstLines.begin(), firstLines.end());
    EXPECT_EQ(firstLines, (std::vector<Text>{Text("lodz"), Text("privet")}));

    const std::string out = (dir / "\xC5\xBB\xC3\xB3\xC5\x82w.txt").string();   // Żółw.txt
    EXPECT_TRUE(WriteGroupFile(out, Text("~"), false));
    const std::string written = ReadBytes("\xC5\xBB\xC3\xB3\xC5\x82w.txt");   // in the group's order
    EXPECT_TRUE(written == "lodz\n~\nprivet\n~\n" || written == "privet\n~\nlodz\n~\n") << written;

    warnings.clear();
    const std::string missing = (dir / "\xC5\x81\xC3\xB3\x64\xC5\xBA-2.txt").string();
    ImportGroupFile(missing, Text("~"), false, true);
    EXPECT_EQ(warnings, std::vector<Text>{Text("Unable to open file \"") + TextFromPath((dir / "").string()) +
                                          Text::FromBytes("?\xA2" "d?-2.txt\"!")});
}

TEST_F(GroupFileTest, ExportRefusesAnExistingFileAndAnUncreatableOne) {
    Store({Text("keep")}, Defaults());
    WriteBytes("exists.txt", "old contents");
    EXPECT_FALSE(WriteGroupFile(Path("exists.txt"), Text("~"), false));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], Text("File already exists.  Aborting."));
    EXPECT_EQ(ReadBytes("exists.txt"), "old contents");

    // A link placed under the name, even one that leads nowhere, is never written through.
    warnings.clear();
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "link.txt");
    EXPECT_FALSE(WriteGroupFile(Path("link.txt"), Text("~"), false));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], Text("File already exists.  Aborting."));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.txt"));

    warnings.clear();
    EXPECT_FALSE(WriteGroupFile(Path("no-such-dir/out.txt"), Text("~"), false));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], UnableToOpenText(Path("no-such-dir/out.txt")));

    warnings.clear();
    EXPECT_TRUE(WriteGroupFile(Path("plain.txt"), Text("-- end --"), false));
    EXPECT_EQ(ReadBytes("plain.txt"), "keep\n-- end --\n");
    EXPECT_TRUE(warnings.empty());
}

// The screen while a dialog waits, then Enter (the button preset).
std::string askedScreen;
void LookThenEnter() {
    askedScreen.clear();
    for (int row = 1; row <= 25; ++row) askedScreen += ScreenRowUtf8(row) + "\n";
    QueueKey(KeyEnter);
}

// Lines the format cannot carry back are counted before anything is written: Cancel (the
// preset, also Esc) writes nothing; Export writes the file all the same.
TEST_F(GroupFileTest, ExportAsksFirstWhenLinesWouldNotComeBack) {
    Store({Text("first"), Text("a line with ~ inside")}, Defaults());
    Store({Text("<<quoted like a tag>>")}, Defaults());
    Store({Text("fine")}, Defaults());
    Store({Text("also ~ here"), Text("<<and a tag>>")}, Defaults());
    QuirlSettings secret = Defaults();
    secret.Flags = EncryptedFlag;   // looked at as shown, not as scrambled on disk
    Store({Text("secret ~ line"), Text("<<secret tag>>")}, secret);
    ExportLoss loss = CheckExportLoss(Text("~"));
    EXPECT_EQ(loss.separatorQuirls, 3u);
    EXPECT_EQ(loss.tagQuirls, 3u);
    EXPECT_EQ(CheckExportLoss(Text("-- end --")).separatorQuirls, 0u);

    SetDialogIdle(&LookThenEnter);         // Enter: Cancel
    EXPECT_FALSE(WriteGroupFile(Path("cancelled.txt"), Text("~"), false));
    SetDialogIdle(nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "cancelled.txt"));
    EXPECT_NE(askedScreen.find("3 quirls hold the separator in a line,"), std::string::npos) << askedScreen;
    EXPECT_NE(askedScreen.find("and 3 quirls hold a line that looks like a tag,"), std::string::npos);

    QueueKeys("e");                        // Export
    EXPECT_TRUE(WriteGroupFile(Path("anyway.txt"), Text("~"), false));
    EXPECT_TRUE(std::filesystem::exists(dir / "anyway.txt"));
    EXPECT_FALSE(KeyWaiting());

    EXPECT_TRUE(warnings.empty());
}

TEST_F(GroupFileTest, TheExportCheckWalksAFullGroup) {
    // 65,535 members (records sharing one body, which is all the check reads): the walk ends.
    Store({Text("one ~ line")}, Defaults());
    QuirlRecord shared = ReadQuirlRecord(Data.Header.FirstQuirl);
    for (int i = 1; i < 65535; ++i) {
        std::int32_t position = 0;
        auto bytes = shared.Encode();
        AllocWriteBlock(bytes.data(), position, QuirlRecord::Size, BlockTypeQuirl);
        TheGroup().AddMember(position);
    }
    ASSERT_EQ(TheGroup().MemberCount(), 65535);
    ExportLoss loss = CheckExportLoss(Text("~"));
    EXPECT_EQ(loss.separatorQuirls, 65535u);
    EXPECT_EQ(loss.tagQuirls, 0u);
    TheGroup().ClearGroup();
}

TEST_F(GroupFileTest, ExportOfAnEmptyGroupWritesNothing) {
    EXPECT_FALSE(WriteGroupFile(Path("empty.txt"), Text("~"), true));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.txt"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(GroupFileTest, BlankQuirlsAreNotSaved) {
    WriteBytes("blank.txt", "<<PROTECT>>\n~\n   \n~\n~\nreal\n~\n");
    ASSERT_TRUE(ImportMatchingFiles(Path("blank.txt"), Text("~"), false, true));
    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, std::vector<Text>{Text("real")});
    EXPECT_EQ(got[0].settings.Flags, 0);   // the protect tag belonged to the blank quirl
    EXPECT_EQ(TheEditorLink().LineCount(), 0u);
}

TEST_F(GroupFileTest, LowMemoryCutsQuirlsButLosesNoLine) {
    WriteBytes("long.txt", "l1\nl2\nl3\n~\n");
    SetHeapBudget(ImportMemoryReserve - 1);
    ASSERT_TRUE(ImportMatchingFiles(Path("long.txt"), Text("~"), false, true));
    SetHeapBudget(DefaultHeapBudget);
    std::vector<Text> lines;
    for (const auto& m : Members()) lines.insert(lines.end(), m.lines.begin(), m.lines.end());
    EXPECT_EQ(lines, (std::vector<Text>{Text("l1"), Text("l2"), Text("l3")}));
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0], Text("Not enough memory!"));
}

// The recovery tool's form: tags, scrambled lines, a plain separator.
TEST_F(GroupFileTest, RecoveredEncryptedQuirlImportsReadable) {
    std::string secret = "top secret \x82\xE0";
    std::string scrambled;
    for (char c : secret) scrambled.push_back(static_cast<char>(c ^ ScrambleMask));
    WriteBytes("fix.txt", "<<CREATED:06/15/92 09:05>>\r\n<<ENCRYPT>>\r\n<<SOURCEENCRYPTED>>\r\n" +
                              scrambled + "\r\n~\r\n");
    ASSERT_TRUE(ImportMatchingFiles(Path("fix.txt"), Text("~"), false, true));
    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, std::vector<Text>{Text::FromBytes(secret)});
    EXPECT_TRUE(got[0].settings.IsEncrypted());
    EXPECT_EQ(got[0].settings.Created, At(1992, 6, 15, 9, 5, 0));
}

// Scrambled text is not UTF-8 and may hold a word processor's marks: here "Pay Quentin"
// scrambles to XyWrite's two brackets (with the mask FFh). A head with the recovery tag
// is read as a group text file all the same.
TEST_F(GroupFileTest, RecoveredFileIsNeverTakenForAWordProcessorFile) {
    QuirlSettings s = Defaults();
    s.Flags = EncryptedFlag;
    const std::vector<Text> text{Text("Pay Quentin \xAE\xAF"), Text("PQ ok")};
    std::string file = "QuirlsFix\n~!~\n";
    std::vector<Text> stored;
    for (const Text& line : text) {
        std::string b(line.bytes());
        for (char& c : b) c = static_cast<char>(c ^ ScrambleMask);
        stored.push_back(Text::FromBytes(b));
    }
    AppendRecoveredQuirl(file, s, stored, Text("~!~"));
    WriteBytes("fix.txt", file);
    ASSERT_TRUE(ImportMatchingFiles(Path("fix.txt"), Text("~!~"), false, true));
    auto got = Members();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].lines, text);
    EXPECT_TRUE(got[1].settings.IsEncrypted());
}

// A WordPerfect file goes through the document reader: its codes vanish.
TEST_F(GroupFileTest, WordProcessorFilesAreConverted) {
    std::string wp = std::string("\xFF" "WPC", 4) + std::string("\x10\x00\x00\x00", 4);
    wp.resize(16, '\0');
    wp += "Hello \xC3world\xC3\x0A~\x0A";   // C3 ... C3 is a formatting code
    WriteBytes("doc.wp", wp);
    ASSERT_TRUE(ImportMatchingFiles(Path("doc.wp"), Text("~"), false, true));
    auto got = Members();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, std::vector<Text>{Text("Hello ")});
}

}  // namespace
}  // namespace quirls
