// qrlfix on data files made by the program's storage code, damaged in the ways a file gets
// damaged, and on files built block by block; its output read back by Group Import.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "platform/country.h"
#include "tests/platform/filefaults.h"
#include "tests/recovery/recovery_fixture.h"
#include "tools/appointmentstore.h"
#include "tools/todorecord.h"

namespace quirls::testing {
namespace {

const std::string BannerLine = "QuirlsFix - save data from a damaged QUIRLS.DAT   25/03/92   For Quirls v2.x\n";

// A file of blocks laid out by hand: the four-byte pointer, then each block as given.
struct FileBuilder {
    std::vector<std::uint8_t> bytes{4, 0, 0, 0};

    std::int32_t Add(std::uint8_t type, const std::vector<std::uint8_t>& data, std::int32_t capacity = -1) {
        const auto position = static_cast<std::int32_t>(bytes.size());
        BlockHeader header;
        header.FID = position;
        header.BlockType = type;
        header.Used = static_cast<std::int32_t>(data.size());
        header.Capacity = capacity < 0 ? std::max<std::int32_t>(header.Used, 4) : capacity;
        std::uint8_t raw[BlockHeaderSize];
        header.Encode(raw);
        bytes.insert(bytes.end(), raw, raw + BlockHeaderSize);
        bytes.insert(bytes.end(), data.begin(), data.end());
        bytes.resize(bytes.size() + static_cast<std::size_t>(header.Capacity) - data.size(), 0);
        return position;
    }
    std::int32_t AddHeader(const HeaderBlock& header) {
        std::uint8_t image[HeaderBlockSize];
        header.Encode(image);
        return Add(BlockTypeHeader, std::vector<std::uint8_t>(image, image + HeaderBlockSize));
    }
    static std::vector<std::uint8_t> Body(const std::vector<std::string>& lines) {
        std::vector<Text> text;
        for (const std::string& line : lines) text.push_back(Text::FromBytes(line));
        return EncodeBody(text, false);
    }
};

ToDoEntry Entry(std::uint32_t due, const char* description, char priority, const char* who, std::uint32_t created,
                std::int32_t quirl) {
    ToDoEntry e;
    e.Due = due;
    e.Description = Text(description);
    e.Priority = static_cast<std::uint8_t>(priority);
    e.Who = Text(who);
    e.Created = created;
    e.AttachedQuirl = quirl;
    return e;
}

// Two undamaged quirls, a ToDo list and an appointment: the whole output, line for line.
TEST_F(RecoveryTest, UndamagedFileGivesEverySectionInItsForm) {
    QuirlSettings a = Defaults();
    a.Created = At(1991, 2, 28, 13, 45);
    a.Modified = At(1992, 1, 2, 3, 4);
    a.Activate = At(2030, 5, 1, 8, 30);
    a.Duration = 90;
    a.Priority = 4;
    a.Project = 1;
    a.Flags = ProtectedFlag;
    a.Unindexed = 1;
    QuirlSettings b = Defaults();
    b.Created = At(2020, 1, 2, 3, 4);
    QuirlRecord first = Save({Text("alpha one"), Text(""), Text("  alpha three")}, a);
    Save({Text("beta \x82")}, b);
    SaveToDoList({Entry(At(1992, 6, 20, 17, 0), "Call the plumber", 'A', "JB", At(1992, 6, 15, 9, 0), first.Serial),
                  Entry(0, "Buy stamps", 0, "", At(1992, 6, 15, 9, 10), 0)});
    AppointmentStore appointments;
    appointments.Load();
    appointments.LoadDay(1992, 6, 15);
    appointments.Day().Slots[7].Line = Text("Dentist");
    ASSERT_TRUE(appointments.StoreDay());
    const std::vector<std::uint8_t> file = CloseAndRead();

    FixRun run = Fix();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errors.empty());
    const std::string progress = "Processing...." + std::string(static_cast<std::size_t>(BlocksOf(file)), '.') + "\n";
    EXPECT_EQ(run.out.substr(0, BannerLine.size() + progress.size()), BannerLine + progress);

