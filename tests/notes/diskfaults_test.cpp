// The disk failing under the storage of quirls: space running low or out, a write or a read
// that fails (injected through the file calls of the platform layer). Each gives the message
// the program names for it, and the data file left behind opens and passes the layout check
// holding every quirl saved before the fault; the quirl being saved is there whole or not at
// all. A disk with no room for a save is no fatal error: "Ran out of disk space!", the file
// as before, the text still in the editor to be saved once there is room.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "notes/groupfile.h"
#include "tests/notes/layoutcheck.h"
#include "tests/notes/notes_fixture.h"
#include "tests/platform/filefaults.h"

namespace quirls::testing {
namespace {

using Texts = std::vector<std::string>;

std::string Joined(const std::vector<Text>& lines) {
    std::string out;
    for (const Text& line : lines) out += (out.empty() ? "" : "|") + ToUtf8(line);
    return out;
}

// The quirls saved before each fault: delta, charlie and alpha (newest first); bravo was
// deleted, so its blocks lie on the free chain for the next save to reuse and split.
struct StartState {
    std::vector<std::uint8_t> bytes;
    std::int32_t charlie = 0;
};

class DiskFaultTest : public NotesTest {
protected:
    StartState SaveStartState() {
        StartState start;
        SaveNew(Lines({"alpha"}));
        const std::int32_t bravo = SaveNew(Lines({"bravo", "with a second line"}));
        start.charlie = SaveNew(Lines({"charlie"}));
        SaveNew(Lines({"delta"}));
        DeleteQuirl(bravo);
        FlushDataFile();
        AbandonDataFile();
        start.bytes = ReadAll(file);
        return start;
    }

    // The data file as the next start finds it, after the program stopped where it was:
    // its layout must be sound; returns the text of each quirl in the list, newest first.
    Texts Reopened() {
        AbandonDataFile();
        const LayoutReport report = CheckLayout(ReadAll(file), /*afterCrash=*/true);
        std::string problems;
        for (const std::string& p : report.problems) problems += p + "\n";
        EXPECT_EQ(problems, "");
        EXPECT_EQ(OpenDataFile(file), 0);
        Texts texts;
        MemoryEditor reader;
        for (std::int32_t position = Data.Header.FirstQuirl; position != 0 && texts.size() < 1000;) {
            const QuirlRecord record = ReadQuirlRecord(position);
            LoadBody(record.BodyPos, reader);
            texts.push_back(Joined(reader.lines));
            position = record.NextQuirl;
        }
        return texts;
    }

    // Puts the data file back to `snapshot` and opens it, with an empty group and New record.
    void Restore(const std::vector<std::uint8_t>& snapshot) {
        AbandonDataFile();
        WriteAll(file, snapshot);
        ASSERT_EQ(OpenDataFile(file), 0);
        ResetGroup();
        editor = MemoryEditor();
        CurrentQuirlSettings.Init();
        Warnings().clear();
    }

    // Runs `operation` with the data file's calls watched; the fatal text it ended with, or
    // "" when it ran to its end.
    template <class Setup, class Operation>
    std::string RunWatched(const Setup& setup, const Operation& operation, FileFaults* record = nullptr) {
        std::optional<FileFaults> local;
        if (!record) local.emplace("QUIRLS.DAT");
        FileFaults& faults = record ? *record : *local;
        faults.Adopt(Data.File.fd, file);
        setup(faults);
        try {
            operation();
        } catch (const FatalError& fatal) {
            return fatal.what();
        }
        return "";
    }

