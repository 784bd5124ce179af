// Crash states of the data file. Every operation that changes the file is run once with every
// write and sync it makes recorded through the platform's file calls; then the file is built
// as a stop would leave it:
//  - a killed program: after every prefix of the writes;
//  - a power loss: between two syncs the disk may keep any part of the interval's writes, in
//    any order, and of a write that spans 512-byte sectors only some sectors.
// Each state must open, pass the independent layout check, hold every quirl that was in the
// file before (a deleted one may be gone, an updated one old or new), keep what an earlier
// sync made safe, give unique serials and a NextSerial above them, hold the ToDo list, the
// launcher list, the appointments and the settings either as before or as after, and take a
// further save and close.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/groupfile.h"
#include "notes/quirl.h"
#include "tests/notes/layoutcheck.h"
#include "tests/notes/notes_fixture.h"
#include "tests/platform/filefaults.h"
#include "tools/appointmentstore.h"
#include "tools/launcherlist.h"
#include "tools/todorecord.h"

namespace quirls::testing {
namespace {

constexpr std::int64_t SectorSize = 512;

struct FileWrite {
    std::int64_t offset = 0;
    std::string bytes;
};

// What the program reads from a data file.
struct Contents {
    std::map<std::int32_t, std::string> quirls;   // serial: text
    std::vector<std::int32_t> order;              // serials from FirstQuirl on
    std::int32_t nextSerial = 0;                  // after the start-up's raise
    std::string toDo, launcher, appointments, options;
    std::string problems;                          // layout problems, a fatal error
};

std::string Joined(const std::vector<Text>& lines) {
    std::string out;
    for (const Text& line : lines) out += (out.empty() ? "" : "|") + ToUtf8(line);
    return out;
}

// The day the fixture keeps appointments on.
constexpr int AppointmentYear = 2026, AppointmentMonth = 3, AppointmentDayOfMonth = 20;

class CrashStateTest : public NotesTest {
protected:
    void SetUp() override {
        NotesTest::SetUp();
        statePath = Path("state/QUIRLS.DAT");
        std::filesystem::create_directories(Path("state"));
    }

    // The data file every operation starts from: quirls (one long enough to span sectors),
    // a deleted one whose blocks lie on the free chain, a ToDo list, a launcher list and an
    // appointment; closed, so that everything is on disk.
    void MakeStartFile() {
        SaveNew(Lines({"alpha one"}));
        const std::int32_t bravo = SaveNew(Lines({"bravo two", "with a second line"}));
        std::vector<Text> longText;
        for (int i = 0; i < 30; ++i) longText.push_back(Text("charlie line of the long quirl number ") + Text(std::to_string(i).c_str()));
        SaveNew(longText);
        SaveNew(Lines({"delta four"}));
        SaveNew(Lines({"echo five", "and more"}));
        TheGroup() = Group();
        DeleteQuirl(bravo);
        FlushDataFile();
        SaveToDoList({ToDoItem("call the bank"), ToDoItem("water plants")});
        LauncherList list;
        list.Entries.push_back(ProgramEntry{Text("Editor"), Text("vi"), Text(), Text("E")});
        WriteLauncherList(list);
        AppointmentStore store;
        store.Load();
        store.LoadDay(AppointmentYear, AppointmentMonth, AppointmentDayOfMonth);
        store.Day().Slots[4].Line = Text("Dentist");
        ASSERT_TRUE(store.StoreDay());
        CloseDataFile();
        start = ReadAll(file);
    }

    static ToDoEntry ToDoItem(const char* description) {
        ToDoEntry e;
        e.Description = Text(description);
        e.Who = Text("JS");
        return e;
    }

    // Opens the start file afresh, with an empty group and New record.
    void OpenStart() {
        AbandonDataFile();
        WriteAll(file, start);
        ASSERT_EQ(OpenDataFile(file), 0);
        ResetGroup();
        editor = MemoryEditor();
        CurrentQuirlSettings.Init();
        Warnings().clear();
        SetQuirlsPerCommit(0);
    }

