// The Linux file, clock, country and program-directory services.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/datafile/fixture.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/files.h"
#include "platform/programdir.h"

namespace quirls::testing {
namespace {

// Prepares files with the standard library rather than the services under test, so a fault in
// those services shows in the checks and not in the set-up.
class FileServiceTest : public TempDirTest {
protected:
    // Replaces the content of a file that exists. The directory must be there already: a stream
    // that cannot open reports nothing. The default content makes a file of one byte, which the
    // directory search test counts on.
    void Touch(const std::string& name, const std::string& content = "x") {
        std::ofstream(Path(name)) << content;
    }
    // Keeps the order in which FindFiles gave the entries, so a test that compares whole lists
    // sorts them first. The result code is handed out only when asked for.
    std::vector<std::string> Names(const std::string& pattern, std::uint8_t mask, int* code = nullptr) {
        std::vector<DirEntry> entries;
        int c = FindFiles(pattern, mask, entries);
        if (code) *code = c;
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }
};

TEST_F(FileServiceTest, DenyAllSharingLikeDos) {
    Touch("data", "content");
    const std::string data = Path("data");
    FileHandle first, second, reader, other;
    ASSERT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, first), DosOk);
    // Held with deny-all: every further open fails, whatever its mode, and so does a create.
    EXPECT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, second), DosAccessDenied);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(OpenFile(data, OpenMode::ReadOnly, reader), DosAccessDenied);
    EXPECT_EQ(OpenFile(data, OpenMode::ReadWrite, reader), DosAccessDenied);
    EXPECT_EQ(CreateFile(data, other), DosAccessDenied);
    // Still the 7 bytes of "content". Creating has to win the right to the file before it empties
    // it; the other order would destroy the data of the holder it then gives way to.
    EXPECT_EQ(FileSize(first), 7) << "a refused create must not truncate";
    CloseFile(first);

    // Plain opens share with each other, and keep a deny-all open out while they last.
    ASSERT_EQ(OpenFile(data, OpenMode::ReadOnly, reader), DosOk);
    ASSERT_EQ(OpenFile(data, OpenMode::ReadWrite, other), DosOk);
    EXPECT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, second), DosAccessDenied);
    CloseFile(reader);
    CloseFile(other);
    // Succeeds only now that both plain handles are closed; either one left open would keep the
    // deny-all open out.
    EXPECT_EQ(OpenFile(data, OpenMode::ReadWriteDenyAll, second), DosOk);
    CloseFile(second);
}

TEST_F(FileServiceTest, ErrorCodes) {
    FileHandle h;
    EXPECT_EQ(OpenFile(Path("missing"), OpenMode::ReadWrite, h), DosFileNotFound);
    // Linux reports the same errno for a missing file and a missing directory on the way to it, so
    // the service has to tell the two apart itself to give different codes.
    EXPECT_EQ(OpenFile(Path("nodir/missing"), OpenMode::ReadWrite, h), DosPathNotFound);
    EXPECT_EQ(CreateFile(Path("nodir/new"), h), DosPathNotFound);
    EXPECT_EQ(OpenFile(dir_, OpenMode::ReadWrite, h), DosAccessDenied);
    EXPECT_EQ(DeleteFile(Path("missing")), DosFileNotFound);
    Touch("ro");
    chmod(Path("ro").c_str(), 0400);
    // Root may write whatever the mode bits say, so the refusal can be expected only of an
    // ordinary user.
    if (geteuid() != 0) {
        EXPECT_EQ(OpenFile(Path("ro"), OpenMode::ReadWrite, h), DosAccessDenied);
    }
}