    // The watched calls `operation` makes when nothing fails (it must run to its end).
    struct Calls {
        int writes = 0, reads = 0, syncs = 0;
    };
    template <class Operation>
    Calls CountCalls(const Operation& operation) {
        FileFaults counted("QUIRLS.DAT");
        EXPECT_EQ(RunWatched([](FileFaults&) {}, operation, &counted), "");
        return {counted.writes, counted.reads, counted.syncs};
    }
};

struct WriteFaultCase {
    const char* name;
    void (*run)(DiskFaultTest& test, const StartState& start);
    Texts after;   // the list when the operation completes; before it: delta, charlie, alpha
};

const Texts Before{"delta", "charlie", "alpha"};

const WriteFaultCase WriteFaultCases[] = {
    {"save a new quirl",
     [](DiskFaultTest&, const StartState&) {
         static_cast<MemoryEditor&>(TheEditorLink()).SetText(Lines({"echo one", "echo two"}));
         SaveQuirlCommand();
     },
     {"echo one|echo two", "delta", "charlie", "alpha"}},
    {"save a changed member",
     [](DiskFaultTest&, const StartState& s) {
         TheGroup().AddMember(s.charlie);
         TheGroup().GoToMember(1);
         static_cast<MemoryEditor&>(TheEditorLink()).SetText(Lines({"charlie", "changed"}));
         SaveQuirlCommand();
     },
     {"delta", "charlie|changed", "alpha"}},
    {"delete a member",
     [](DiskFaultTest&, const StartState& s) {
         TheGroup().AddMember(s.charlie);
         TheGroup().GoToMember(1);
         DeleteQuirlCommand();
     },
     {"delta", "alpha"}},
    {"delete the newest quirl",
     [](DiskFaultTest&, const StartState&) {
         TheGroup().AddMember(Data.Header.FirstQuirl);
         TheGroup().GoToMember(1);
         DeleteQuirlCommand();
     },
     {"charlie", "alpha"}},
};

TEST_F(DiskFaultTest, EveryWriteThatFailsLeavesTheFileAsBeforeOrAsAfter) {
    const StartState start = SaveStartState();
    for (const WriteFaultCase& c : WriteFaultCases) {
        SCOPED_TRACE(c.name);
        // A run without a fault counts the writes the operation makes.
        Restore(start.bytes);
        const int writes = CountCalls([&] { c.run(*this, start); }).writes;
        ASSERT_GT(writes, 0);
        EXPECT_EQ(Reopened(), c.after);

        int roomWarnings = 0;
        for (int error : {ENOSPC, EIO}) {
            for (int passing = 0; passing < writes; ++passing) {
                SCOPED_TRACE("write " + std::to_string(passing + 1) + " of " + std::to_string(writes) + " fails, errno " +
                             std::to_string(error));
                Restore(start.bytes);
                std::string fatal;
                {
                    FileFaults faults("QUIRLS.DAT");
                    fatal = RunWatched([&](FileFaults& f) { f.FailWrites(error, passing); }, [&] { c.run(*this, start); },
                                       &faults);
                    if (fatal.empty()) {
                        // Only a disk without room ends an operation short of fatal; the new
                        // blocks it had written are gone, and the text waits in the editor.
                        ++roomWarnings;
                        EXPECT_EQ(error, ENOSPC);
                        EXPECT_EQ(Warnings(), std::vector<std::string>{"Ran out of disk space!"});
                        EXPECT_TRUE(editor.IsChanged());
                        faults.Heal();
                        SaveQuirlCommand();
                    }
                }
                if (!fatal.empty()) {
                    EXPECT_EQ(fatal, "I/O error on the data file: write");
                }
                const Texts texts = Reopened();
                if (fatal.empty()) {
                    EXPECT_EQ(texts, c.after);   // saved at the second try
                } else {
                    EXPECT_TRUE(texts == Before || texts == c.after) << ::testing::PrintToString(texts);
                }
            }
        }
        // A save or update runs out of room while it writes its new blocks; a delete needs
        // none (its writes are in place, where only a failing disk can fail them).
        const bool saves = c.after.size() >= Before.size();
        EXPECT_EQ(roomWarnings > 0, saves) << roomWarnings;
    }
}

// A sync that fails may have lost what it was to make safe: nothing may be built on it, and
// the operation must not end as if it were done. Every sync of each operation, and of the
// close, fails in turn: the fatal "File error!" comes at once (no further sync is tried) and
// the file holds the quirls as before or as after.
TEST_F(DiskFaultTest, EverySyncThatFailsIsFatalAndNothingIsBuiltOnIt) {
    const StartState start = SaveStartState();
    std::vector<WriteFaultCase> cases(std::begin(WriteFaultCases), std::end(WriteFaultCases));
    cases.push_back({"close", [](DiskFaultTest&, const StartState&) { CloseDataFile(); }, Before});
    for (const WriteFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restore(start.bytes);
        const int syncs = CountCalls([&] { c.run(*this, start); }).syncs;
        ASSERT_GT(syncs, 0);
        EXPECT_EQ(Reopened(), c.after);
        for (int passing = 0; passing < syncs; ++passing) {
            SCOPED_TRACE("sync " + std::to_string(passing + 1) + " of " + std::to_string(syncs) + " fails");
            Restore(start.bytes);
            FileFaults faults("QUIRLS.DAT");
            const std::string fatal =
                RunWatched([&](FileFaults& f) { f.FailSyncs(EIO, passing); }, [&] { c.run(*this, start); }, &faults);
            EXPECT_EQ(fatal, "File error!");
            EXPECT_EQ(faults.syncs, passing + 1);
            faults.Heal();
            const Texts texts = Reopened();
            EXPECT_TRUE(texts == Before || texts == c.after) << ::testing::PrintToString(texts);
        }
    }
}

TEST_F(DiskFaultTest, EveryReadThatFailsStopsWithAReadErrorAndChangesNothing) {
    const std::int32_t first = SaveNew(Lines({"one", "two", "three"}));
    SaveNew(Lines({"four"}));
    FlushDataFile();
    AbandonDataFile();
    const std::vector<std::uint8_t> snapshot = ReadAll(file);
    const std::set<std::string> readErrors{"Read error: FHED", "File corrupted: GPR1", "File corrupted: GPR2",
                                           "I/O error on the data file: read"};

    struct ReadCase {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"open the data file", [&] {
             AbandonDataFile();
             OpenDataFile(file);
         }},
        {"load a quirl", [&] {
             TheGroup().AddMember(first);
             TheGroup().GoToMember(1);
         }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        Restore(snapshot);
        Data.CachePos = -1;
        const int reads = CountCalls(c.run).reads;
        ASSERT_GT(reads, 0);
        for (int passing = 0; passing < reads; ++passing) {
            SCOPED_TRACE("read " + std::to_string(passing + 1) + " of " + std::to_string(reads) + " fails");
            Restore(snapshot);
            Data.CachePos = -1;
            const std::string fatal = RunWatched([&](FileFaults& f) { f.FailReads(EIO, passing); }, c.run);
            EXPECT_EQ(readErrors.count(fatal), 1u) << fatal;
            EXPECT_EQ(Reopened(), (Texts{"four", "one|two|three"}));
        }
    }
}

// The free space the data file's drive shows: "Disk space low!" below 10,240 bytes, and the
// quirl saved all the same; a figure that cannot be read warns of nothing.
TEST_F(DiskFaultTest, DiskSpaceLowWarnsAfterTheSave) {
    const struct {
        std::int64_t free;
        bool warned;
    } cases[] = {{100, true}, {10239, true}, {10240, false}, {1 << 30, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free);
        Warnings().clear();
        FileFaults faults;
        if (c.free >= 0) faults.SetFreeSpace(c.free);
        else faults.FailFreeSpace(EIO);
        SaveNew(Lines({"saved", std::to_string(c.free).c_str()}));
        EXPECT_EQ(Warnings(), c.warned ? std::vector<std::string>{"Disk space low!"} : std::vector<std::string>{});
        EXPECT_EQ(Joined(Lines({"saved", std::to_string(c.free).c_str()})), Reopened().front());
    }
}

// An export that runs out of room stops after the last complete quirl: the file is cut back
// to it and the warning says how many of the group were written.
TEST_F(DiskFaultTest, AnExportThatRunsOutOfRoomEndsAfterTheLastCompleteQuirl) {
    for (int i = 1; i <= 5; ++i) {
        std::vector<Text> lines{Text(("quirl " + std::to_string(i)).c_str())};
        for (int l = 0; l < 30; ++l) lines.push_back(Text(150, static_cast<char>('a' + l % 26)));
        SaveNew(lines);
    }
    ASSERT_EQ(TheGroup().MemberCount(), 5u);
    ASSERT_TRUE(WriteGroupFile(Path("whole.txt"), Text("~"), false));
    const std::vector<std::uint8_t> wholeBytes = ReadAll(Path("whole.txt"));
    const std::string whole(wholeBytes.begin(), wholeBytes.end());
    int writes = 0;
    {
        FileFaults counted("out.txt");
        ASSERT_TRUE(WriteGroupFile(Path("out.txt"), Text("~"), false));
        writes = counted.writes;
    }
    ASSERT_GE(writes, 5);   // a quirl is larger than the export's buffer: some writes end inside one
    for (int passing = 0; passing < writes; ++passing) {
        for (std::size_t torn : {std::size_t{0}, std::size_t{700}}) {
            SCOPED_TRACE("write " + std::to_string(passing + 1) + " fails, " + std::to_string(torn) + " bytes torn");
            std::filesystem::remove(Path("out.txt"));
            Warnings().clear();
            {
                FileFaults faults("out.txt");
                faults.FailWrites(ENOSPC, passing, torn);
                EXPECT_TRUE(WriteGroupFile(Path("out.txt"), Text("~"), false));
            }
            const std::vector<std::uint8_t> bytes = ReadAll(Path("out.txt"));
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_EQ(whole.substr(0, text.size()), text);
            EXPECT_TRUE(text.empty() || (text.size() >= 2 && text.compare(text.size() - 2, 2, "~\n") == 0));
            std::size_t quirls = 0;
            for (std::size_t at = text.find("\n~\n"); at != std::string::npos; at = text.find("\n~\n", at + 1)) ++quirls;
            if (text == whole) {
                // The write cut short was the last one, and it got all its bytes in.
                EXPECT_EQ(Warnings(), std::vector<std::string>{});
                continue;
            }
            EXPECT_LT(quirls, 5u);
            EXPECT_EQ(Warnings(), std::vector<std::string>{"Ran out of disk space! " + std::to_string(quirls) +
                                                           " of 5 quirls exported."});
        }
    }
}

class ImportFaultTest : public DiskFaultTest {
protected:
    // A group file of `count` quirls of five lines, "quirl N" first.
    std::string GroupFile(int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) {
            text += "quirl " + std::to_string(i) + "\n";
            for (int l = 0; l < 4; ++l) text += "a line of words that fills the body of the quirl some more\n";
            text += "~\n";
        }
        const std::string path = Path("import.txt");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static bool IsPrefixImport(const Texts& texts, std::size_t& imported) {
        // Newest first: quirl N ... quirl 1, each whole.
        imported = texts.size();
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i].rfind("quirl " + std::to_string(texts.size() - i) + "|", 0) != 0) return false;
        return true;
    }
};

