// The real program at scale, driven in tmux as a user drives it, each operation side by side
// with the tool people would use instead, interleaved, min/median/max over the rounds:
//   import of N quirls (Group > Import)      sqlite3: the same rows in one transaction
//   export of the group (Group > Export)     sqlite3: the rows written to a text file
//   word find, rare phrase and common word   LC_ALL=C grep -c -w -i over the same texts
//   the program started again on the file    the same grep: its processor time from the start
//     it wrote, and its first finds            until idle (the quirl list read ahead meanwhile),
//                                              then the first word and date-range finds
//   date-range find (created in the 2000s)   sqlite3: a full-scan count of the same dates
//   Load all (Ctrl-F3)                       sqlite3: every row id read back
//   F4 on an old quirl                       sqlite3: one row deleted
//   delete all of 100 found quirls           sqlite3: 100 rows deleted in one transaction
//   delete all of the group (Load all first) sqlite3: the group's rows deleted in one transaction
// Arguments: the quirl counts (default 65535 100000), then optionally "rounds=R" (default 3).
//
// The program's figure is its processor time for the operation (/proc/PID/schedstat, in
// nanoseconds: the tmux polling cannot resolve milliseconds, and on a loaded machine the
// wall clock mostly measures the others); the wall time from the last key to the screen
// showing the result is printed too for the long operations. Anchors: their processor time
// (user + system of the child). After every measured operation the data file, flushed by the
// program, must pass the independent layout check. A missing anchor is reported and skipped.
// Also printed: the data file's size after the import and the program's peak resident size
// (VmHWM) before the restart and at the end of each round.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchutil.h"
#include "tests/notes/layoutcheck.h"
#include "tests/screenlib/screentest.h"

using quirls::bench::Figures;
using quirls::screentest::TmuxSession;
namespace fs = std::filesystem;

namespace {

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

// Processor time of a process so far, in seconds; -1 when it has gone.
double CpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    if (!(in >> ns)) return -1;
    return ns / 1e9;
}

// An anchor run: its processor time (user + system), or nothing when it failed.
bool RunAnchor(const std::vector<std::string>& argv, Figures& figures, std::string* out = nullptr,
               const std::string& stdinFile = "") {
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    int status = quirls::bench::RunProgram(argv, out, stdinFile);
    getrusage(RUSAGE_CHILDREN, &after);
    if (status != 0) return false;
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    figures.Add(seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime));
    return true;
}

struct Data {
    std::string importText;        // the group text file
    std::string texts;             // the same quirls' lines, for grep
    std::string insertSql;         // the same rows for sqlite3
    std::string datesSql;          // the quirls' dates alone, for the date-range count
};

const char* const RarePhrase = "zephyr quokka";
const char* const CommonWord = "meeting";
// The date-range find: created in the 2000s, any modification and reminder date.
const char* const DateFrom = "01/01/00 00:00";
const char* const DateTo = "12/31/09 23:59";
const char* const DateCountSql =
    "select count(*) from d where created between '2000-01-01 00:00' and '2009-12-31 23:59';";

// Quirl i's creation date, spread over 1990 to 2019: as the group text writes it and as
// sqlite3 compares it.
void CreatedOf(int i, std::string& text, std::string& iso) {
    const int year = 1990 + (i * 7) % 30, month = 1 + i % 12, day = 1 + (i / 12) % 28, hour = i % 24, minute = i % 60;
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d %02d:%02d", month, day, year % 100, hour, minute);
    text = b;
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
    iso = b;
}

