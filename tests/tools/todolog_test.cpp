// The deleted-entries log: its headings, what each deletion appends, and a planted link.
#include "tools/todolog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/clock.h"
#include "platform/country.h"
#include "tests/datafile/fixture.h"
#include "tests/tools/todo_fixture.h"

namespace quirls::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets an empty directory, a default Country for the dates and separators in the log,
// and the path of a log that doesn't exist yet. Tests that need something else at that path put it
// there themselves.
class ToDoLogTest : public TempDirTest {
protected:
    void SetUp() override {
        // The base comes first because Path needs the temporary directory; TearDown undoes the
        // steps in reverse.
        TempDirTest::SetUp();
        saved_ = Country;
        Country = CountryInfo{};
        log = Path("todo.txt");
    }
    void TearDown() override {
        Country = saved_;
        TempDirTest::TearDown();
    }
    CountryInfo saved_;
    std::string log;
};

TEST_F(ToDoLogTest, TheFirstDeletionWritesTheHeadingsAndEachOneThreeLines) {
    ToDoEntry a;
    a.Description = Text::FromBytes("Caf\x82 order");   // é in CP437
    a.Who = "AB";
    a.Priority = '1';
    a.Due = PackDateTime(DateTime{2026, 3, 20, 0, 14, 5, 0, 0});
    // The completion time is a day after the due date, which is why the logged line carries the
    // overdue mark "20Mar!".
    const std::uint32_t first = PackDateTime(DateTime{2026, 3, 21, 0, 9, 15, 0, 0});
    ASSERT_TRUE(LogDeletedEntry(log, a, first));
    const std::string heading = "ToDo list - Deleted entries\n\nDescription" + std::string(44, ' ') +
                                "|Who  |Time|When|O|P\n" + std::string(75, '-') + "\n";
    // The log is UTF-8, so the one CP437 byte 0x82 becomes two. The padding still counts
    // characters: "Café order" is 10 of them, and 10 + 47 makes the 57 of the description column.
    const std::string lineA = "Caf\xC3\xA9 order" + std::string(47, ' ') + "AB  14:05 20Mar! 1 \n";
    EXPECT_EQ(ReadText(log), heading + lineA + "Completed: 03/21/26 09:15\n\n");

    ToDoEntry b;
    b.Description = "second";
    ASSERT_TRUE(LogDeletedEntry(log, b, first));
    // Who, time, date and the last columns are empty but keep their widths 4, 6, 5 and 4, so
    // trailing blanks are part of the line.
    const std::string lineB = "second" + std::string(51, ' ') + std::string(4 + 6 + 5 + 4, ' ') + "\n";
    // The heading appears once: the second call found the file already there.
    EXPECT_EQ(ReadText(log), heading + lineA + "Completed: 03/21/26 09:15\n\n" + lineB + "Completed: 03/21/26 09:15\n\n");
    // The mask leaves just the read, write and execute bits. The log holds personal entries, and
    // only its owner may read or write it.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ToDoLogTest, AnExistingLogIsOnlyAppendedTo) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // log is opened.
    std::ofstream(log) << "kept\n";
    ToDoEntry e;
    e.Description = "x";
    ASSERT_TRUE(LogDeletedEntry(log, e, 0));
    // rfind with position 0 tests for a prefix. The entry follows "kept" directly, so an existing
    // file gets no headings.
    EXPECT_EQ(ReadText(log).rfind("kept\nx ", 0), 0u) << ReadText(log);
}

TEST_F(ToDoLogTest, ALinkOrADirectoryAtThePathIsRefusedAndNothingIsWritten) {
    const std::string victim = Path("victim");
    std::ofstream(victim) << "precious\n";
    fs::create_symlink(victim, log);
    ToDoEntry e;
    e.Description = "x";
    EXPECT_FALSE(LogDeletedEntry(log, e, 0));
    // The return value alone would not show whether the link's target had been opened and changed
    // first.
    EXPECT_EQ(ReadText(victim), "precious\n");
    // A dangling link is not a way to create a file elsewhere either.
    fs::remove(log);
    // Removing the log path above took away the link and not its target, so the name is free for
    // the next link.
    fs::create_symlink(Path("elsewhere"), log);
    EXPECT_FALSE(LogDeletedEntry(log, e, 0));
    EXPECT_FALSE(fs::exists(Path("elsewhere")));
    fs::remove(log);
    fs::create_directory(log);
    EXPECT_FALSE(LogDeletedEntry(log, e, 0));
}

TEST_F(ToDoLogTest, TheLogLivesBesideTheDataFile) {
    CreateDataFile(Path("QUIRLS.DAT"));
    ASSERT_EQ(OpenDataFile(Path("QUIRLS.DAT")), 0);
    EXPECT_EQ(ToDoLogPath(), log);
}

}  // namespace
}  // namespace quirls::testing