    std::string slots;
    for (int s = 0; s < AppointmentSlots; ++s) {
        char time[24];
        std::snprintf(time, sizeof time, "%2d:%2d ", SlotHour(s), SlotMinute(s));
        slots += std::string(time) + (s == 7 ? "Dentist" : "") + "\n";
    }
    EXPECT_EQ(AfterPreamble(run.out),
              "<<CREATED:02/28/91 13:45>>\n<<MODIFIED:01/02/92 03:04>>\n<<ACTIVATE:05/01/30 08:30>>\n"
              "<<DURATION:90>>\n<<PRIORITY:4>>\n<<PROJECT:1>>\n<<PROTECT>>\n<<UNINDEXED>>\n"
              "alpha one\n\n  alpha three\n~!~\n"
              "<<CREATED:01/02/20 03:04>>\nbeta \xC3\xA9\n~!~\n"
              "<<ToDoData>>\n:Recovered ToDo data\n0\n"
              "06/20/92 17:00\nCall the plumber\nA,JB,06/15/92 09:00,,1\n"
              "00/00/80 00:00\nBuy stamps\n,,06/15/92 09:10,,0\n~!~\n"
              "<<AppointmentData>>\n:Recovered appointment data\n1992\n6\n15\n" + slots + "\n");
    EXPECT_EQ(ReadAll(DataPath()), file);   // read, never written

    // The dates follow the locale's order, not the data file's.
    Country = CountryInfo{1, '.', ':', '.', ',', 1};
    std::string after = AfterPreamble(Fix().out);
    EXPECT_TRUE(after.starts_with("<<CREATED:28.02.91 13:45>>\n<<MODIFIED:02.01.92 03:04>>\n")) << after;
    EXPECT_NE(after.find(":Recovered ToDo data\n1\n20.06.92 17:00\n"), std::string::npos);

    // Imported as the usage text says: the quirls with their settings, then the sections.
    Country = CountryInfo{};
    auto got = Import(Fix().out);
    ASSERT_EQ(got.size(), 5u);   // the progress lines, two quirls, the ToDo list, the appointments
    EXPECT_EQ(got[1].lines, (std::vector<Text>{Text("alpha one"), Text(""), Text("  alpha three")}));
    EXPECT_EQ(got[1].settings.Encode(), a.Encode());
    EXPECT_EQ(got[2].lines, std::vector<Text>{Text("beta \x82")});
    EXPECT_EQ(got[2].settings.Encode(), b.Encode());
    EXPECT_EQ(got[3].lines[0], Text(":Recovered ToDo data"));
    EXPECT_EQ(got[4].lines[0], Text(":Recovered appointment data"));
}

// Every link destroyed and one record lost: the scan finds the quirls all the same, and
// the body whose record is gone comes after them, without tags.
TEST_F(RecoveryTest, LostLinksAndALostRecord) {
    QuirlSettings s = Defaults();
    s.Created = At(1999, 12, 31, 23, 59);
    Save({Text("first")}, s);
    QuirlRecord second = Save({Text("second"), Text("lost record")}, s);
    Save({Text("third")}, s);
    const std::int32_t secondAt = RecordPosition(2), thirdAt = RecordPosition(3);
    const std::int32_t headerAt = Data.HeaderPos;
    std::vector<std::uint8_t> file = CloseAndRead();
    PutI32(&file[headerAt + BlockHeaderSize + 1], 0);                                    // FirstQuirl
    PutI32(&file[thirdAt + BlockHeaderSize + QuirlRecord::NextQuirlField.at], 0);
    PutI32(&file[secondAt + BlockHeaderSize + QuirlRecord::NextQuirlField.at], 0);
    std::fill_n(file.begin() + secondAt, 4, 0);                                          // its signatures
    WriteData(file);

    FixRun run = Fix();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterPreamble(run.out), "<<CREATED:12/31/99 23:59>>\nfirst\n~!~\n"
                                      "<<CREATED:12/31/99 23:59>>\nthird\n~!~\n"
                                      "second\nlost record\n~!~\n");
    EXPECT_GT(second.BodyPos, 0);
}