TEST_F(FileServiceTest, ReadWriteSeekSizeCommit) {
    FileHandle h;
    ASSERT_EQ(CreateFile(Path("f"), h, 0600), DosOk);
    EXPECT_EQ(WriteFile(h, "hello world", 11), 11);
    EXPECT_EQ(FileSize(h), 11);
    ASSERT_TRUE(SeekFile(h, 6));
    // Zeroed so that the five bytes read next are followed by a terminator, which EXPECT_STREQ
    // needs.
    char buf[16] = {};
    EXPECT_EQ(ReadFile(h, buf, sizeof buf), 5);   // a short read at the end is no error
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(ReadFile(h, buf, 4), 0);
    EXPECT_FALSE(SeekFile(h, -1));
    EXPECT_EQ(CommitFile(h), DosOk);
    CloseFile(h);
    CloseFile(h);   // closing twice does nothing
    struct stat st;
    ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(DeleteFile(Path("f")), DosOk);
    EXPECT_FALSE(FileExists(Path("f")));
}

TEST_F(FileServiceTest, PositionedReadsAndWritesLeaveThePositionAlone) {
    FileHandle h;
    ASSERT_EQ(CreateFile(Path("f"), h, 0600), DosOk);
    ASSERT_EQ(WriteFile(h, "hello world", 11), 11);
    ASSERT_TRUE(SeekFile(h, 2));
    EXPECT_EQ(WriteFileAt(h, 6, "W", 1), 1);
    // Two pieces land back to back, and a write past the end leaves zeros in the gap.
    EXPECT_EQ(WriteFileAt(h, 11, "ab", 2, "cde", 3), 5);
    // The text ends at 16 after the two pieces, so writing at 20 leaves four zero bytes at 16 to
    // 19 and makes the file 21 bytes long.
    EXPECT_EQ(WriteFileAt(h, 20, "!", 1), 1);
    char buf[32] = {};
    EXPECT_EQ(ReadFileAt(h, 0, buf, sizeof buf), 21);   // short at the end, no error
    // The length is given because the literal holds zeros; without it the expected string would
    // end at the gap.
    EXPECT_EQ(std::string(buf, 21), std::string("hello Worldabcde\0\0\0\0!", 21));
    EXPECT_EQ(ReadFileAt(h, 21, buf, 4), 0);
    EXPECT_EQ(ReadFileAt(h, -1, buf, 4), -1);
    EXPECT_EQ(WriteFileAt(h, -1, "x", 1), -1);
    // The sequential position is still where the seek put it.
    char seq[4] = {};
    // Reads from offset 2 of "hello", where the seek left the position, although reads and writes
    // at other offsets came in between.
    EXPECT_EQ(ReadFile(h, seq, 3), 3);
    EXPECT_EQ(std::string(seq, 3), "llo");
    CloseFile(h);
}

TEST_F(FileServiceTest, SizeOfAHeldFileFollowsEveryWriteAndNoOtherFile) {
    Touch("held", "1234567");
    Touch("other", "abc");
    FileHandle held;
    ASSERT_EQ(OpenFile(Path("held"), OpenMode::ReadWriteDenyAll, held), DosOk);
    EXPECT_EQ(FileSize(held), 7);
    EXPECT_EQ(WriteFileAt(held, 2, "xx", 2), 2);           // inside: no change
    EXPECT_EQ(FileSize(held), 7);
    // Five bytes from offset 5 end at 10, three past the old end of 7. Only a write's end beyond
    // the known size may move it, which is why the write at 2 changed nothing.
    EXPECT_EQ(WriteFileAt(held, 5, "abc", 3, "de", 2), 5); // two pieces past the end
    EXPECT_EQ(FileSize(held), 10);
    ASSERT_TRUE(SeekFile(held, 10));
    EXPECT_EQ(WriteFile(held, "tail", 4), 4);               // a sequential write counts too
    EXPECT_EQ(FileSize(held), 14);
    CloseFile(held);
    // Asks the file system, independently of the handle, so a size merely tracked in memory and
    // wrong would show here.
    EXPECT_EQ(std::filesystem::file_size(Path("held")), 14u);

    // The next file on the same descriptor number has its own size.
    FileHandle next;
    // The system hands out the lowest free descriptor number, so this open normally gets the one
    // just closed. A size remembered under that number would still say 14.
    ASSERT_EQ(OpenFile(Path("other"), OpenMode::ReadWriteDenyAll, next), DosOk);
    EXPECT_EQ(FileSize(next), 3);
    CloseFile(next);

    // Shared opens are asked every time: another handle may have written.
    FileHandle a, b;
    ASSERT_EQ(OpenFile(Path("other"), OpenMode::ReadWrite, a), DosOk);
    ASSERT_EQ(OpenFile(Path("other"), OpenMode::ReadWrite, b), DosOk);
    EXPECT_EQ(FileSize(a), 3);
    // Written through b and then asked of a: the bytes at 3 to 6 must bring a's answer from 3 to
    // 7, so a size remembered for a shared handle would be out of date.
    EXPECT_EQ(WriteFileAt(b, 3, "defg", 4), 4);
    EXPECT_EQ(FileSize(a), 7);
    CloseFile(a);
    CloseFile(b);
}

