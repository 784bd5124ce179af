// The settings record and project table: byte layout, defaults, older and newer records.
#include <gtest/gtest.h>

#include <cstring>

#include "datafile/bytes.h"
#include "tests/datafile/fixture.h"
#include "platform/screen.h"

namespace quirls::testing {
namespace {

// The layout tests encode records into byte arrays and check fixed offsets without a file, and the
// video tests work on global flags. SettingsFileTest goes through a real data file: a test changes
// the global Settings, Projects or Data.Header, lets go of the file and opens it again to see what
// was kept. CloseDataFile writes the in-memory image back and AbandonDataFile does not, so the
// choice between them decides what the next open reads.
TEST(SettingsLayout, FieldsLandAtTheirOffsets) {
    SettingsRecord s;
    s.NextSerial = 0x01020304;
    s.GroupFileName = "g.txt";
    s.Separator = "--";
    s.IncludeSeparator = 1;
    s.CheckReminders = 2;
    s.ExpertMode = 3;
    s.BiosVideo = 4;
    s.DialerPort = 5;
    s.ModemInit = "ATZ9";
    s.ModemDial = "ATDT";
    s.Colors = 6;
    s.Reserved1[40] = 0x77;
    s.QuirlCount = -2;
    s.Password = Text::FromBytes("\x01\x02");
    s.EncryptDefault = 7;
    s.TextFileName = "t";
    s.ListFound = 8;
    s.AlarmOnDue = 9;
    s.Reserved2[1] = 0x66;
    s.OverrideCountry = 10;
    s.DateFormat = 11;
    s.Reserved3 = 12;
    s.ToDoSort1 = 13;
    s.NoReminderPrompt = 14;
    s.PrinterPort = 15;
    s.PrinterSetup = Text::FromBytes("\x1b" "E");
    s.PrinterReset = "R";
    s.ToDoSort2 = 16;
    std::uint8_t b[SettingsRecordSize];
    s.Encode(b);

    // Integers are stored low byte first: 0x01020304 puts 04 at 0 and 01 at 3, and -2 puts FE at
    // 231 and FF at 234. A text field is a length byte followed by its characters, so "g.txt"
    // gives 5 at 4 and 'g' at 5. Offset 445 is the last byte of the record.
    struct { int offset; std::uint8_t value; } expected[] = {
        {0, 0x04}, {3, 0x01}, {4, 5}, {5, 'g'}, {85, 2}, {86, '-'}, {166, 1}, {167, 2}, {168, 3},
        {169, 4}, {170, 5}, {171, 4}, {175, '9'}, {180, 4}, {184, 'T'}, {189, 6}, {230, 0x77},
        {231, 0xFE}, {234, 0xFF}, {235, 2}, {236, 1}, {272, 7}, {273, 1}, {274, 't'}, {353, 8},
        {354, 9}, {356, 0x66}, {357, 10}, {358, 11}, {359, 12}, {360, 13}, {361, 14}, {362, 15},
        {363, 2}, {364, 0x1b}, {404, 1}, {405, 'R'}, {445, 16},
    };
    for (auto e : expected) EXPECT_EQ(b[e.offset], e.value) << "offset " << e.offset;

    // Comparing bytes covers the fields the table above leaves out. Neither array is initialised,
    // so the match also relies on Encode writing all the bytes of the record.
    SettingsRecord back = SettingsRecord::Decode(b);
    std::uint8_t again[SettingsRecordSize];
    back.Encode(again);
    EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(SettingsLayout, TextFieldsNeverSpillIntoTheirNeighbours) {
    SettingsRecord s;
    s.ModemInit = "ABCDEFGHIJKL";   // 12 characters into an 8-character field
    std::uint8_t b[SettingsRecordSize];
    s.Encode(b);
    // ModemInit takes bytes 171 to 179, a length byte and 8 characters. The 12 characters are cut
    // to 8, and byte 180 still holds 4, the length of the default ModemDial.
    EXPECT_EQ(b[171], 8);
    EXPECT_EQ(b[180], 4);           // ModemDial's length byte untouched
    // A damaged length byte reads only the field's own bytes.
    b[171] = 200;
    EXPECT_EQ(SettingsRecord::Decode(b).ModemInit, Text("ABCDEFGH"));
}

TEST(SettingsLayout, PasswordIsScrambledCharacterByCharacter) {
    Text stored = ScrambleText("abc");
    SettingsRecord s;
    s.Password = stored;
    std::uint8_t b[SettingsRecordSize];
    s.Encode(b);
    // Encode copies the password as it was given; the scrambling was done by ScrambleText
    // beforehand. The length byte stays plain, and only the characters are XORed with the mask.
    EXPECT_EQ(b[235], 3);
    EXPECT_EQ(b[236], 'a' ^ ScrambleMask);
    EXPECT_EQ(b[238], 'c' ^ ScrambleMask);
    // XOR with the same mask twice restores the text, so one function both scrambles and
    // unscrambles.
    EXPECT_EQ(ScrambleText(stored), Text("abc"));
    s.Password.clear();
    s.Encode(b);
    EXPECT_EQ(b[235], 0);
}

TEST(ProjectTableLayout, DefaultsAndOffsets) {
    ProjectTable t;
    t.Init();
    std::uint8_t b[ProjectTableSize];
    t.Encode(b);
    EXPECT_EQ(b[0], 0);
    // Each name takes 21 bytes, so name i starts at 21 * i: name 1 has its length at 21 and its
    // text from 22, and name 20 starts at 420.
    EXPECT_EQ(b[21], 7);
    EXPECT_EQ(std::memcmp(b + 22, "General", 7), 0);
    EXPECT_EQ(b[42], 0);
    // The 21 active flags, for indexes 0 to 20, follow the names at 21 * 21 = 441.
    for (int i = 441; i < 462; ++i) EXPECT_EQ(b[i], 1) << i;
    EXPECT_EQ(b[462], 0);
    t.ProjectNames[20] = "Last";
    t.Encode(b);
    EXPECT_EQ(b[420], 4);
}

TEST(VideoSetting, BiosWritesOffDirectVideo) {
    // Value 1 turns direct video off with or without a multitasker, and 0 keeps it on either way.
    // Value 2 gives way to a multitasker, but 7 does not, so that rule must not be widened to
    // everything above 1.
    struct { std::uint8_t biosVideo; bool multitasker; bool direct; } cases[] = {
        {0, false, true}, {0, true, true}, {1, false, false}, {1, true, false},
        {2, false, true}, {2, true, false}, {7, true, true},
    };
    for (auto c : cases) EXPECT_EQ(DirectVideoFor(c.biosVideo, c.multitasker), c.direct) << int(c.biosVideo);
}

TEST(VideoSetting, OpenAppliesItToTheScreenLayer) {
    // This test has no fixture to reset the globals. It saves them here and uses EXPECT, not
    // ASSERT, so a failed check still reaches the lines that restore them.
    SettingsRecord saved = Settings;
    bool savedDv = DesqviewPresent;
    Settings.BiosVideo = 2;
    DesqviewPresent = true;
    ApplyVideoSetting();
    EXPECT_FALSE(DirectVideo);
    DesqviewPresent = false;
    ApplyVideoSetting();
    EXPECT_TRUE(DirectVideo);
    Settings = saved;
    DesqviewPresent = savedDv;
}

class SettingsFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        file_ = Path("QUIRLS.DAT");
        CreateDataFile(file_);
        ASSERT_EQ(OpenDataFile(file_), 0);
    }
    // Replaces the settings record with one of `length` bytes (the head of `record`) and
    // leaves the file closed without writing the in-memory image back.
    void WriteSettingsOfLength(const SettingsRecord& record, int length) {
        // Encode writes a whole record whatever the length asked for, so the buffer never gets
        // smaller than that. With 447, the one byte past the record is the 0x01 filler.
        std::vector<std::uint8_t> bytes(std::max(length, SettingsRecordSize), 0x01);
        record.Encode(bytes.data());
        std::int32_t pos = 0;
        AllocWriteBlock(bytes.data(), pos, length, BlockTypeSettings);
        Data.Header.SettingsPos = pos;
        // The header must go to disk here, since AbandonDataFile would drop the new SettingsPos
        // and the next open would find the old record.
        WriteHeaderBlock();
        AbandonDataFile();
    }
    std::string file_;
};

TEST_F(SettingsFileTest, NewFileHoldsTheDefaults) {
    EXPECT_EQ(Settings.NextSerial, 1);
    EXPECT_EQ(Settings.GroupFileName, Text("./"));
    EXPECT_EQ(Settings.Separator, Text("~"));
    EXPECT_EQ(Settings.ModemInit, Text("ATZ"));
    EXPECT_EQ(Settings.ModemDial, Text("ATDP"));
    EXPECT_EQ(Settings.QuirlCount, 0);
    EXPECT_TRUE(Settings.Password.empty());
    auto raw = LoadBlock(Data.Header.SettingsPos);
    ASSERT_EQ(raw.size(), 446u);
    // Starts as all zeros, so the comparison also demands zero in every byte not set below, unused
    // text space included.
    std::uint8_t expected[SettingsRecordSize] = {};
    PutI32(expected, 1);
    PutTextField(expected + 4, 81, "./");
    PutTextField(expected + 85, 81, "~");
    PutTextField(expected + 171, 9, "ATZ");
    PutTextField(expected + 180, 9, "ATDP");
    EXPECT_EQ(std::memcmp(raw.data(), expected, sizeof expected), 0);
    EXPECT_EQ(Projects.ProjectNames[1], Text("General"));
    for (int i = 0; i <= ProjectCount; ++i) EXPECT_EQ(Projects.ProjectActive[i], 1);
}

TEST_F(SettingsFileTest, ChangesSurviveCloseAndOpen) {
    Settings.NextSerial = 42;
    Settings.TextFileName = "notes.txt";
    Projects.ProjectNames[3] = "Home";
    Projects.ProjectActive[3] = 0;
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Settings.NextSerial, 42);
    EXPECT_EQ(Settings.TextFileName, Text("notes.txt"));
    EXPECT_EQ(Projects.ProjectNames[3], Text("Home"));
    EXPECT_EQ(Projects.ProjectActive[3], 0);
}