Data MakeData(int count) {
    Data d;
    std::mt19937 random(1);
    const char* words[] = {"meeting", "garden", "invoice", "call", "quirls", "note", "idea", "book",
                           "travel", "phone", "budget", "review", "lunch", "client", "design", "release"};
    d.insertSql = "create table q(created text, modified text, body text);\nbegin;\n";
    d.datesSql = "create table d(created text, modified text);\nbegin;\n";
    for (int i = 0; i < count; ++i) {
        std::string created, createdIso;
        CreatedOf(i, created, createdIso);
        d.importText += "<<CREATED:" + created + ">>\n<<MODIFIED:01/02/01 23:59>>\n";
        std::string body;
        for (int line = 0; line < 3; ++line) {
            std::string text = "Quirl " + std::to_string(i);
            for (int w = 0; w < 6; ++w) text += std::string(" ") + words[random() % 16];
            if (line == 1 && i % 1000 == 500) text += " Zephyr quokka sighted";
            body += text + "\n";
        }
        d.importText += body + "~\n";
        d.texts += body;
        d.insertSql += "insert into q values('" + createdIso + "','2001-01-02 23:59','" + body + "');\n";
        d.datesSql += "insert into d values('" + createdIso + "','2001-01-02 23:59');\n";
    }
    d.insertSql += "commit;\n";
    d.datesSql += "commit;\n";
    return d;
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The measures of all rounds.
struct Results {
    Figures importCpu, importWall, importSqlite;
    Figures exportCpu, exportWall, exportSqlite;
    Figures rareCpu, rareGrep, commonCpu, commonGrep;
    Figures rareFirstCpu;   // the first find after the import
    Figures startCpu;       // the program started on the file it wrote: from the start to idle
    Figures rareStartCpu, datesStartCpu;   // its first finds
    Figures datesCpu, datesSqlite;
    Figures allCpu, allSqlite;
    Figures f4Cpu, f4Sqlite;
    Figures found100Cpu, found100Sqlite;
    Figures deleteAllCpu, deleteAllWall, deleteAllSqlite;
    int layoutProblems = 0, layoutChecks = 0;
    long rareLines = -1, commonLines = -1;
    std::string lastFound, datesFound, datesCounted;
    std::vector<double> peakMb;
    std::vector<double> startPeakMb;   // after the restart, idle, before any find
    std::vector<double> startAnonMb;   // the same, of it the program's own memory (not the file's pages)
    double dataFileMb = 0;
};

class Round {
public:
    Round(int count, Results& results, bool haveSqlite, bool haveGrep, const std::string& dir)
        : count_(count), r_(results), sqlite_(haveSqlite), grep_(haveGrep), dir_(dir),
          s_(std::make_unique<TmuxSession>(Program("shell/quirls"))), dataHome_(s_->DataHome()) {}

    bool Run() {
        if (!s_->WaitForText("Alt+letter=Menu", 20000)) return Fail("the main screen did not show");
        pid_ = s_->ProgramPid();
        fs::copy_file(dir_ + "/in.txt", s_->Home() + "/in.txt");
        const int group = std::min(count_, 65535);
        const std::string full = "New/" + std::to_string(group);

        // Import.
        s_->SendKeys("M-g");
        if (!s_->WaitForText("Import group from text file")) return Fail("no Group menu");
        s_->SendKeys("i");
        if (!s_->WaitForText("(Wild cards accepted)")) return Fail("no import dialog");
        s_->SendKeys("C-y");
        s_->SendText("in.txt");
        s_->SendKeys("Enter");   // to OK
        if (!Measure([&] { s_->SendKeys("Enter"); }, [&] { return StatusIs(full); }, r_.importCpu, &r_.importWall, 600000))
            return Fail("the import did not end");
        Check("import");
        r_.dataFileMb = fs::file_size(dataHome_ + "/quirls/QUIRLS.DAT") / 1e6;
        if (sqlite_) {
            fs::remove(dir_ + "/q.db");
            RunAnchor({"sqlite3", dir_ + "/q.db"}, r_.importSqlite, nullptr, dir_ + "/insert.sql");
        }

        // Export.
        const std::string out = s_->Home() + "/out.txt";
        s_->SendKeys("M-g");
        if (!s_->WaitForText("Export group to text file")) return Fail("no Group menu");
        s_->SendKeys("e");
        if (!s_->WaitForText("Export Group to text file:")) return Fail("no export dialog");
        s_->SendKeys("C-y");
        s_->SendText("out.txt");
        s_->SendKeys("Enter");   // to OK
        if (!Measure([&] { s_->SendKeys("Enter"); }, [&] { return StatusIs(full) && Separators(out) == group; },
                     r_.exportCpu, &r_.exportWall, 600000))
            return Fail("the export did not end");
        Check("export");
        if (sqlite_) {
            fs::remove(dir_ + "/out.txt");
            RunAnchor({"sqlite3", dir_ + "/q.db", ".once " + dir_ + "/out.txt", "select body from q;"}, r_.exportSqlite);
        }

        // Word finds, the date-range find, Load all (last: the group F4 works on).
        for (int i = 0; i < 3; ++i) {
            if (!Find(RarePhrase, i == 0 ? r_.rareFirstCpu : r_.rareCpu)) return Fail("the rare find did not end");
            if (grep_) r_.rareLines = Grep(RarePhrase, r_.rareGrep);
            if (!Find(CommonWord, r_.commonCpu)) return Fail("the common find did not end");
            if (grep_) r_.commonLines = Grep(CommonWord, r_.commonGrep);
            if (!FindDates(r_.datesCpu)) return Fail("the date-range find did not end");
            r_.datesFound = r_.lastFound;
            if (sqlite_) {
                r_.datesCounted.clear();
                RunAnchor({"sqlite3", dir_ + "/dates.db", DateCountSql}, r_.datesSqlite, &r_.datesCounted);
            }
            if (!LoadAll(r_.allCpu)) return Fail("Load all did not end");
            if (sqlite_) RunAnchor({"sqlite3", dir_ + "/q.db", "select rowid from q;"}, r_.allSqlite);
        }

        // The program started anew on the file it wrote, as a user starts it: from the start
        // to idle (the list read ahead while it waits), then its first finds.
        if (!Restart()) return Fail("the program did not start again");
        if (!Find(RarePhrase, r_.rareStartCpu)) return Fail("the rare find after the start did not end");
        if (grep_) Grep(RarePhrase, r_.rareGrep);
        if (!FindDates(r_.datesStartCpu)) return Fail("the date-range find after the start did not end");
        if (!LoadAll(r_.allCpu)) return Fail("Load all did not end");

        // F4 on the last member of Load all (the oldest quirl the group holds).
        for (int i = 0; i < 3; ++i) {
            s_->SendKeys("M-Space");   // the New record; the member before it is the last
            if (!s_->WaitUntil([&] { return StatusIs("New/"); })) return Fail("no New record");
            s_->SendKeys("KP-");
            if (!s_->WaitUntil([&] { return s_->Line(2).find(std::to_string(group - i) + "/" + std::to_string(group - i)) != std::string::npos; }))
                return Fail("KP- did not reach the last member");
            s_->SendKeys("F4");
            if (!s_->WaitForText("Delete this quirl:")) return Fail("no delete question");
            const std::string left = "New/" + std::to_string(group - i - 1);
            if (!Measure([&] { s_->SendKeys("Enter"); }, [&] { return StatusIs(left); }, r_.f4Cpu, nullptr, 20000))
                return Fail("F4 did not end");
            Check("F4");
            if (sqlite_) RunAnchor({"sqlite3", dir_ + "/q.db", "delete from q where rowid=" + std::to_string(i + 1) + ";"}, r_.f4Sqlite);
        }

        // Delete all of the quirls the rare phrase finds.
        if (!Find(RarePhrase, r_.rareCpu)) return Fail("the rare find did not end");
        const int found = FoundCount();
        if (!DeleteAll(found, r_.found100Cpu, nullptr)) return Fail("delete all of the found quirls did not end");
        Check("delete all found");
        if (sqlite_) {
            std::string sql = "begin;\n";
            for (int k = 0; k < found; ++k) sql += "delete from q where rowid=" + std::to_string(501 + 1000 * k) + ";\n";
            WriteFile(dir_ + "/delete-found.sql", sql + "commit;\n");
            RunAnchor({"sqlite3", dir_ + "/q.db"}, r_.found100Sqlite, nullptr, dir_ + "/delete-found.sql");
        }

        // Delete all of the group Load all makes.
        if (!LoadAll(r_.allCpu)) return Fail("Load all did not end");
        const int members = std::min(FoundCount(), group);   // beyond 65,535 the group holds the first
        if (!DeleteAll(members, r_.deleteAllCpu, &r_.deleteAllWall)) return Fail("delete all did not end");
        Check("delete all");
        if (sqlite_) {
            std::string sql = "begin;\n";
            for (int k = count_; k > count_ - members; --k) sql += "delete from q where rowid=" + std::to_string(k) + ";\n";
            WriteFile(dir_ + "/delete-all.sql", sql + "commit;\n");
            RunAnchor({"sqlite3", dir_ + "/q.db"}, r_.deleteAllSqlite, nullptr, dir_ + "/delete-all.sql");
        }
        r_.peakMb.push_back(PeakKb() / 1024.0);
        return true;
    }

private:
    bool Fail(const std::string& why) {
        std::printf("round failed: %s\n%s\n", why.c_str(), s_->Text().c_str());
        return false;
    }

    bool StatusIs(const std::string& text) { return s_->Line(2).find(text) != std::string::npos; }

    int Separators(const std::string& path) {
        std::string bytes = ReadFile(path);
        int n = 0;
        for (std::size_t at = bytes.find("\n~\n"); at != std::string::npos; at = bytes.find("\n~\n", at + 1)) ++n;
        return n;
    }

    // Sends the key, waits until `done` holds and the program has gone idle; its processor
    // time for the work (and the wall time to the first poll that saw it done).
    bool Measure(const std::function<void()>& send, const std::function<bool()>& done, Figures& cpu, Figures* wall,
                 int timeoutMs) {
        Idle();
        const double before = CpuSeconds(pid_);
        const auto start = std::chrono::steady_clock::now();
        send();
        double seen = -1;
        bool ok = s_->WaitUntil([&] {
            if (!done()) return false;
            if (seen < 0) seen = quirls::bench::SecondsSince(start);
            return true;
        }, timeoutMs);
        if (!ok) return false;
        Idle();
        cpu.Add(CpuSeconds(pid_) - before);
        if (wall) wall->Add(seen);
        return true;
    }

    // Waits until the program uses less than a millisecond of processor time in 100 ms.
    void Idle() {
        for (int i = 0; i < 200; ++i) {
            double a = CpuSeconds(pid_);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (CpuSeconds(pid_) - a < 0.001) return;
        }
    }

    bool Find(const std::string& words, Figures& cpu) {
        s_->SendKeys("F3");
        if (!s_->WaitForText("Find words:")) return false;
        s_->SendText(words);
        if (!s_->WaitForText(words)) return false;
        s_->SendKeys("Enter");   // to OK
        if (!Measure([&] { s_->SendKeys("Enter"); }, [&] { return s_->Text().find("matching quirl") != std::string::npos; },
                     cpu, nullptr, 60000))
            return false;
        return CloseFound();
    }

    // Find > Find by Date range, created in the 2000s.
    bool FindDates(Figures& cpu) {
        s_->SendKeys("M-f");
        if (!s_->WaitForText("Find by Date range")) return false;
        s_->SendKeys("d");
        if (!s_->WaitForText("Find quirls by dates")) return false;
        s_->SendKeys("C-y");
        s_->SendText(DateFrom);
        s_->SendKeys("Tab");
        s_->SendKeys("C-y");
        s_->SendText(DateTo);
        if (!s_->WaitForText(std::string(DateFrom) + "  and  " + DateTo)) return false;
        s_->SendKeys("Enter");   // to OK
        if (!Measure([&] { s_->SendKeys("Enter"); }, [&] { return s_->Text().find("matching quirl") != std::string::npos; },
                     cpu, nullptr, 60000))
            return false;
        return CloseFound();
    }

    // Leaves the program and starts it again on the same data file; its processor time from
    // the start until it is idle.
    bool Restart() {
        r_.peakMb.push_back(PeakKb() / 1024.0);
        s_->SendKeys("M-x");
        if (!s_->WaitForText("Exit Quirls")) return false;
        s_->SendKeys("Enter");
        if (!s_->WaitForExit(60000)) return false;
        quirls::screentest::SessionOptions options;
        options.env = {{"XDG_DATA_HOME", dataHome_}};
        ended_ = std::move(s_);
        s_ = std::make_unique<TmuxSession>(Program("shell/quirls"), options);
        if (!s_->WaitForText("Alt+letter=Menu", 20000)) return false;
        pid_ = s_->ProgramPid();
        Idle();
        r_.startCpu.Add(CpuSeconds(pid_));
        r_.startPeakMb.push_back(PeakKb() / 1024.0);
        r_.startAnonMb.push_back(StatusKb("RssAnon:") / 1024.0);
        return true;
    }

    // The program's peak resident size so far, in KB.
    long PeakKb() { return StatusKb("VmHWM:"); }

    // A figure in KB from the program's /proc status, by its name ("RssAnon:"); -1: none.
    long StatusKb(const std::string& name) {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
        return -1;
    }

    bool LoadAll(Figures& cpu) {
        if (!Measure([&] { s_->SendKeys("C-F3"); }, [&] { return s_->Text().find("matching quirl") != std::string::npos; },
                     cpu, nullptr, 60000))
            return false;
        return CloseFound();
    }

    // Reads the "Found N matching quirls." line, closes it.
    bool CloseFound() {
        std::string text = s_->Text();
        std::size_t at = text.find("Found ");
        r_.lastFound = at == std::string::npos ? "" : text.substr(at + 6, text.find(' ', at + 6) - at - 6);
        s_->SendKeys("Enter");
        return s_->WaitUntil([&] { return s_->Text().find("matching quirl") == std::string::npos; });
    }

    int FoundCount() { return std::atoi(r_.lastFound.c_str()); }

    bool DeleteAll(int members, Figures& cpu, Figures* wall) {
        s_->SendKeys("M-g");
        if (!s_->WaitForText("Delete all quirls in group")) return false;
        s_->SendKeys("d");
        if (!s_->WaitForText("This will physically DELETE " + std::to_string(members) + " Quirls!")) return false;
        s_->SendKeys("Space");   // "Confirm each delete" off
        s_->SendKeys("Enter");   // to OK
        return Measure([&] { s_->SendKeys("Enter"); },
                       [&] { return s_->Text().find("physically") == std::string::npos && s_->Line(2).find('/') == std::string::npos; },
                       cpu, wall, 600000);
    }

    long Grep(const std::string& word, Figures& figures) {
        std::string out;
        RunAnchor({"grep", "-c", "-w", "-i", "-F", word, dir_ + "/texts.txt"}, figures, &out);
        return std::atol(out.c_str());
    }

    void Check(const char* after) {
        std::string bytes = ReadFile(dataHome_ + "/quirls/QUIRLS.DAT");
        auto report = quirls::testing::CheckLayout(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), true);
        ++r_.layoutChecks;
        if (!report.problems.empty()) {
            ++r_.layoutProblems;
            std::printf("layout check after %s: %s\n", after, report.problems.front().c_str());
        }
    }

    int count_;
    Results& r_;
    bool sqlite_, grep_;
    std::string dir_;
    std::unique_ptr<TmuxSession> s_;
    std::unique_ptr<TmuxSession> ended_;   // the session before the restart, which holds the files
    std::string dataHome_;                 // where the data file is
    int pid_ = -1;
};