TEST_F(FileServiceTest, StampsAreModificationTimesPackedInTwoSecondSteps) {
    Touch("f");
    // The odd second is on purpose. A stamp counts seconds in twos, so 31 is stored as 15 and
    // comes back as 30; the stamps compare equal because the loss happens in packing, before the
    // file is touched.
    DateTime when{2024, 2, 29, 0, 13, 45, 31, 0};
    std::uint32_t stamp = PackDateTime(when);
    ASSERT_EQ(SetFileStamp(Path("f"), stamp), DosOk);
    std::uint32_t back = 0;
    ASSERT_EQ(GetFileStamp(Path("f"), back), DosOk);
    EXPECT_EQ(back, stamp);
    DateTime d = UnpackDateTime(back);
    EXPECT_EQ(d.second, 30);
    std::int64_t ns = 0;
    ASSERT_EQ(GetFileModTimeNs(Path("f"), ns), DosOk);
    EXPECT_GT(ns, 0);
    EXPECT_EQ(GetFileStamp(Path("missing"), back), DosFileNotFound);
}

TEST(FilePatterns, DosWildCards) {
    // "*.*" also takes a name without a dot, as DOS did, but case counts as on Linux. A leading
    // dot is nothing special to the pattern; hidden names are left out by the attribute mask of
    // the search. An empty mask matches nothing here, not everything.
    struct { const char* name; const char* mask; bool match; } cases[] = {
        {"QUIRLS.DAT", "*.*", true},   {"README", "*.*", true},    {".hidden", "*", true},
        {"a.txt", "*.txt", true},      {"a.txt.bak", "*.txt", false}, {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},    {"notes", "no*s", true},    {"Notes", "no*", false},
        {"x", "", false},              {"abc", "a*b*c", true},     {"abcd", "a*c", false},
    };
    for (auto c : cases) EXPECT_EQ(MatchesPattern(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(FileServiceTest, DirectorySearchFiltersByAttributes) {
    Touch("b.txt");
    Touch("a.dat");
    Touch(".secret");
    std::filesystem::create_directory(Path("sub"));
    int code = 0;
    // The mask asks for neither directories nor hidden files, so "sub" and ".secret" must be
    // missing although the pattern matches both.
    auto plain = Names(dir_ + "/*.*", AttrReadOnly | AttrArchive, &code);
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(code, DosOk);
    EXPECT_EQ(plain, (std::vector<std::string>{"a.dat", "b.txt"}));

    auto all = Names(dir_ + "/*", AttrAny);
    // Stops the test before the two index accesses if the search came back short. The dot entries
    // must lead the list, so the sort below starts after them.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0], ".");
    EXPECT_EQ(all[1], "..");
    std::sort(all.begin() + 2, all.end());
    EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()),
              (std::vector<std::string>{".secret", "a.dat", "b.txt", "sub"}));

    std::vector<DirEntry> entries;
    ASSERT_EQ(SetFileAttributes(Path("a.dat"), AttrReadOnly), DosOk);
    // A mask of 0 still finds a read-only file: that attribute is reported but does not hide an
    // entry, unlike hidden or directory.
    ASSERT_EQ(FindFiles(dir_ + "/a.dat", 0, entries), DosOk);
    EXPECT_EQ(entries[0].attributes & AttrReadOnly, AttrReadOnly);
    struct stat st;
    ASSERT_EQ(stat(Path("a.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // Setting attributes without AttrReadOnly is what takes the protection off; the owner's write
    // bit must come back.
    ASSERT_EQ(SetFileAttributes(Path("a.dat"), AttrArchive), DosOk);
    ASSERT_EQ(stat(Path("a.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0200, 0200u);
    // The vector is used again without being emptied. Each search has to replace the former
    // results, or the first entry would still be a.dat.
    ASSERT_EQ(FindFiles(dir_ + "/sub", AttrDirectory, entries), DosOk);
    EXPECT_EQ(entries[0].attributes & AttrDirectory, AttrDirectory);
    ASSERT_EQ(FindFiles(dir_ + "/b.txt", 0, entries), DosOk);
    EXPECT_EQ(entries[0].size, 1);
    EXPECT_EQ(entries[0].attributes & AttrArchive, AttrArchive);

    Names(dir_ + "/*.none", AttrAny, &code);
    EXPECT_EQ(code, DosFileNotFound);
    Names(dir_ + "/nodir/*", AttrAny, &code);
    EXPECT_EQ(code, DosPathNotFound);
    EXPECT_EQ(Names("/*", AttrDirectory).size() > 0, true);
    // The root has no parent, so unlike the search in the temporary directory this one must not
    // offer "..".
    for (const auto& n : Names("/*", AttrDirectory)) EXPECT_NE(n, "..");
}

TEST(FullPaths, TildeRelativeAndDots) {
    std::string home = GetEnvironment("HOME");
    std::string cwd = CurrentDirectory();
    // CurrentDirectory ends in a slash, which is why "rel/f" is joined to it directly and an empty
    // path gives it back with the slash kept. HOME goes through FullPath itself, since the
    // environment may hold it with a closing slash or dots. Going up from the root stays at the
    // root.
    struct { std::string in, out; } cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"//a///b/", "/a/b/"},
        {"/..", "/"},
        {"~", FullPath(home)},
        {"~/x.txt", FullPath(home + "/x.txt")},
        {"rel/f", cwd + "rel/f"},
        {"", cwd.size() > 1 ? cwd.substr(0, cwd.size() - 1) + "/" : cwd},
        {"/Mixed/Case.TXT", "/Mixed/Case.TXT"},
    };
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.in), c.out) << c.in;
    EXPECT_EQ(DirectoryOf("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(FileNameOf("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(DirectoryOf("c.txt"), "");
}

TEST(FreeSpaceOf, ExistingAndMissingPaths) {
    EXPECT_GT(FreeSpace("/tmp"), 0);
    // A path that cannot be asked gives -1 and not 0, so a caller can tell an unknown figure from
    // a full disk.
    EXPECT_EQ(FreeSpace("/no/such/dir/at/all"), -1);
}

TEST(Clock, PackAndUnpack) {
    DateTime dt{2031, 12, 31, 0, 23, 59, 58, 0};
    std::uint32_t stamp = PackDateTime(dt);
    // The date half holds the years since 1980 from bit 9 up, the month from bit 5 and the day
    // below: 2031 gives 51. In the time half 58 seconds become 29.
    EXPECT_EQ(stamp >> 16, static_cast<std::uint32_t>((51 << 9) | (12 << 5) | 31));
    EXPECT_EQ(stamp & 0xFFFF, static_cast<std::uint32_t>((23 << 11) | (59 << 5) | 29));
    DateTime back = UnpackDateTime(stamp);
    EXPECT_EQ(back.year, 2031);
    EXPECT_EQ(back.month, 12);
    EXPECT_EQ(back.day, 31);
    EXPECT_EQ(back.hour, 23);
    EXPECT_EQ(back.minute, 59);
    EXPECT_EQ(back.second, 58);
    // The date packed above carried weekday 0, and the stamp has no room for one. Unpacking must
    // work it out from the date, counting from Sunday as 0.
    EXPECT_EQ(back.weekday, 3);   // a Wednesday
    EXPECT_EQ(DayOfWeek(2000, 2, 29), 2);
    EXPECT_EQ(DayOfWeek(1980, 1, 1), 2);
}

TEST(Clock, OverrideFixesTheWallClockOnly) {
    SetClockOverride(DateTime{1999, 5, 6, 4, 7, 8, 10, 0});
    EXPECT_EQ(Now(), PackDateTime(DateTime{1999, 5, 6, 4, 7, 8, 10, 0}));
    // The override is shared by the whole program, so it has to be lifted here both for the real
    // date below and for tests that run later.
    SetClockOverride(std::nullopt);
    DateTime real = CurrentDateTime();
    EXPECT_GE(real.year, 2024);
    std::int64_t a = MonotonicMs();
    Delay(30);
    std::int64_t b = MonotonicMs();
    EXPECT_GE(b - a, 30);
    // Hundredths is read after b but drops up to 9 ms in rounding, which the added 10 makes up
    // for: at b = 1239 a count of 123 gives 1230 + 10, still not behind.
    EXPECT_GE(Hundredths() * 10ull + 10, static_cast<unsigned long long>(b));
}

TEST(Country, FromLocaleTexts) {
    // Order 0 puts the month first, 1 the day, 2 the year. The rows also cover the short forms,
    // such as %D for %m/%d/%y and %r for a twelve-hour time, thousands texts of several bytes that
    // must become one character, and empty texts, which fall back to a comma for thousands and a
    // point for decimals.
    struct {
        const char* dfmt; const char* tfmt; const char* thousands; const char* decimal;
        int order; char dsep; char tsep; char th; char dec; int clock24;
    } cases[] = {
        {"%m/%d/%y", "%H:%M:%S", "", ".", 0, '/', ':', ',', '.', 1},              // C
        {"%m/%d/%Y", "%r", ",", ".", 0, '/', ':', ',', '.', 0},                   // en_US
        {"%d/%m/%y", "%T", ",", ".", 1, '/', ':', ',', '.', 1},                   // en_GB
        {"%d.%m.%Y", "%T", ".", ",", 1, '.', ':', '.', ',', 1},                   // de_DE
        {"%Y-%m-%d", "%H:%M:%S", "\xc2\xa0", ",", 2, '-', ':', '\xff', ',', 1},   // sv_SE
        {"%d/%m/%Y", "%T", "\xe2\x80\xaf", ",", 1, '/', ':', ' ', ',', 1},        // fr_FR
        {"%D", "%I.%M.%S %p", "", "", 0, '/', '.', ',', '.', 0},
        {"%F", "%R", "'", ".", 2, '-', ':', '\'', '.', 1},
        {"%e. %B %Y", "%k:%M", "", ".", 1, '.', ':', ',', '.', 1},
    };
    for (const auto& c : cases) {
        CountryInfo info = CountryFromLocaleTexts(c.dfmt, c.tfmt, c.thousands, c.decimal);
        SCOPED_TRACE(c.dfmt);
        EXPECT_EQ(info.DateOrder, c.order);
        EXPECT_EQ(info.DateSeparator, c.dsep);
        EXPECT_EQ(info.TimeSeparator, c.tsep);
        EXPECT_EQ(info.ThousandsSeparator, c.th);
        EXPECT_EQ(info.DecimalSeparator, c.dec);
        EXPECT_EQ(info.Clock24, c.clock24);
    }
}

TEST(Country, OverrideSetsFixedSeparatorsAnd24Hours) {
    // Country is a global that other tests may read, so it is put back at the end.
    CountryInfo saved = Country;
    // Starts from day-first order, points as separators and a twelve-hour clock, so that each
    // check below fails unless OverrideCountry really changed that field.
    Country = CountryFromLocaleTexts("%d.%m.%Y", "%I.%M %p", ".", ",");
    OverrideCountry(2);
    EXPECT_EQ(Country.DateOrder, 2);
    EXPECT_EQ(Country.DateSeparator, '/');
    EXPECT_EQ(Country.TimeSeparator, ':');
    EXPECT_EQ(Country.ThousandsSeparator, ',');
    EXPECT_EQ(Country.DecimalSeparator, '.');
    EXPECT_EQ(Country.Clock24, 1);
    // An order outside 0 to 2 falls back to 0, month first.
    OverrideCountry(9);
    EXPECT_EQ(Country.DateOrder, 0);
    Country = saved;
}

TEST_F(FileServiceTest, ProgramDirRule) {
    std::string exeDir = Path("bin");
    std::filesystem::create_directories(exeDir);

    // No portable copy: the XDG directory, created 0700.
    std::string xdg = Path("xdg");
    EXPECT_EQ(ProgramDirFor(exeDir, xdg, Path("home")), xdg + "/quirls/");
    struct stat st;
    ASSERT_EQ(stat((xdg + "/quirls").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Without XDG_DATA_HOME (or with a relative one): ~/.local/share/quirls.
    EXPECT_EQ(ProgramDirFor(exeDir, "", Path("home")), Path("home") + "/.local/share/quirls/");
    // A relative XDG path is treated as if it were not set; following it would make the place of
    // the data depend on the current directory.
    EXPECT_EQ(ProgramDirFor(exeDir, "relative", Path("home")), Path("home") + "/.local/share/quirls/");
    // With neither an XDG directory nor a home there is nowhere to go, and the empty string says
    // so. A caller must check for it before joining a file name to it.
    EXPECT_EQ(ProgramDirFor(exeDir, "", ""), "");

    // A portable copy beside the executable wins.
    Touch("bin/QUIRLS.DAT");
    // The copy wins even though the calls above already made the XDG directory: the rule is worked
    // out afresh on each call.
    EXPECT_EQ(ProgramDirFor(exeDir, xdg, Path("home")), exeDir + "/");
}

// A portable copy is used only when nobody but its user can change it or what stands
// beside it; otherwise the reason is given and the XDG directory is used.
TEST_F(FileServiceTest, PlantedPortableCopyIsUsedOnlyWhenPrivate) {
    const std::string exeDir = Path("bin"), xdg = Path("xdg");
    const struct {
        const char* name;
        unsigned dirMode, fileMode;
        bool link;          // QUIRLS.DAT a symbolic link to a private file
        const char* why;    // "" when the copy is used
    } cases[] = {
        {"private", 0755, 0600, false, ""},
        {"readable by all", 0755, 0644, false, ""},
        {"file writable by the group", 0755, 0660, false, "other users can write it"},
        {"file writable by all", 0755, 0606, false, "other users can write it"},
        {"directory writable by the group", 0775, 0600, false, "other users can write its directory"},
        {"directory like /tmp", 01777, 0600, false, "other users can write its directory"},
        {"a link", 0755, 0600, true, "it is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts without the directory, so the mode or link of the row before cannot
        // decide its result.
        std::filesystem::remove_all(exeDir);
        std::filesystem::create_directories(exeDir);
        const std::string copy = exeDir + "/QUIRLS.DAT";
        if (c.link) {
            Touch("private.dat");
            // The link's target is as private as a copy can be, so the link itself is the only
            // reason left to refuse it.
            ASSERT_EQ(chmod(Path("private.dat").c_str(), 0600), 0);
            ASSERT_EQ(symlink(Path("private.dat").c_str(), copy.c_str()), 0);
        } else {
            Touch("bin/QUIRLS.DAT");
            ASSERT_EQ(chmod(copy.c_str(), c.fileMode), 0);
        }
        // Set with chmod because the modes given at creation are cut down by the umask, and the
        // group and world bits are just what these rows test.
        ASSERT_EQ(chmod(exeDir.c_str(), c.dirMode), 0);
        // Filled beforehand so that the check for "" proves ProgramDirFor empties the text when it
        // accepts the copy, and does not merely leave it alone.
        std::string refusal = "not cleared";
        const std::string dir = ProgramDirFor(exeDir, xdg, Path("home"), &refusal);
        if (*c.why == '\0') {
            EXPECT_EQ(dir, exeDir + "/");
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_EQ(dir, xdg + "/quirls/");
            EXPECT_EQ(refusal, copy + " is not used: " + c.why + ".");
        }
    }
    // (A copy that belongs to another user is refused the same way; making one needs root.)
}

// Whatever the umask, a file the program makes can be read and written by its user alone;
// a file that is there keeps its mode. A file moved into place never replaces one.
TEST_F(FileServiceTest, FilesMadeArePrivateWhateverTheUmask) {
    // With no umask to take bits away, a file gets exactly the mode the service asked for, so a
    // request wider than 0600 would show.
    const mode_t saved = umask(0);
    auto mode = [&](const std::string& name) {
        // Zeroed so that a failed stat yields mode 0, which matches none of the expected values.
        struct stat st {};
        stat(Path(name).c_str(), &st);
        return st.st_mode & 07777;
    };
    FileHandle a, b, c, d;
    bool created = false;
    ASSERT_EQ(CreateNewFile(Path("new.txt"), a), DosOk);
    ASSERT_EQ(CreateFile(Path("made.txt"), b), DosOk);
    ASSERT_EQ(OpenForAppend(Path("todo.txt"), c, created), DosOk);
    EXPECT_TRUE(created);
    Touch("there.txt", "kept");
    // Set by hand because Touch, under the zero umask, makes the file writable by everyone.
    // Creating over it must then empty it without changing 0644.
    ASSERT_EQ(chmod(Path("there.txt").c_str(), 0644), 0);
    ASSERT_EQ(CreateFile(Path("there.txt"), d), DosOk);
    for (FileHandle* h : {&a, &b, &c, &d}) CloseFile(*h);
    umask(saved);
    EXPECT_EQ(mode("new.txt"), 0600u);
    EXPECT_EQ(mode("made.txt"), 0600u);
    EXPECT_EQ(mode("todo.txt"), 0600u);
    EXPECT_EQ(mode("there.txt"), 0644u);

    Touch("temp.new", "new");
    Touch("target", "old");
    // Refused while the target exists, and both files must survive: the target with its old
    // content, the new one still under its temporary name for the caller to deal with.
    EXPECT_EQ(MoveNewFileIntoPlace(Path("temp.new"), Path("target")), DosFileExists);
    std::ifstream target(Path("target"));
    // The extra parentheses around the first iterator keep the line from being read as the
    // declaration of a function.
    std::string held((std::istreambuf_iterator<char>(target)), std::istreambuf_iterator<char>());
    EXPECT_EQ(held, "old");
    EXPECT_TRUE(FileExists(Path("temp.new")));
    EXPECT_EQ(MoveNewFileIntoPlace(Path("temp.new"), Path("moved")), DosOk);
    EXPECT_FALSE(FileExists(Path("temp.new")));
    EXPECT_TRUE(FileExists(Path("moved")));
}

TEST_F(FileServiceTest, CompanionFilesAreLookedUpInOrder) {
    std::string programDir = Path("data") + "/";
    std::string exeDir = Path("prefix/bin") + "/";
    // Not passed in below: CompanionDirs derives it from the executable's directory, going from
    // prefix/bin/ to prefix/share/quirls/.
    std::string share = Path("prefix/share/quirls") + "/";
    std::filesystem::create_directories(programDir);
    std::filesystem::create_directories(exeDir);
    std::filesystem::create_directories(share);
    EXPECT_EQ(CompanionDirs(programDir, exeDir), (std::vector<std::string>{programDir, exeDir, share}));

    EXPECT_EQ(FindCompanionFile(programDir, exeDir, "QUIRLS.HLP"), "");
    // The copies are added from the last place searched to the first, and the older ones stay.
    // Each lookup therefore has to prefer the new copy over those it found before, which proves
    // the order and not just the search.
    Touch("prefix/share/quirls/QUIRLS.HLP");
    EXPECT_EQ(FindCompanionFile(programDir, exeDir, "QUIRLS.HLP"), share + "QUIRLS.HLP");
    Touch("prefix/bin/QUIRLS.HLP");
    EXPECT_EQ(FindCompanionFile(programDir, exeDir, "QUIRLS.HLP"), exeDir + "QUIRLS.HLP");
    Touch("data/QUIRLS.HLP");
    EXPECT_EQ(FindCompanionFile(programDir, exeDir, "QUIRLS.HLP"), programDir + "QUIRLS.HLP");
}

}  // namespace
}  // namespace quirls::testing