// A header whose FID is not its position is reported with "?" and a line end; the scan
// steps on byte by byte and finds the blocks after it.
TEST_F(RecoveryTest, MismatchedFidIsReportedAndTheScanGoesOn) {
    QuirlSettings s = Defaults();
    s.Created = At(2001, 9, 8, 7, 6);
    Save({Text("one")}, s);
    Save({Text("two")}, s);
    Save({Text("three")}, s);
    const std::int32_t twoAt = RecordPosition(2);
    std::vector<std::uint8_t> file = CloseAndRead();
    const int blocks = BlocksOf(file);
    PutI32(&file[twoAt + 4], twoAt + 1);
    WriteData(file);

    FixRun run = Fix();
    EXPECT_EQ(run.exitCode, 0);
    const std::size_t from = run.out.find("Processing....") + 14;
    const std::string progress = run.out.substr(from, run.out.find("\nOutputting") - from);
    EXPECT_EQ(std::count(progress.begin(), progress.end(), '.'), blocks - 1);
    EXPECT_EQ(progress.find('?'), progress.rfind('?'));
    EXPECT_NE(progress.find("?\n."), std::string::npos) << progress;
    EXPECT_EQ(AfterPreamble(run.out), "<<CREATED:09/08/01 07:06>>\none\n~!~\n"
                                      "<<CREATED:09/08/01 07:06>>\nthree\n~!~\ntwo\n~!~\n");
}

// A Capacity that would send the scan back or past the end of the file does not hide the
// blocks after it; a record without its settings block gets default settings made now.
TEST_F(RecoveryTest, DamagedSizesAndAMissingSettingsBlock) {
    QuirlSettings s = Defaults();
    s.Created = At(2010, 10, 10, 10, 10);
    s.Priority = 9;
    QuirlRecord one = Save({Text("one")}, s);
    QuirlRecord two = Save({Text("two")}, s);
    QuirlRecord three = Save({Text("three")}, s);
    std::vector<std::uint8_t> file = CloseAndRead();
    PutI32(&file[one.BodyPos + 9], -100);
    PutI32(&file[two.BodyPos + 9], 0x7FFFFF00);
    std::fill_n(file.begin() + three.QuirlSettingsPos, 4, 0);
    WriteData(file);

    FixRun run = Fix();
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(AfterPreamble(run.out), "<<CREATED:10/10/10 10:10>>\n<<PRIORITY:9>>\none\n~!~\n"
                                      "<<CREATED:10/10/10 10:10>>\n<<PRIORITY:9>>\ntwo\n~!~\n"
                                      "<<CREATED:12/20/26 10:00>>\nthree\n~!~\n");
}

// An encrypted quirl goes out with its scrambled lines, and Group Import gives its text back,
// stored scrambled again; an empty last line is kept, here and in a plain quirl.
TEST_F(RecoveryTest, EncryptedQuirlAndAnEmptyLastLineComeBack) {
    const std::string toCr(1, static_cast<char>('\r' ^ ScrambleMask));
    const std::string toLf(1, static_cast<char>('\n' ^ ScrambleMask));
    const std::vector<Text> secret{Text("top secret"), Text::FromBytes("cut " + toCr + " here " + toLf),
                                   Text::FromBytes(Scrambled("~!~")), Text("")};
    QuirlSettings s = Defaults();
    s.Created = At(1995, 5, 5, 5, 5);
    s.Flags = EncryptedFlag;
    Save(secret, s);
    Save({Text("plain"), Text("")}, Defaults());
    CloseAndRead();

    FixRun run = Fix();
    ASSERT_EQ(run.exitCode, 0);
    const std::string after = AfterPreamble(run.out);
    EXPECT_TRUE(after.starts_with("<<CREATED:05/05/95 05:05>>\n<<ENCRYPT>>\n<<SOURCEENCRYPTED>>\n" +
                                  Scrambled("top secret") + "\n"))
        << after;
    EXPECT_NE(after.find("\nplain\n\n~!~\n"), std::string::npos);

    auto got = Import(run.out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].lines, secret);
    EXPECT_TRUE(got[1].settings.IsEncrypted());
    EXPECT_EQ(LoadBlock(got[1].record.BodyPos), EncodeBody(secret, true));
    EXPECT_EQ(got[2].lines, (std::vector<Text>{Text("plain"), Text("")}));
}