void Line(const std::string& what, const Figures& ours, const std::string& anchor, const Figures& theirs,
          double quirls = 0, const Figures* wall = nullptr) {
    std::string note;
    if (quirls > 0 && !ours.Empty()) {
        char b[160];
        std::snprintf(b, sizeof b, "%.0f quirls/s of processor time", quirls / ours.Median());
        note = b;
        if (wall && !wall->Empty()) {
            std::snprintf(b, sizeof b, "; wall %s, %.0f quirls/s", wall->Text().c_str(), quirls / wall->Median());
            note += b;
        }
    }
    quirls::bench::ReportPair(what, ours, anchor, theirs, note);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> counts;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("rounds=", 0) == 0) rounds = std::atoi(a.c_str() + 7);
        else counts.push_back(std::atoi(a.c_str()));
    }
    if (counts.empty()) counts = {65535, 100000};
    if (!fs::exists(Program("shell/quirls"))) {
        std::printf("real program: quirls not built, skipped\n");
        return 0;
    }
    const bool haveSqlite = quirls::bench::HaveProgram("sqlite3"), haveGrep = quirls::bench::HaveProgram("grep");
    if (!haveSqlite) std::printf("sqlite3 is not installed: its anchors are not run\n");
    if (!haveGrep) std::printf("grep is not installed: its anchors are not run\n");
    for (int count : counts) {
        quirls::bench::TempDir dir("quirls-real-bench");
        Data data = MakeData(count);
        WriteFile(dir / "in.txt", data.importText);
        WriteFile(dir / "texts.txt", data.texts);
        WriteFile(dir / "insert.sql", data.insertSql);
        if (haveSqlite) {
            WriteFile(dir / "dates.sql", data.datesSql);
            quirls::bench::RunProgram({"sqlite3", dir / "dates.db"}, nullptr, dir / "dates.sql");
        }
        Results r;
        int done = 0;
        for (int i = 0; i < rounds; ++i) {
            Round round(count, r, haveSqlite, haveGrep, dir.Path());
            if (round.Run()) ++done;
        }
        const int group = std::min(count, 65535);
        std::printf("== real program, %d quirls (%d rounds; processor time, min/median/max)\n", count, done);
        Line("import of " + std::to_string(count), r.importCpu, "sqlite3 insert", r.importSqlite, count, &r.importWall);
        Line("export of " + std::to_string(group), r.exportCpu, "sqlite3 .once", r.exportSqlite, group, &r.exportWall);
        Line("word find \"" + std::string(RarePhrase) + "\", first after the import", r.rareFirstCpu, "grep -c -w",
             r.rareGrep);
        Line("start on the file, to idle (list read ahead)", r.startCpu, "grep -c -w", r.rareGrep);
        Line("word find \"" + std::string(RarePhrase) + "\", first after the start", r.rareStartCpu, "grep -c -w",
             r.rareGrep);
        Line("date-range find, first after the start", r.datesStartCpu, "sqlite3 count", r.datesSqlite);
        Line("word find \"" + std::string(RarePhrase) + "\", later ones", r.rareCpu, "grep -c -w", r.rareGrep);
        Line("word find \"" + std::string(CommonWord) + "\"", r.commonCpu, "grep -c -w", r.commonGrep);
        Line("date-range find (created 2000-2009)", r.datesCpu, "sqlite3 count", r.datesSqlite);
        Line("Load all", r.allCpu, "sqlite3 rowids", r.allSqlite);
        Line("F4 on an old quirl", r.f4Cpu, "sqlite3 delete 1", r.f4Sqlite);
        Line("delete all of the found quirls", r.found100Cpu, "sqlite3 delete", r.found100Sqlite);
        Line("delete all of " + std::to_string(group), r.deleteAllCpu, "sqlite3 delete", r.deleteAllSqlite, group,
             &r.deleteAllWall);
        std::printf("grep counted %ld and %ld lines; the date-range find found %s, sqlite3 counted %s", r.rareLines,
                    r.commonLines, r.datesFound.c_str(), r.datesCounted.empty() ? "-\n" : r.datesCounted.c_str());
        std::printf("data file after the import %.1f MB; peak resident size", r.dataFileMb);
        for (double mb : r.peakMb) std::printf(" %.1f", mb);
        std::printf(" MB (each round: before the restart, at the end); idle after the restart, before a find");
        for (double mb : r.startPeakMb) std::printf(" %.1f", mb);
        std::printf(" MB, of it its own memory (RssAnon)");
        for (double mb : r.startAnonMb) std::printf(" %.1f", mb);
        std::printf(" MB\nlayout check: %d of %d data files with problems\n", r.layoutProblems,
                    r.layoutChecks);
    }
    return 0;
}