TEST_F(ImportFaultTest, ADiskFillingUpStopsTheImportWithRanOutOfDiskSpace) {
    const std::string path = GroupFile(40);
    {
        FileFaults faults("QUIRLS.DAT");
        faults.Adopt(Data.File.fd, file);
        faults.SetFreeSpace(10240 + 6000, /*shrinks=*/true);
        EXPECT_TRUE(ImportMatchingFiles(TextFromPath(path), Text("~"), false, true));
        FlushDataFile();   // as the import command does after it
    }
    // The save that took the room below the reserve warned of it; the import stopped there.
    EXPECT_EQ(Warnings(), (std::vector<std::string>{"Disk space low!", "Ran out of disk space!"}));
    std::size_t imported = 0;
    const Texts texts = Reopened();
    EXPECT_TRUE(IsPrefixImport(texts, imported)) << ::testing::PrintToString(texts);
    EXPECT_GT(imported, 0u);
    EXPECT_LT(imported, 40u);
}

TEST_F(ImportFaultTest, AFullDiskDuringAnImportKeepsEveryQuirlImportedBefore) {
    const std::string path = GroupFile(12);
    FlushDataFile();
    AbandonDataFile();
    const std::vector<std::uint8_t> snapshot = ReadAll(file);
    Restore(snapshot);
    // Every quirl is committed as it is saved, so that each one saved before the fault must
    // be in the file afterwards.
    SetQuirlsPerCommit(1);
    auto import = [&] {
        ImportMatchingFiles(TextFromPath(path), Text("~"), false, true);
        FlushDataFile();
    };
    const int writes = CountCalls(import).writes;
    std::size_t imported = 0;
    ASSERT_TRUE(IsPrefixImport(Reopened(), imported));
    ASSERT_EQ(imported, 12u);

    std::size_t previous = 0;
    int roomWarnings = 0;
    for (int passing = 0; passing < writes; ++passing) {
        SCOPED_TRACE("write " + std::to_string(passing + 1) + " of " + std::to_string(writes) + " fails");
        Restore(snapshot);
        const std::string fatal = RunWatched([&](FileFaults& f) { f.FailWrites(ENOSPC, passing); }, import);
        if (fatal.empty()) {
            // The save that found no room ended the import; its quirl is still in the New
            // record, every one before it in the file.
            ++roomWarnings;
            EXPECT_EQ(Warnings(), std::vector<std::string>{"Ran out of disk space!"});
            EXPECT_FALSE(editor.IsBlank());
        } else {
            EXPECT_EQ(fatal, "I/O error on the data file: write");
        }
        const Texts texts = Reopened();
        ASSERT_TRUE(IsPrefixImport(texts, imported)) << ::testing::PrintToString(texts);
        // The later the disk fills, the more quirls were saved before it did.
        EXPECT_GE(imported, previous);
        EXPECT_LT(imported, 12u);
        previous = imported;
    }
    EXPECT_GT(previous, 0u);
    EXPECT_GT(roomWarnings, 0);
    SetQuirlsPerCommit(0);
}

}  // namespace
}  // namespace quirls::testing