// The ToDo list is the block at ToDoPos; without one, the block of the most entries whose
// layout byte is not below the best one's before it.
TEST(RecoveryToDo, TheBestBlockIsChosen) {
    struct Block {
        std::uint8_t layout;
        std::int16_t count;
    };
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        int atToDoPos;   // the block the header names, -1: none
        int chosen;      // -1: no ToDo section
    } cases[] = {
        {"the largest count", {{2, 3}, {2, 5}, {2, 4}}, -1, 1},
        {"a lower layout never wins", {{2, 3}, {1, 7}}, -1, 0},
        {"a higher layout with more entries", {{0, 1}, {2, 2}}, -1, 1},
        {"the first of equal counts", {{1, 4}, {1, 4}}, -1, 0},
        {"a count of 0 never wins", {{2, 0}}, -1, -1},
        {"a negative count never wins", {{2, -3}}, -1, -1},
        {"the header's block wins", {{2, 9}, {2, 1}}, 1, 1},
        {"the header names no ToDo block", {{2, 1}, {2, 2}}, -2, 1},
    };
    char dir[] = "/tmp/quirls-qrlfix-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/QUIRLS.DAT";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileBuilder file;
        HeaderBlock header;
        file.AddHeader(header);
        std::vector<std::int32_t> at;
        for (std::size_t i = 0; i < c.blocks.size(); ++i) {
            std::vector<ToDoEntry> entries;
            for (int e = 0; e < 9; ++e)
                entries.push_back(Entry(0, ("block " + std::to_string(i) + " entry " + std::to_string(e)).c_str(), 0, "",
                                        0, 0));
            std::vector<std::uint8_t> data = EncodeToDoRecord(entries);
            data[0] = c.blocks[i].layout;
            PutU16(&data[1], static_cast<std::uint16_t>(c.blocks[i].count));
            at.push_back(file.Add(BlockTypeToDo, data));
        }
        if (c.atToDoPos != -1) {
            header.ToDoPos = c.atToDoPos >= 0 ? at[static_cast<std::size_t>(c.atToDoPos)] : 4;
            std::uint8_t image[HeaderBlockSize];
            header.Encode(image);
            std::copy_n(image, HeaderBlockSize, file.bytes.begin() + 4 + BlockHeaderSize);
        }
        WriteAll(path, file.bytes);
        const std::string out = AfterPreamble(RunFix({path}).out);
        if (c.chosen < 0) {
            EXPECT_EQ(out, "");
            continue;
        }
        const std::string name = "block " + std::to_string(c.chosen) + " entry ";
        std::string expected = "<<ToDoData>>\n:Recovered ToDo data\n0\n";
        for (int e = 0; e < c.blocks[static_cast<std::size_t>(c.chosen)].count; ++e)
            expected += "00/00/80 00:00\n" + name + std::to_string(e) + "\n,,00/00/80 00:00,,0\n";
        EXPECT_EQ(out, expected + "~!~\n");
    }
    std::filesystem::remove_all(dir);
}

// The table of blocks has no ceiling: twelve thousand bodies all come out, in file order,
// whatever the size of the reading window.
TEST(RecoveryScan, EveryBlockOfALargeFileIsFound) {
    FileBuilder file;
    constexpr int Bodies = 12000;
    for (int i = 0; i < Bodies; ++i) {
        std::vector<std::uint8_t> body = FileBuilder::Body({"body " + std::to_string(i)});
        file.Add(BlockTypeBody, body, static_cast<std::int32_t>(body.size()) + i % 50);
    }
    char dir[] = "/tmp/quirls-qrlfix-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/QUIRLS.DAT";
    WriteAll(path, file.bytes);
    std::string expected;
    for (int i = 0; i < Bodies; ++i) expected += "body " + std::to_string(i) + "\n~!~\n";
    for (std::size_t window : {std::size_t{64}, std::size_t{1000}, std::size_t{8} << 20}) {
        SCOPED_TRACE(window);
        FixRun run = RunFix({path}, QrlFixTuning{window, 4096});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(AfterPreamble(run.out) == expected);
    }
    std::filesystem::remove_all(dir);
}