TEST_F(SettingsFileTest, OlderShortRecordReadsZerosAndIsWrittenBackWhole) {
    SettingsRecord older;
    older.NextSerial = 9;
    // Set to 1 so that the 0 read back shows the missing tail being zeroed; NextSerial sits in the
    // first 4 bytes and survives the cut.
    older.ListFound = 1;          // offset 353: beyond the 300 bytes
    older.PrinterSetup = "X";     // offset 363
    WriteSettingsOfLength(older, 300);

    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Settings.NextSerial, 9);
    EXPECT_EQ(Settings.ListFound, 0);
    EXPECT_TRUE(Settings.PrinterSetup.empty());
    EXPECT_EQ(Settings.ToDoSort2, 0);
    // Nothing is changed before this close, yet it replaces the 300-byte record with a full one of
    // 446.
    CloseDataFile();
    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(ReadBlockHeader(Data.Header.SettingsPos).Used, 446);
}

TEST_F(SettingsFileTest, LongerRecordNeedsANewerVersion) {
    WriteSettingsOfLength(SettingsRecord{}, 447);
    // Taken before the refused open, to show that the refusal leaves the file's bytes as they
    // were.
    auto before = ReadAll(file_);
    ::testing::internal::CaptureStdout();
    // Stays -1 if the open returns without ending the program, which the check for 1 then reports.
    int exitCode = -1;
    try {
        OpenDataFile(file_);
    } catch (const ProgramEnded& e) {
        exitCode = e.exitCode;
    }
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(exitCode, 1) << "a refusal";
    EXPECT_EQ(out, "Need newer version of Quirls!\n");
    EXPECT_FALSE(Data.IsOpen);
    EXPECT_EQ(ReadAll(file_), before);

    // 446 bytes exactly is fine.
    std::filesystem::remove(file_);
    // WriteSettingsOfLength needs an open file, and the refused one still holds the 447-byte
    // record, so a new one is made.
    CreateDataFile(file_);
    ASSERT_EQ(OpenDataFile(file_), 0);
    WriteSettingsOfLength(SettingsRecord{}, 446);
    EXPECT_EQ(OpenDataFile(file_), 0);
}

TEST_F(SettingsFileTest, FileWithoutProjectTableGetsTheDefaults) {
    // Position 0 stands for no project table. The open has to allocate one and set the position,
    // which the checks below look for.
    Data.Header.ProjectsPos = 0;
    WriteHeaderBlock();
    AbandonDataFile();
    ASSERT_EQ(OpenDataFile(file_), 0);
    ASSERT_NE(Data.Header.ProjectsPos, 0);
    EXPECT_EQ(ReadBlockHeader(Data.Header.ProjectsPos).BlockType, BlockTypeProjects);
    EXPECT_EQ(Projects.ProjectNames[1], Text("General"));
    // Abandoned, not closed, so the second open sees only what the first one itself left on disk.
    AbandonDataFile();
    ASSERT_EQ(OpenDataFile(file_), 0);
    EXPECT_EQ(Projects.ProjectNames[1], Text("General"));
}

}  // namespace
}  // namespace quirls::testing
