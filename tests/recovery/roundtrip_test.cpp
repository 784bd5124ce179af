// The recovery as a user runs it: a data file of 2,000 quirls with a ToDo list and
// appointments, made by the program's storage code and damaged; the real qrlfix writes
// QRLFIX.TXT; a fresh quirls in tmux imports it with Group Import and the settings the usage
// text names; every quirl whose blocks were not hit by the damage comes back as it was.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "datafile/bytes.h"
#include "notes/find.h"
#include "tests/recovery/recovery_fixture.h"
#include "tests/screenlib/screentest.h"
#include "tools/appointmentstore.h"
#include "tools/todorecord.h"

namespace quirls::testing {
namespace {

struct Original {
    std::vector<Text> lines;
    QuirlSettings settings;
    std::vector<std::pair<std::int32_t, std::int32_t>> blocks;   // record, body, settings: position, length
};

// Quirls of words, some with characters outside ASCII; the encrypted ones also hold the
// characters whose scrambled bytes are line ends, and lines whose scrambled form is the
// separator or a tag.
std::vector<Text> QuirlText(std::mt19937& random, int index, bool encrypted) {
    static const char* const words[] = {"note", "caf\x82", "meeting", "\xAB" "half", "report", "garden", "\xC9\xCD\xBB",
                                        "phone", "Stra\xE1" "e", "call", "invoice", "idea", "train"};
    std::vector<Text> lines{Text(("Quirl " + std::to_string(index)).c_str())};
    const int count = 1 + static_cast<int>(random() % 8);
    for (int l = 0; l < count; ++l) {
        std::string line;
        const std::size_t length = random() % 79;
        while (line.size() < length) line += std::string(line.empty() ? "" : " ") + words[random() % std::size(words)];
        lines.push_back(Text::FromBytes(line.substr(0, 79)));
    }
    if (encrypted) {
        std::string tricky = "end ";
        tricky += static_cast<char>('\r' ^ ScrambleMask);
        tricky += static_cast<char>('\n' ^ ScrambleMask);
        lines.push_back(Text::FromBytes(tricky));
        lines.push_back(Text::FromBytes(Scrambled(index % 2 ? "~!~" : "<<PROTECT>>")));
    }
    if (index % 11 == 0) lines.push_back(Text(""));
    return lines;
}

TEST_F(RecoveryTest, DamagedFileOfTwoThousandQuirlsComesBackThroughGroupImport) {
    std::mt19937 random(18);
    std::vector<Original> originals;
    for (int i = 0; i < 2000; ++i) {
        QuirlSettings s = Defaults();
        s.Created = At(1985 + i % 60, 1 + i % 12, 1 + i % 28, i % 24, i % 60);
        if (i % 4 == 0) s.Modified = At(2020, 1 + i % 12, 1 + i % 28, 12, i % 60);
        if (i % 5 == 0) s.Activate = At(2030, 1 + i % 12, 1 + i % 28, 8, 30);
        if (i % 3 == 0) s.Project = static_cast<std::uint8_t>(1 + i % 20);
        if (i % 13 == 0) s.Duration = static_cast<std::uint16_t>(i);
        if (i % 17 == 0) s.Priority = static_cast<std::uint8_t>(i % 250);
        if (i % 7 == 0) s.Flags |= EncryptedFlag;
        if (i % 9 == 0) s.Flags |= ProtectedFlag;
        if (i % 10 == 0) s.Unindexed = 1;
        std::vector<Text> text = QuirlText(random, i, s.IsEncrypted());
        const QuirlRecord record = Save(text, s);
        originals.push_back({text, s, {{RecordPosition(TheGroup().MemberCount()), 0},
                                       {record.BodyPos, 0},
                                       {record.QuirlSettingsPos, 0}}});
    }
    std::vector<ToDoEntry> todo;
    for (int i = 0; i < 20; ++i) {
        ToDoEntry e;
        e.Description = Text(("Task number " + std::to_string(i)).c_str());
        e.Who = Text("AB");
        e.Priority = 'A' + i % 3;
        e.Due = At(2027, 1 + i % 12, 1 + i, 9, 0);
        e.Created = At(2026, 12, 1, 10, 0);
        todo.push_back(e);
    }
    SaveToDoList(todo);
    AppointmentStore appointments;
    appointments.Load();
    for (int day = 1; day <= 5; ++day) {
        appointments.LoadDay(2027, 3, day);
        appointments.Day().Slots[day].Line = Text(("Appointment " + std::to_string(day)).c_str());
        ASSERT_TRUE(appointments.StoreDay());
    }
    const std::int32_t headerAt = Data.HeaderPos;
    std::vector<std::uint8_t> file = CloseAndRead();

    // The damage: the start of the quirl list and ten of its links zeroed, and 3,000 bytes
    // in the middle of the file.
    PutI32(&file[headerAt + BlockHeaderSize + 1], 0);
    for (int i = 0; i < 2000; i += 200) PutI32(&file[originals[i].blocks[0].first + BlockHeaderSize], 0);
    const std::size_t stretch = file.size() / 2, stretchLength = 3000;
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(stretch), stretchLength, 0);
    WriteData(file);
    auto hit = [&](const Original& q) {
        for (auto [at, length] : q.blocks) {
            const std::size_t end = static_cast<std::size_t>(at) + BlockHeaderSize + GetU32(&file[at + 9]);
            if (static_cast<std::size_t>(at) < stretch + stretchLength && end > stretch) return true;
        }
        return false;
    };