// A read that fails in the scan or in a block ends the run with a message and exit code 1;
// the output then ends after the last complete quirl, a prefix of the whole output.
TEST_F(RecoveryTest, ReadErrorsEndTheRunAfterTheLastCompleteQuirl) {
    QuirlSettings s = Defaults();
    s.Created = At(2003, 3, 3, 3, 3);
    for (int i = 0; i < 12; ++i) Save({Text(("quirl " + std::to_string(i)).c_str()), Text("text")}, s);
    SaveToDoList({Entry(0, "todo", 0, "", 0, 0)});
    CloseAndRead();
    const QrlFixTuning small{256, 64};
    const FixRun whole = Fix(small);
    ASSERT_EQ(whole.exitCode, 0);

    bool cutInTheScan = false, cutInTheOutput = false;
    for (int passing = 0;; ++passing) {
        SCOPED_TRACE(passing);
        FixRun run;
        {
            FileFaults faults("QUIRLS.DAT");
            faults.FailReads(EIO, passing);
            run = Fix(small);
        }
        if (run.exitCode == 0) {
            EXPECT_TRUE(run.out == whole.out);
            break;
        }
        ASSERT_EQ(run.exitCode, 1);
        ASSERT_FALSE(run.errors.empty());
        EXPECT_TRUE(run.errors[0].starts_with("I/O error: cannot read \"" + DataPath() + "\" at byte ")) << run.errors[0];
        if (run.errors[0].ends_with("the file was not scanned beyond it")) {
            // The blocks found before the failed read are those of the whole run so far.
            cutInTheScan = true;
            const std::string progress = run.out.substr(0, run.out.find('\n', BannerLine.size()));
            EXPECT_TRUE(whole.out.starts_with(progress));
        } else {
            cutInTheOutput = true;
            EXPECT_EQ(run.errors.size(), 1u);
            EXPECT_TRUE(run.errors[0].ends_with("the output stops here")) << run.errors[0];
            EXPECT_TRUE(whole.out.starts_with(run.out));
            EXPECT_TRUE(run.out.ends_with("~!~\n"));
        }
        ASSERT_LT(passing, 10000);
    }
    EXPECT_TRUE(cutInTheScan);
    EXPECT_TRUE(cutInTheOutput);
}

// The command line: the usage text for any other number of arguments; a file that cannot be
// opened (missing, a directory, held by a running Quirls) or output that cannot be written.
TEST_F(RecoveryTest, CommandLineAndTheFilesThatCannotBeRead) {
    const std::string usage = BannerLine +
        "\nUsage:\n\n   QRLFIX QUIRLS.DAT > QRLFIX.TXT\n\n"
        "This creates a TEXT file called QRLFIX.TXT with all the savable\n"
        "data from your QUIRLS.DAT.  Erase the damaged QUIRLS.DAT and\n"
        "run Quirls to make a fresh blank QUIRLS.DAT.  Then use Group->Import\n"
        "to import the data from QRLFIX.TXT.\n\n"
        "Make sure that the \"Quirl separator string:\" is \"~!~\" (without the\n"
        "quotes) and that \"Include separator in quirl\" is off and \"Read\n"
        "settings\" is on when you import the file.\n";
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      std::vector<std::string>{"A.DAT", "B.DAT"}}) {
        FixRun run = RunFix(arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, usage);
    }

    struct Case {
        std::string path;
        std::string message;
    } cases[] = {
        {DataPath(), "access denied (Quirls may be using it"},   // the fixture holds it open
        {(dir / "MISSING.DAT").string(), "no such file"},
        {dir.string(), "access denied"},
    };
    for (const Case& c : cases) {
        FixRun run = RunFix({c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, BannerLine + "Processing....\n");
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_TRUE(run.errors[0].starts_with("I/O error: cannot open \"" + c.path + "\": " + c.message)) << run.errors[0];
    }

    CloseAndRead();
    int writes = 0;
    QrlFixStreams full{[&](std::string_view) { return ++writes < 2; }, [&](std::string_view) {}};
    EXPECT_EQ(RunQrlFix({DataPath()}, full), 1);
}

}  // namespace
}  // namespace quirls::testing
