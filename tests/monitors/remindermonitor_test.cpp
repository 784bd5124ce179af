// The monitors' shared scan and loop against a real data file, with the clock moved by the
// monitor's own waits: what the queue is built from, when the file is read again, what a
// due time does, the keys, the in-use and sharing tests, and where the program is found.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>

#include "datafile/bytes.h"
#include "tests/monitors/monitor_fixture.h"

namespace quirls::testing {
namespace {

// A monitor that notes each announcement (the in-use answer) and each explanation.
class NotingMonitor : public ReminderMonitor {
public:
    using ReminderMonitor::ReminderMonitor;
    // One entry for each announcement, so its size tells how many due times were acted upon and
    // its values whether the data file was in use at each.
    std::vector<bool> announced;
    int explained = 0;

protected:
    void Announce(bool inUse) override { announced.push_back(inUse); }
    void Explain() override { ++explained; }
};

class ReminderMonitorTest : public MonitorFileTest {
protected:
    // The base set-up runs first because the monitor is built from window_ and path_. That is also
    // why monitor_ is an optional: it can't be constructed together with the fixture.
    void SetUp() override {
        MonitorFileTest::SetUp();
        monitor_.emplace(window_, path_);
    }
    NotingMonitor& Monitor() { return *monitor_; }
    std::optional<NotingMonitor> monitor_;
};

TEST_F(ReminderMonitorTest, TheNextReminderIsTheEarliestFutureTimeOfQuirlsOfActiveProjectsAndAppointments) {
    struct Case {
        const char* name;
        std::vector<Reminder> quirls;
        bool appointment;   // 06/15/92 13:30
        // Clears the active flag of project 3, the project that the third-element cases give their
        // first quirl.
        bool projectThreeOff;
        const char* expected;
    };
    const Case cases[] = {
        {"empty file", {}, false, false, "Next reminder: None"},
        {"a past reminder only", {{At(1992, 6, 15, 10, 59)}}, false, false, "Next reminder: None"},
        {"the earliest of two", {{At(1992, 6, 20, 9, 0)}, {At(1992, 6, 16, 8, 15)}}, false, false,
         "Next reminder: 06/16/92 08:15"},
        {"an appointment before a quirl", {{At(1992, 6, 16, 8, 15)}}, true, false, "Next reminder: 06/15/92 13:30"},
        {"a quirl of an inactive project", {{At(1992, 6, 15, 12, 0), 3}, {At(1992, 7, 1, 12, 0)}}, false, true,
         "Next reminder: 07/01/92 12:00"},
        {"the same quirl project active", {{At(1992, 6, 15, 12, 0), 3}, {At(1992, 7, 1, 12, 0)}}, false, false,
         "Next reminder: 06/15/92 12:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Quirls added by AddQuirls pile up in the file, so each case starts from a newly created
        // one. The shown lines are cleared below for the same reason, as they are compared whole.
        std::filesystem::remove(path_);
        CreateDataFile(path_);
        for (const Reminder& r : c.quirls) AddQuirls({r});
        if (c.appointment) AddAppointment(1992, 6, 15, 13, 30, "Dentist");
        if (c.projectThreeOff) SetSettings([] { Projects.ProjectActive[3] = 0; });
        window_.lines.clear();
        NotingMonitor fresh(window_, path_);
        ASSERT_TRUE(fresh.Scan());
        EXPECT_EQ(window_.lines, (std::vector<std::string>{c.expected, ""}));
    }
}

TEST_F(ReminderMonitorTest, AnEmptyQueueShowsNoneAndNeverFires) {
    ASSERT_TRUE(Monitor().Scan());
    EXPECT_EQ(window_.lines, (std::vector<std::string>{"Next reminder: None", ""}));
    // Thirty cycles of five one-second waits move the clock by 150 seconds, ample time for an
    // empty queue to fire by mistake.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Monitor().Cycle());
    EXPECT_TRUE(Monitor().announced.empty());
    EXPECT_TRUE(window_.Starting("Event due for ").empty());
    EXPECT_EQ(window_.lines.size(), 2u) << "nothing changed, so nothing was read again";
}

TEST_F(ReminderMonitorTest, AChangedFileIsReadAgainAtTheNextCycleAndAnUnchangedOneIsNot) {
    ASSERT_TRUE(Monitor().Scan());
    ASSERT_TRUE(Monitor().Cycle());
    ASSERT_EQ(window_.lines.size(), 2u);
    // The main program saves a quirl with a new reminder and closes the file.
    AddQuirls({{At(1992, 6, 18, 9, 30)}});
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(window_.Starting("Next reminder: ").back(), "Next reminder: 06/18/92 09:30");
    // Taken after the second reading. A scan writes to the file itself when it closes it, so a
    // monitor that took its own write for a change would add two lines in every later cycle.
    const std::size_t after = window_.lines.size();
    ASSERT_TRUE(Monitor().Cycle());
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(window_.lines.size(), after) << "the monitor's own close is not a change";
}

TEST_F(ReminderMonitorTest, AFileInUseIsNotReadAndTriedAgainEveryCycleUntilTheFirstScanSucceeds) {
    AddQuirls({{At(1992, 6, 18, 9, 30)}});
    Hold();
    EXPECT_FALSE(Monitor().Scan());
    EXPECT_TRUE(window_.lines.empty());
    // A refused scan leaves the last-seen mark at zero, so the following cycles still find the
    // file unread and try again.
    EXPECT_EQ(Monitor().LastSeen(), 0);
    // Cycle returns true although the file could not be read; its result says whether to go on
    // with the loop, not whether a scan succeeded.
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_TRUE(window_.lines.empty()) << "still in use";
    Release();
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(window_.lines, (std::vector<std::string>{"Next reminder: 06/18/92 09:30", ""}));
}

TEST_F(ReminderMonitorTest, ASkippedScanKeepsTheQueueItHad) {
    AddQuirls({{At(1992, 6, 18, 9, 30)}});
    ASSERT_TRUE(Monitor().Scan());
    // The main program starts, and the user removes the reminder meanwhile.
    AddQuirls({{At(1992, 6, 17, 9, 30)}});
    Hold();
    ASSERT_TRUE(Monitor().Cycle());
    // The file now also holds 06/17/92 09:30, which would head a queue built from it. Finding
    // 06/18 still first shows that the refused scan neither cleared nor rebuilt the queue.
    EXPECT_EQ(NextAlarmTime(), static_cast<std::int32_t>(At(1992, 6, 18, 9, 30)));
    EXPECT_EQ(window_.lines.size(), 2u);
}

TEST_F(ReminderMonitorTest, ADueTimeIsAnnouncedOnceDroppedAndTheNextOneShown) {
    AddQuirls({{At(1992, 6, 15, 11, 1)}, {At(1992, 6, 15, 11, 2)}});
    ASSERT_TRUE(Monitor().Scan());
    EXPECT_EQ(window_.lines.front(), "Next reminder: 06/15/92 11:01");
    // Each cycle waits five seconds: two due times a minute apart give one announcement
    // each, in two different cycles.
    std::vector<long long> announcedAt;
    while (clock_.ElapsedMs() < 3 * 60 * 1000) {
        // The clock is read after the cycle returns, so a noted time can include the waits of the
        // cycle that made the announcement.
        std::size_t before = Monitor().announced.size();
        ASSERT_TRUE(Monitor().Cycle());
        if (Monitor().announced.size() != before) announcedAt.push_back(clock_.ElapsedMs());
    }
    ASSERT_EQ(Monitor().announced, (std::vector<bool>{false, false}));
    // A due time is acted upon at the first cycle that starts at or after it.
    EXPECT_GE(announcedAt[0], 60 * 1000);
    // The clock starts at 11:00:00, so 11:01 is due at 60,000 ms. One allowance of 5,000 ms covers
    // a due time falling just after a cycle began, the other the waits of the cycle that announces
    // it: 70,000 ms at the latest.
    EXPECT_LE(announcedAt[0], 60 * 1000 + 5000 + 5000);
    EXPECT_GE(announcedAt[1], 120 * 1000);
    EXPECT_EQ(window_.Starting("Event due for "),
              (std::vector<std::string>{"Event due for 06/15/92 11:01", "Event due for 06/15/92 11:02"}));
    EXPECT_EQ(window_.Starting("Next reminder: "),
              (std::vector<std::string>{"Next reminder: 06/15/92 11:01", "Next reminder: 06/15/92 11:02",
                                        "Next reminder: None"}));
    // The due line, a blank line, the next reminder and a blank line.
    auto due = std::find(window_.lines.begin(), window_.lines.end(), "Event due for 06/15/92 11:01");
    // Guards the four-line slice below, which would run past the end if the due line were missing
    // or too near the end.
    ASSERT_LE(due + 4, window_.lines.end());
    EXPECT_EQ(std::vector<std::string>(due, due + 4),
              (std::vector<std::string>{"Event due for 06/15/92 11:01", "", "Next reminder: 06/15/92 11:02", ""}));
}

TEST_F(ReminderMonitorTest, ADueTimeWhileTheMainProgramHasTheFileIsAnnouncedAsInUse) {
    AddQuirls({{At(1992, 6, 15, 11, 0, 10)}});
    ASSERT_TRUE(Monitor().Scan());
    // Held only after the scan, since a scan of a held file would leave the queue without the
    // reminder due ten seconds from the start.
    Hold();
    while (Monitor().announced.empty() && clock_.ElapsedMs() < 60000) ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(Monitor().announced, std::vector<bool>{true});
}

TEST_F(ReminderMonitorTest, EscEndsTheLoopAnyOtherKeyExplainsAndAKeyEndsTheWaitingAtOnce) {
    ASSERT_TRUE(Monitor().Scan());
    // Drops the waits noted so far, so that the checks below see those of one cycle only.
    window_.waits.clear();
    window_.keys.push_back("x");
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(Monitor().explained, 1);
    EXPECT_TRUE(window_.waits.empty()) << "a key typed ahead cuts the waiting short";
    ASSERT_TRUE(Monitor().Cycle());
    // A cycle without a key waits five times one second rather than five seconds at once, which
    // lets a key be noticed between the waits.
    EXPECT_EQ(window_.waits, (std::vector<int>{1000, 1000, 1000, 1000, 1000}));
    window_.keys.push_back(ExtendedKey(ScanUp));
    ASSERT_TRUE(Monitor().Cycle());
    EXPECT_EQ(Monitor().explained, 2) << "an arrow key is not Esc";
    // Esc arrives as a one-character text, unlike the arrow key above. It makes Cycle return
    // false, and the explanation count stays at 2.
    window_.keys.push_back(Text(1, '\x1b'));
    EXPECT_FALSE(Monitor().Cycle());
    EXPECT_EQ(Monitor().explained, 2);
}

TEST_F(ReminderMonitorTest, TheScanGivesUpItsTimeSliceEveryTenthQuirl) {
    std::vector<Reminder> many;
    for (int i = 0; i < 25; ++i) many.push_back({At(1992, 7, 1, 12, 0)});
    // All 25 quirls are saved within a single change of the file. SaveNewQuirl takes the text from
    // the linked editor and the reminder from CurrentQuirlSettings, so both are set anew before
    // each save.
    Change([&] {
        MemoryEditor editor;
        SetEditorLink(&editor);
        for (const Reminder& r : many) {
            CurrentQuirlSettings.Init();
            CurrentQuirlSettings.Activate = r.activate;
            editor.SetText({Text("q")});
            SaveNewQuirl();
        }
        // The editor is local to this lambda, so the link is taken away before the pointer would
        // dangle.
        SetEditorLink(nullptr);
    });
    ASSERT_TRUE(Monitor().Scan());
    // With 25 quirls the slice is given up after the 10th and the 20th; the last five don't
    // complete another ten.
    EXPECT_EQ(window_.slices, 2);
}

TEST_F(ReminderMonitorTest, TheScanPutsTheSettingsRecordWhereTheMonitorsFreeChainSearchChooses) {
    // A free block of 530 bytes after the settings record: the 446-byte record written
    // back at the close fits it with 84 bytes to spare. The main program would take the
    // block whole (up to 128 more); the monitor splits it (up to 64) and writes the record
    // at its tail.
    std::int32_t freed = 0;
    ASSERT_EQ(OpenDataFile(path_), 0);
    std::vector<std::uint8_t> filler(530, 0);
    freed = DataFileSize();
    AllocWriteBlock(filler.data(), freed, 530, BlockTypeBody);
    FreeBlock(freed);
    FlushDataFile();     // the commit puts the block on the free chain
    // Abandoned rather than closed, because a close writes the settings record back and could use
    // up the free block before the monitor's scan gets to it.
    AbandonDataFile();
    ASSERT_TRUE(Monitor().Scan());
    std::vector<std::uint8_t> bytes = ReadAll(path_);
    // The file begins with the position of its header record, and that record holds the position
    // of the settings record, so the check follows both as they stand on disk.
    const std::int32_t headerPos = GetI32(bytes.data());
    const std::int32_t settingsPos = GetI32(bytes.data() + headerPos + BlockHeaderSize + 13);
    // The tail of the block is at freed + 530 - 446, that is freed + 84. A block taken whole would
    // put the record at freed itself.
    EXPECT_EQ(settingsPos, freed + 530 - SettingsRecordSize);
}

TEST_F(ReminderMonitorTest, TheInUseTestIsTheExclusiveLock) {
    EXPECT_FALSE(DataFileInUse(path_));
    EXPECT_FALSE(DataFileInUse(Path("missing.DAT"))) << "only access denied counts";
    Hold();
    EXPECT_TRUE(DataFileInUse(path_));
    Release();
    EXPECT_FALSE(DataFileInUse(path_)) << "the test itself leaves nothing held";
}

TEST_F(ReminderMonitorTest, TheSharingTestWorksHereAndLeavesNoFileBehind) {
    const std::string cwd = CurrentDirectory();
    // The sharing test makes its file in the current directory, so the test moves to its own. The
    // checks in between are EXPECTs, so a failing one still reaches the change back at the end.
    ASSERT_EQ(ChangeDirectory(dir_), 0);
    EXPECT_TRUE(FileSharingWorks());
    EXPECT_FALSE(std::filesystem::exists(Path(SharingTestFile)));
    // One left behind by an earlier refusal is tested the same way and taken away.
    std::ofstream(Path(SharingTestFile)) << "old";
    EXPECT_TRUE(FileSharingWorks());
    EXPECT_FALSE(std::filesystem::exists(Path(SharingTestFile)));
    ASSERT_EQ(ChangeDirectory(cwd), 0);
}

TEST_F(ReminderMonitorTest, TheMainProgramIsTheOneBesideTheMonitorElseOnPathAndItsDataDirectoryIsItsOwn) {
    auto program = [&](const std::string& dir) {
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/quirls") << "#!/bin/sh\n";
        ::chmod((dir + "/quirls").c_str(), 0755);
    };
    program(Path("beside"));
    program(Path("onpath"));
    std::filesystem::create_directories(Path("nothing"));
    std::filesystem::create_directories(Path("portable"));
    program(Path("portable"));
    std::ofstream(Path("portable/QUIRLS.DAT")) << "";
    std::filesystem::create_directories(Path("notexec"));
    // Written without execute permission, so the search has to pass over it and go on to the next
    // PATH entry.
    std::ofstream(Path("notexec/quirls")) << "";
    const std::string data = Path("xdg") + "/quirls/";

    struct Case {
        const char* name;
        // The first two are the inputs, the last two the expected answers. A program found nowhere
        // is expected as the bare name "quirls".
        std::string monitorDir, path, program, dataDir;
    };
    const Case cases[] = {
        {"beside the monitor", Path("beside"), Path("onpath"), Path("beside/quirls"), data},
        {"on PATH", Path("nothing"), Path("notexec") + ":" + Path("onpath"), Path("onpath/quirls"), data},
        {"relative PATH entries are passed over", Path("nothing"), "onpath::.", "quirls", data},
        {"nowhere", Path("nothing"), "/nonexistent", "quirls", data},
        {"a portable copy keeps its data beside it", Path("portable"), "", Path("portable/quirls"),
         Path("portable") + "/"},
    };
    const std::string cwd = CurrentDirectory();
    // From here the relative entry "onpath" names a directory that does hold a program, so that
    // case can only give "quirls" if relative entries are skipped and not merely missing.
    ASSERT_EQ(ChangeDirectory(dir_), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorPaths p = MonitorPathsFor(c.monitorDir, c.path, Path("xdg"), Path("home"));
        EXPECT_EQ(p.Program, c.program);
        EXPECT_EQ(p.DataDir, c.dataDir);
        EXPECT_EQ(p.DataFile, c.dataDir + "QUIRLS.DAT");
    }
    ASSERT_EQ(ChangeDirectory(cwd), 0);
}

}  // namespace
}  // namespace quirls::testing