    const std::string out = (dir / "QRLFIX.TXT").string();
    const std::string command = "cd " + screentest::ShellQuote(dir.string()) + " && LC_ALL=C.UTF-8 " + screentest::ShellQuote(screentest::BuildPath("recovery/qrlfix")) +
                                " QUIRLS.DAT > QRLFIX.TXT 2> qrlfix.err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(DataPath()), file);   // the tool never writes to the data file
    EXPECT_TRUE(ReadAll((dir / "qrlfix.err").string()).empty());

    // The quirls the import makes: one per separator line, and the appointment section after
    // the last one.
    const std::vector<std::uint8_t> written = ReadAll(out);
    const std::string text(written.begin(), written.end());
    std::size_t expected = 0;
    for (std::size_t at = text.find("\n~!~\n"); at != std::string::npos; at = text.find("\n~!~\n", at + 1)) ++expected;
    if (!text.ends_with("\n~!~\n")) ++expected;

    screentest::SessionOptions options;
    options.workdir = dir.string();
    screentest::TmuxSession s(screentest::BuildPath("shell/quirls"), options);
    ASSERT_TRUE(s.Started());
    ASSERT_TRUE(s.WaitForText("Alt+letter=Menu", 20000)) << s.Text();
    s.SendKeys("M-g");
    ASSERT_TRUE(s.WaitForText("Import group from text file")) << s.Text();
    s.SendKeys("i");
    ASSERT_TRUE(s.WaitForText("Import Group from text file:")) << s.Text();
    s.SendKeys("C-y");
    s.SendText("QRLFIX.TXT");
    s.SendKeys("Tab");
    s.SendKeys("C-y");
    s.SendText("~!~");
    ASSERT_TRUE(s.WaitForText("[ ]  Include separator in quirl")) << s.Text();
    ASSERT_TRUE(s.WaitForText("[X]  Read settings")) << s.Text();
    s.SendKeys("Enter");
    s.SendKeys("Enter");
    // The status line shows the group's size once the import has ended.
    const std::string size = "New/" + std::to_string(expected);
    ASSERT_TRUE(s.WaitUntil([&] {
        const std::string line = s.Line(2);
        const std::size_t at = line.find(size);
        return at != std::string::npos && line.find_first_not_of(' ', at + size.size()) == std::string::npos;
    }, 120000)) << s.Text();
    s.SendKeys("M-x");
    ASSERT_TRUE(s.WaitForText("Exit Quirls")) << s.Text();
    s.SendKeys("Enter");
    ASSERT_TRUE(s.WaitForExit(20000)) << s.Text();
    EXPECT_EQ(s.ExitStatus(), 0) << s.Text();

    // What the program stored, read back here.
    ASSERT_EQ(OpenDataFile(s.DataHome() + "/quirls/QUIRLS.DAT"), 0);
    TheGroup().ClearGroup();
    LoadAllCommand();
    ASSERT_EQ(TheGroup().MemberCount(), expected);
    std::map<Text, StoredQuirl> imported;
    Text toDoText, appointmentText;
    for (StoredQuirl& q : Members()) {
        if (q.lines.empty()) continue;
        if (q.lines[0] == Text(":Recovered ToDo data")) {
            for (const Text& line : q.lines) toDoText += line + '\n';
        } else if (q.lines[0] == Text(":Recovered appointment data")) {
            for (const Text& line : q.lines) appointmentText += line + '\n';
        } else {
            imported.emplace(q.lines[0], q);
        }
    }

    int checked = 0;
    for (std::size_t i = 0; i < originals.size(); ++i) {
        const Original& q = originals[i];
        if (hit(q)) continue;
        SCOPED_TRACE("quirl " + std::to_string(i));
        auto it = imported.find(q.lines[0]);
        ASSERT_NE(it, imported.end());
        EXPECT_EQ(it->second.lines, q.lines);
        EXPECT_EQ(it->second.settings.Encode(), q.settings.Encode());
        if (q.settings.IsEncrypted()) {
            EXPECT_EQ(LoadBlock(it->second.record.BodyPos), EncodeBody(q.lines, true));
        }
        ++checked;
    }
    EXPECT_GT(checked, 1950);
    EXPECT_LT(checked, 2000);   // the stretch did hit some
    for (const ToDoEntry& e : todo) EXPECT_NE(toDoText.find(e.Description), std::string::npos);
    for (int day = 1; day <= 5; ++day)
        EXPECT_NE(appointmentText.find(Text(("Appointment " + std::to_string(day)).c_str())), std::string::npos);
}

}  // namespace
}  // namespace quirls::testing