    // Runs `operation` on the open data file with its writes and syncs recorded; returns the
    // writes between syncs (the last entry: those after the last sync).
    std::vector<std::vector<FileWrite>> Record(const std::function<void()>& operation) {
        std::vector<std::vector<FileWrite>> intervals(1);
        FileFaults faults("QUIRLS.DAT");
        faults.Adopt(Data.File.fd, file);
        operation();
        for (const FileFaults::Event& e : faults.events) {
            if (e.kind == FileFaults::Event::Write) {
                EXPECT_GE(e.offset, 0) << "the data file is written at positions only";
                intervals.back().push_back({e.offset, e.bytes});
            } else if (e.kind == FileFaults::Event::Sync) {
                intervals.emplace_back();
            } else if (e.kind == FileFaults::Event::Truncate) {
                ADD_FAILURE() << "no operation here cuts the file";
            }
        }
        return intervals;
    }

    // Reads a state as the next start would: the layout check, the open, the quirl list and
    // the other records; then a save and a close, checked again.
    Contents Read(const std::vector<std::uint8_t>& bytes) {
        Contents c;
        for (const std::string& p : CheckLayout(bytes, /*afterCrash=*/true).problems) c.problems += p + "; ";
        {
            // Overwritten and then cut, never emptied first: a file system may write out a
            // file that is emptied and written again at once, which would slow this down.
            std::fstream out(statePath, std::ios::binary | std::ios::in | std::ios::out);
            if (!out) out.open(statePath, std::ios::binary | std::ios::out);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::filesystem::resize_file(statePath, bytes.size());
        try {
            if (OpenDataFile(statePath) != 0) {
                c.problems += "does not open; ";
                return c;
            }
            RaiseNextSerial();
            c.nextSerial = Settings.NextSerial;
            MemoryEditor reader;
            const std::int32_t limit = QuirlListStepLimit();
            std::int32_t steps = 0;
            for (std::int32_t p = Data.Header.FirstQuirl; p != 0 && ++steps < limit;) {
                const QuirlRecord record = ReadQuirlRecord(p);
                CurrentQuirlSettings.Init();
                CurrentQuirlSettings.Flags = 0;
                LoadBody(record.BodyPos, reader);
                if (!c.quirls.emplace(record.Serial, Joined(reader.lines)).second)
                    c.problems += "serial " + std::to_string(record.Serial) + " twice; ";
                c.order.push_back(record.Serial);
                p = record.NextQuirl;
            }
            for (const ToDoEntry& e : LoadToDoList()) c.toDo += ToUtf8(e.Description) + "|";
            for (const ProgramEntry& e : LoadLauncherList().Entries) c.launcher += ToUtf8(e.Name) + "|";
            AppointmentStore store;
            store.Load();
            store.LoadDay(AppointmentYear, AppointmentMonth, AppointmentDayOfMonth);
            for (const AppointmentSlot& s : store.Day().Slots) c.appointments += ToUtf8(s.Line) + "|";
            std::uint8_t record[SettingsRecordSize];
            Settings.Encode(record);
            std::fill(record, record + 4, 0);         // NextSerial
            std::fill(record + 231, record + 235, 0); // QuirlCount
            c.options.assign(reinterpret_cast<const char*>(record), sizeof record);

            // The file goes on working: a save and a close leave it sound.
            CurrentQuirlSettings.Init();
            editor.SetText(Lines({"written after the stop"}));
            const std::int32_t serial = Settings.NextSerial;
            const std::int32_t saved = SaveNewQuirl();
            if (ReadQuirlRecord(saved).Serial != serial) c.problems += "the next save's serial; ";
            CloseDataFile();
            for (const std::string& p : CheckLayout(ReadAll(statePath), true).problems) c.problems += "after a save: " + p + "; ";
        } catch (const FatalError& fatal) {
            c.problems += std::string("fatal: ") + fatal.what() + "; ";
            AbandonDataFile();
        }
        return c;
    }

    struct Expect {
        Contents before, after;
        std::set<std::int32_t> deleted;   // may be gone
    };

    // The rules every state keeps, `safe` being the state at the last sync it builds on.
    void CheckState(const Contents& c, const Contents& safe, const Expect& x, const std::string& label) {
        SCOPED_TRACE(label);
        EXPECT_EQ(c.problems, "");
        for (const auto& [serial, text] : x.before.quirls) {
            auto it = c.quirls.find(serial);
            if (it == c.quirls.end()) {
                EXPECT_TRUE(x.deleted.count(serial)) << "quirl " << serial << " (" << text << ") lost";
                continue;
            }
            auto after = x.after.quirls.find(serial);
            EXPECT_TRUE(it->second == text || (after != x.after.quirls.end() && it->second == after->second))
                << "quirl " << serial << ": " << it->second;
        }
        for (const auto& [serial, text] : c.quirls) {
            if (x.before.quirls.count(serial)) continue;
            auto after = x.after.quirls.find(serial);
            EXPECT_TRUE(after != x.after.quirls.end() && after->second == text) << "unknown quirl " << serial << ": " << text;
        }
        // What a sync made safe stays: a new quirl, and each record as it was then.
        for (const auto& [serial, text] : safe.quirls)
            if (!x.before.quirls.count(serial)) {
                EXPECT_TRUE(c.quirls.count(serial)) << "new quirl " << serial << " lost after its sync";
            }
        for (std::size_t i = 1; i < c.order.size(); ++i) EXPECT_GT(c.order[i - 1], c.order[i]) << "the list runs newest first";
        std::int32_t newest = 0;
        for (const auto& [serial, text] : x.before.quirls) newest = std::max(newest, serial);
        for (const auto& [serial, text] : c.quirls) newest = std::max(newest, serial);
        EXPECT_GT(c.nextSerial, newest);
        EXPECT_GE(c.nextSerial, x.before.nextSerial);
        auto oneOf = [&](const std::string& got, const std::string& was, const std::string& will, const std::string& safeOne,
                         const char* what) {
            EXPECT_TRUE(got == was || got == will) << what << ": " << got;
            if (safeOne == will && will != was) {
                EXPECT_EQ(got, will) << what << " lost after its sync";
            }
        };
        oneOf(c.toDo, x.before.toDo, x.after.toDo, safe.toDo, "ToDo list");
        oneOf(c.launcher, x.before.launcher, x.after.launcher, safe.launcher, "launcher list");
        oneOf(c.appointments, x.before.appointments, x.after.appointments, safe.appointments, "appointments");
        oneOf(c.options, x.before.options, x.after.options, safe.options, "settings");
    }

    // Builds and checks every state of a recording; returns how many distinct states were
    // checked.
    int CheckAllStates(const std::vector<std::uint8_t>& before, const std::vector<std::vector<FileWrite>>& intervals,
                       const Expect& x) {
        std::unordered_set<std::string> seen;
        int checked = 0;
        // Reading a state makes no promise of durability: its syncs cost nothing here.
        struct NoSyncs {
            int (*saved)(int) = ActiveFileCalls().Sync;
            NoSyncs() { ActiveFileCalls().Sync = [](int) { return 0; }; }
            ~NoSyncs() { ActiveFileCalls().Sync = saved; }
        } noSyncs;
        auto apply = [](std::vector<std::uint8_t>& bytes, const FileWrite& w, std::int64_t from, std::int64_t to) {
            // The bytes of `w` that fall in [from, to) of the file.
            const std::int64_t begin = std::max(from, w.offset);
            const std::int64_t end = std::min<std::int64_t>(to, w.offset + static_cast<std::int64_t>(w.bytes.size()));
            if (begin >= end) return;
            if (bytes.size() < static_cast<std::size_t>(end)) bytes.resize(static_cast<std::size_t>(end), 0);
            std::copy(w.bytes.begin() + (begin - w.offset), w.bytes.begin() + (end - w.offset), bytes.begin() + begin);
        };
        auto whole = [&](std::vector<std::uint8_t>& bytes, const FileWrite& w) {
            apply(bytes, w, w.offset, w.offset + static_cast<std::int64_t>(w.bytes.size()));
        };
        auto check = [&](const std::vector<std::uint8_t>& bytes, const Contents& safe, const std::string& label) {
            if (!seen.insert(std::string(bytes.begin(), bytes.end())).second) return;
            ++checked;
            CheckState(Read(bytes), safe, x, label);
        };

        // The file at each sync, and what it holds.
        std::vector<std::vector<std::uint8_t>> synced{before};
        for (std::size_t i = 0; i + 1 < intervals.size(); ++i) {
            std::vector<std::uint8_t> next = synced.back();
            for (const FileWrite& w : intervals[i]) whole(next, w);
            synced.push_back(next);
        }
        std::vector<Contents> safe;
        for (const auto& bytes : synced) safe.push_back(Read(bytes));

        std::mt19937 random(12);
        for (std::size_t i = 0; i < intervals.size(); ++i) {
            const std::vector<FileWrite>& writes = intervals[i];
            const std::string at = "interval " + std::to_string(i + 1) + " of " + std::to_string(intervals.size());
            // A killed program: every prefix.
            std::vector<std::uint8_t> bytes = synced[i];
            check(bytes, safe[i], at + ", no write");
            for (std::size_t k = 0; k < writes.size(); ++k) {
                whole(bytes, writes[k]);
                check(bytes, safe[i], at + ", killed after write " + std::to_string(k + 1));
            }
            // A power loss: any part of the writes, in any order.
            const std::size_t n = writes.size();
            std::vector<std::vector<bool>> subsets;
            if (n <= 10) {
                for (std::uint32_t mask = 0; mask < (1u << n); ++mask) {
                    std::vector<bool> s(n);
                    for (std::size_t k = 0; k < n; ++k) s[k] = (mask >> k) & 1u;
                    subsets.push_back(s);
                }
            } else {
                for (std::size_t k = 0; k < n; ++k) {
                    std::vector<bool> only(n, false), allBut(n, true), suffix(n, false);
                    only[k] = true;
                    allBut[k] = false;
                    for (std::size_t j = k; j < n; ++j) suffix[j] = true;
                    subsets.push_back(only);
                    subsets.push_back(allBut);
                    subsets.push_back(suffix);
                }
                for (int r = 0; r < 400; ++r) {
                    std::vector<bool> s(n);
                    for (std::size_t k = 0; k < n; ++k) s[k] = (random() & 1u) != 0;
                    subsets.push_back(s);
                }
            }
            for (const std::vector<bool>& s : subsets) {
                std::vector<std::uint8_t> b = synced[i];
                std::string kept;
                for (std::size_t k = 0; k < n; ++k)
                    if (s[k]) {
                        whole(b, writes[k]);
                        kept += " " + std::to_string(k + 1);
                    }
                check(b, safe[i], at + ", power lost, kept writes" + kept);
            }
            // A write that spans sectors, kept in part: the first sectors or the last, with
            // the writes before it, or with all the others.
            for (std::size_t k = 0; k < n; ++k) {
                const FileWrite& w = writes[k];
                const std::int64_t end = w.offset + static_cast<std::int64_t>(w.bytes.size());
                for (std::int64_t cut = (w.offset / SectorSize + 1) * SectorSize; cut < end; cut += SectorSize) {
                    for (int others = 0; others < 2; ++others) {
                        for (int part = 0; part < 2; ++part) {
                            std::vector<std::uint8_t> b = synced[i];
                            for (std::size_t j = 0; j < n; ++j)
                                if (j != k && (j < k || others == 1)) whole(b, writes[j]);
                            if (part == 0) apply(b, w, w.offset, cut);
                            else apply(b, w, cut, end);
                            check(b, safe[i], at + ", power lost, write " + std::to_string(k + 1) +
                                                  (part == 0 ? " kept up to " : " kept from ") + std::to_string(cut) +
                                                  (others ? " with all others" : " with those before"));
                        }
                    }
                }
            }
        }
        return checked;
    }

    std::string statePath;
    std::vector<std::uint8_t> start;
};

struct Operation {
    const char* name;
    std::function<void(MemoryEditor&)> prepare;   // not recorded
    std::function<void()> run;                      // recorded
    std::function<void(const Contents& before, const Contents& after)> outcome;
};

TEST_F(CrashStateTest, EveryStopDuringAnOperationLeavesASoundFile) {
    MakeStartFile();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::int32_t> list;   // positions, newest first
    OpenStart();
    list = ListOrder();
    ASSERT_EQ(list.size(), 4u);
    const std::string importFile = Path("import.txt");
    {
        std::string text;
        for (int i = 1; i <= 5; ++i) text += "imported " + std::to_string(i) + "\nline two\n~\n";
        WriteAll(importFile, std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    auto member = [](std::int32_t position) {
        TheGroup().AddMember(position);
        TheGroup().GoToMember(1);
    };
    const Operation operations[] = {
        {"save a new quirl",
         [](MemoryEditor& editor) { editor.SetText(Lines({"foxtrot six", "a new one"})); },
         [] { SaveQuirlCommand(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls.size(), b.quirls.size() + 1); }},
        {"update a quirl's text",
         [&](MemoryEditor& editor) {
             member(list[1]);
             editor.SetText(Lines({"delta four", "changed"}));
         },
         [] { SaveQuirlCommand(); },
         [](const Contents& b, const Contents& a) { EXPECT_NE(a.quirls, b.quirls); }},
        {"update a quirl's settings only",
         [&](MemoryEditor&) {
             member(list[3]);
             CurrentQuirlSettings.Activate = Stamp(2026, 4, 1, 9, 0);
             CurrentQuirlSettings.dirty = true;
         },
         [] { TheGroup().SaveCurrent(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls, b.quirls); }},
        {"delete the newest quirl",
         [&](MemoryEditor&) { member(list[0]); },
         [] { DeleteQuirlCommand(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls.size() + 1, b.quirls.size()); }},
        {"delete a quirl inside the list",
         [&](MemoryEditor&) { member(list[2]); },
         [] { DeleteQuirlCommand(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls.size() + 1, b.quirls.size()); }},
        {"delete all quirls in the group",
         [&](MemoryEditor&) {
             for (std::int32_t p : {list[0], list[2], list[3]}) TheGroup().AddMember(p);
         },
         [] { DeleteAllCommand(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls.size() + 3, b.quirls.size()); }},
        {"import five quirls, committed two at a time",
         [](MemoryEditor&) { SetQuirlsPerCommit(2); },
         [&] {
             ImportMatchingFiles(TextFromPath(importFile), Text("~"), false, true);
             FlushDataFile();
         },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls.size(), b.quirls.size() + 5); }},
        {"save the ToDo list",
         [](MemoryEditor&) {},
         [] { SaveToDoList({ToDoItem("call the bank"), ToDoItem("pay the rent"), ToDoItem("water plants")}); },
         [](const Contents& b, const Contents& a) { EXPECT_NE(a.toDo, b.toDo); }},
        {"write the launcher list",
         [](MemoryEditor&) {},
         [] {
             LauncherList changed = LoadLauncherList();
             changed.Entries.push_back(ProgramEntry{Text("Mail"), Text("mutt"), Text(), Text("M")});
             WriteLauncherList(changed);
         },
         [](const Contents& b, const Contents& a) { EXPECT_NE(a.launcher, b.launcher); }},
        {"store an appointment",
         [](MemoryEditor&) {},
         [] {
             AppointmentStore store;
             store.Load();
             store.LoadDay(AppointmentYear, AppointmentMonth, AppointmentDayOfMonth);
             store.Day().Slots[9].Line = Text("Lunch with Ann");
             store.StoreDay();
         },
         [](const Contents& b, const Contents& a) { EXPECT_NE(a.appointments, b.appointments); }},
        {"change the settings",
         [](MemoryEditor&) {},
         [] {
             Settings.ExpertMode = 1;
             Settings.Separator = Text("~!~");
             FlushDataFile();
         },
         [](const Contents& b, const Contents& a) { EXPECT_NE(a.options, b.options); }},
        {"close",
         [](MemoryEditor&) {},
         [] { CloseDataFile(); },
         [](const Contents& b, const Contents& a) { EXPECT_EQ(a.quirls, b.quirls); }},
    };

    int total = 0;
    for (const Operation& op : operations) {
        SCOPED_TRACE(op.name);
        OpenStart();
        op.prepare(editor);
        const std::vector<std::uint8_t> before = ReadAll(file);
        const auto intervals = Record(op.run);
        AbandonDataFile();
        const std::vector<std::uint8_t> after = ReadAll(file);
        ResetGroup();
        editor = MemoryEditor();
        SetQuirlsPerCommit(0);

        Expect x;
        x.before = Read(before);
        x.after = Read(after);   // (their syncs are real; only two per operation)
        ASSERT_EQ(x.before.problems, "");
        ASSERT_EQ(x.after.problems, "");
        op.outcome(x.before, x.after);
        for (const auto& [serial, text] : x.before.quirls)
            if (!x.after.quirls.count(serial)) x.deleted.insert(serial);
        int writes = 0;
        for (const auto& interval : intervals) writes += static_cast<int>(interval.size());
        EXPECT_GT(writes, 0);
        const int states = CheckAllStates(before, intervals, x);
        std::printf("%-45s %3d writes, %2zu syncs, %5d crash states\n", op.name, writes, intervals.size() - 1, states);
        total += states;
    }
    std::printf("crash states checked: %d\n", total);
    RecordProperty("CrashStates", total);
}

}  // namespace
}  // namespace quirls::testing
