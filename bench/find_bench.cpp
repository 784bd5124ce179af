// Find benchmarks on data files of 65,535 and 100,000 quirls (or the counts given as
// arguments), each measure run side by side with its anchor, interleaved, min/median/max:
//   - word find for a rare phrase and for a common word against LC_ALL=C grep -c -w -i over
//     the same texts as one plain file (grep's count is read back and printed);
//   - the date-range find against sqlite3 counting the same dates in a full scan;
//   - Load all (no anchor; goal under 30 ms), and the first word find after a save.
// Figures are processor time (this process for the finds, the child for the anchors).
// "profile COUNT [saves]" runs only the rare-phrase find, 300 times (each after a save), for a
// profiler. "first COUNT [ROUNDS]" times only the first find after the open, each round in a
// fresh child process (as when the program has just started), interleaved with grep: once
// when the program read the list ahead while it waited for the user (the main loop's slices,
// timed apart), and once straight after the open, as for a find typed ahead of the start.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/benchutil.h"
#include "bench/quirlgen.h"
#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/listahead.h"
#include "platform/clock.h"

using namespace quirls;
using bench::Figures;

namespace {

constexpr int Runs = 11;
const char* const CommonWord = "meeting";

// The word finder with its search text given, not asked.
class GivenWords : public WordFinder {
public:
    explicit GivenWords(const char* text) : WordFinder(text) {}
    bool Prepare() override {
        phrases = ParseSearchText(searchText);
        return true;
    }
};

// The date finder with its ranges given: created in the 2000s, any modification, any reminder.
class GivenDates : public DateFinder {
public:
    GivenDates() {
        ranges.CreatedFrom = PackDateTime(DateTime{2000, 1, 1, 0, 0, 0, 0, 0});
        ranges.CreatedTo = PackDateTime(DateTime{2009, 12, 31, 0, 23, 59, 0, 0});
    }
    bool Prepare() override { return true; }
};

std::size_t FindWords(const char* text) {
    TheGroup() = Group();
    GivenWords finder(text);
    return RunFind(finder);
}

// grep's count of matching lines; -1 when it failed.
long Grep(const std::string& word, const std::string& textFile, bench::Timed& figures) {
    std::string out;
    int status = 0;
    figures.Child([&] { status = bench::RunProgram({"grep", "-c", "-w", "-i", "-F", word, textFile}, &out); });
    return status == 0 || status == 1 ? std::atol(out.c_str()) : -1;
}

void Measure(int count) {
    bench::TempDir dir("quirls-find-bench");
    const std::string dataFile = dir / "QUIRLS.DAT", textFile = dir / "texts.txt", datesFile = dir / "dates.csv",
                      database = dir / "dates.db";
    auto start = std::chrono::steady_clock::now();
    bench::GenerateDataFile(dataFile, textFile, count, 1, datesFile);
    std::printf("== %d quirls: generated in %.1f s (%.1f MB data file, %.1f MB of text)\n", count,
                bench::SecondsSince(start), std::filesystem::file_size(dataFile) / 1e6,
                std::filesystem::file_size(textFile) / 1e6);
    const bool haveGrep = bench::HaveProgram("grep");
    bool haveSqlite = bench::HaveProgram("sqlite3");
    if (!haveGrep) std::printf("grep is not installed: its anchors are not run\n");
    if (!haveSqlite) std::printf("sqlite3 is not installed: its anchor is not run\n");
    if (haveSqlite)
        haveSqlite = bench::RunProgram({"sqlite3", database,
                                        "create table q(created integer, modified integer, activate integer);",
                                        ".mode csv", ".import " + datesFile + " q"}) == 0;

    MemoryEditor editor;
    SetEditorLink(&editor);
    if (OpenDataFile(dataFile) != 0) {
        std::printf("cannot open %s\n", dataFile.c_str());
        std::exit(1);
    }
    Settings.ExpertMode = 1;   // no message boxes

    // The first scan after the open reads the file from the page cache into the view and
    // keeps what it read; grep's first run after the file was written beside it.
    bench::Timed first, firstGrep;
    std::size_t found = 0;
    first.Ours([&] { found = FindWords(bench::RarePhrase); });
    if (haveGrep) Grep(bench::RarePhrase, textFile, firstGrep);
    bench::ReportTimed("first word find after the open", first, "grep -c -w", firstGrep,
                       std::to_string(found) + " found");

    bench::Timed rare, rareGrep, common, commonGrep, dates, datesSqlite, all;
    long rareCount = 0, commonCount = 0;
    std::size_t rareFound = 0, commonFound = 0, datesFound = 0, allFound = 0;
    std::string sqliteCount;
    GivenDates dateRanges;
    const std::string sqliteQuery =
        "select count(*) from q where created between " + std::to_string(dateRanges.ranges.CreatedFrom) + " and " +
        std::to_string(dateRanges.ranges.CreatedTo) + " and modified between " +
        std::to_string(dateRanges.ranges.ModifiedFrom) + " and " + std::to_string(dateRanges.ranges.ModifiedTo) +
        " and activate between " + std::to_string(dateRanges.ranges.ReminderFrom) + " and " +
        std::to_string(dateRanges.ranges.ReminderTo) + ";";
    for (int i = 0; i < Runs; ++i) {
        rare.Ours([&] { rareFound = FindWords(bench::RarePhrase); });
        if (haveGrep) rareCount = Grep(bench::RarePhrase, textFile, rareGrep);
        common.Ours([&] { commonFound = FindWords(CommonWord); });
        if (haveGrep) commonCount = Grep(CommonWord, textFile, commonGrep);
        dates.Ours([&] {
            TheGroup() = Group();
            GivenDates finder;
            datesFound = RunFind(finder);
        });
        if (haveSqlite) {
            sqliteCount.clear();
            datesSqlite.Child([&] { bench::RunProgram({"sqlite3", database, sqliteQuery}, &sqliteCount); });
        }
        all.Ours([&] {
            TheGroup() = Group();
            AllFinder finder;
            allFound = RunFind(finder);
        });
    }
    auto note = [](std::size_t ours, long theirs, const char* unit) {
        return std::to_string(ours) + " found, " + std::to_string(theirs) + " " + unit;
    };
    bench::ReportTimed("word find \"" + std::string(bench::RarePhrase) + "\" (goal <= 0.3)", rare, "grep -c -w",
                      rareGrep, note(rareFound, rareCount, "lines"));
    bench::ReportTimed("word find \"" + std::string(CommonWord) + "\" (goal <= 0.5)", common, "grep -c -w",
                      commonGrep, note(commonFound, commonCount, "lines"));
    bench::ReportTimed("date-range find (goal <= 0.5)", dates, "sqlite3 count", datesSqlite,
                      note(datesFound, std::atol(sqliteCount.c_str()), "rows"));
    std::printf("%-52s %s  (goal < 30 ms; %zu found, group of %u; wall median %.2f ms)\n", "Load all",
                all.cpu.Text().c_str(), allFound, TheGroup().MemberCount(), all.wall.Median() * 1e3);

    // The first find after a save: the file has grown, so the scan widens its view.
    bench::Timed afterSave;
    for (int i = 0; i < 5; ++i) {
        TheGroup() = Group();
        editor.SetText(bench::QuirlLines(7, i));
        CurrentQuirlSettings.Init();
        SaveNewQuirl();
        afterSave.Ours([&] { FindWords(bench::RarePhrase); });
    }
    bench::ReportTimed("word find right after a save", afterSave, "grep -c -w", rareGrep);

    TheGroup() = Group();
    AbandonDataFile();
    SetEditorLink(nullptr);
}

// The first word find after opening `dataFile`, in a child process of its own, after the
// list was read ahead when `readAhead`: the processor time of the reading ahead and of the
// find in seconds, the find's minor page faults; false when the child failed.
struct FirstFind {
    double aheadCpu = 0;
    double cpu = 0;
    long faults = 0;
    std::size_t found = 0;
};
bool FirstFindInChild(const std::string& dataFile, bool readAhead, FirstFind& result) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        MemoryEditor editor;
        SetEditorLink(&editor);
        if (OpenDataFile(dataFile) != 0) ::_exit(1);
        Settings.ExpertMode = 1;
        FirstFind r;
        if (readAhead) {
            const double a = bench::ProcessCpuSeconds();
            while (ReadListAhead(1024)) {
            }
            r.aheadCpu = bench::ProcessCpuSeconds() - a;
        }
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double c = bench::ProcessCpuSeconds();
        r.found = FindWords(bench::RarePhrase);
        r.cpu = bench::ProcessCpuSeconds() - c;
        getrusage(RUSAGE_SELF, &after);
        r.faults = after.ru_minflt - before.ru_minflt;
        const bool written = ::write(fds[1], &r, sizeof r) == sizeof r;
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    const bool got = ::read(fds[0], &result, sizeof result) == sizeof result;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MeasureFirst(int count, int rounds) {
    bench::TempDir dir("quirls-find-first");
    const std::string dataFile = dir / "QUIRLS.DAT", textFile = dir / "texts.txt";
    bench::GenerateDataFile(dataFile, textFile, count, 1);
    std::printf("== %d quirls (%.1f MB data file), %d rounds\n", count, std::filesystem::file_size(dataFile) / 1e6,
                rounds);
    const bool haveGrep = bench::HaveProgram("grep");
    bench::Timed afterAhead, ahead, straight, grep;
    FirstFind withAhead, without;
    long grepCount = 0;
    for (int i = 0; i < rounds; ++i) {
        if (!FirstFindInChild(dataFile, true, withAhead) || !FirstFindInChild(dataFile, false, without)) {
            std::printf("the child failed\n");
            std::exit(1);
        }
        ahead.cpu.Add(withAhead.aheadCpu);
        afterAhead.cpu.Add(withAhead.cpu);
        straight.cpu.Add(without.cpu);
        if (haveGrep) grepCount = Grep(bench::RarePhrase, textFile, grep);
    }
    bench::ReportPair("first word find after the open, list read ahead (fresh process)", afterAhead.cpu,
                      "grep -c -w", grep.cpu,
                      std::to_string(withAhead.found) + " found, " + std::to_string(grepCount) + " lines; " +
                          std::to_string(withAhead.faults) + " minor faults");
    bench::ReportPair("  the reading ahead while idle before it", ahead.cpu, "grep -c -w", grep.cpu, "");
    bench::ReportPair("first word find straight after the open (fresh process)", straight.cpu, "grep -c -w",
                      grep.cpu,
                      std::to_string(without.found) + " found; " + std::to_string(without.faults) + " minor faults");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "first") {
        MeasureFirst(std::atoi(argv[2]), argc > 3 ? std::atoi(argv[3]) : 15);
        return 0;
    }
    if (argc > 2 && std::string(argv[1]) == "profile") {
        bench::TempDir dir("quirls-find-profile");
        bench::GenerateDataFile(dir / "QUIRLS.DAT", "", std::atoi(argv[2]));
        MemoryEditor editor;
        SetEditorLink(&editor);
        OpenDataFile(dir / "QUIRLS.DAT");
        Settings.ExpertMode = 1;
        const bool saves = argc > 3;   // "profile COUNT saves": a save before every find
        for (int i = 0; i < 300; ++i) {
            if (saves) {
                TheGroup() = Group();
                editor.SetText(bench::QuirlLines(7, i));
                CurrentQuirlSettings.Init();
                SaveNewQuirl();
            }
            FindWords(bench::RarePhrase);
        }
        AbandonDataFile();
        SetEditorLink(nullptr);
        return 0;
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {65535, 100000};
    for (int count : counts) Measure(count);
    return 0;
}
