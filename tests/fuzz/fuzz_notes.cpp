// Opens an arbitrary byte string as a data file and works its quirls the way a user would:
// the list read ahead as the idle program reads it (which must never stop with a fatal
// error, and whose map must find what a walk of the file finds), every search over the
// list, stepping through the group (loading bodies, settings and titles), saving a changed
// member and a new quirl, deleting one, then a close. Fatal errors become exceptions; the
// only failures are crashes, hangs and leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/datafilefuzz.h"
#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/listahead.h"
#include "notes/quirl.h"
#include "notes/quirllist.h"
#include "platform/report.h"

namespace {

class GivenWords : public quirls::WordFinder {
public:
    explicit GivenWords(const char* text) : WordFinder(text) {}
    bool Prepare() override {
        phrases = quirls::ParseSearchText(searchText);
        return true;
    }
};

class GivenDates : public quirls::DateFinder {
public:
    bool Prepare() override { return true; }
};

std::vector<std::int32_t> Members() {
    std::vector<std::int32_t> members;
    quirls::Group& group = quirls::TheGroup();
    for (std::uint16_t i = 1; i <= group.MemberCount(); ++i) members.push_back(group.Member(i).Position);
    return members;
}

// Reads the list ahead; when that read it whole, the word find over what it kept must find
// what the find walking the file finds.
void ReadAheadAndCompare() {
    using namespace quirls;
    try {
        while (ReadListAhead(64)) {
        }
    } catch (const fuzzing::Stop&) {
        std::abort();   // reading ahead never reports
    }
    if (!TheQuirlList().ShowsTheList()) return;
    GivenWords kept("the and a or 1");
    RunFind(kept);
    const std::vector<std::int32_t> found = Members();
    TheQuirlList().Clear();
    GivenWords walked("the and a or 1");
    RunFind(walked);
    if (Members() != found) std::abort();
}

void WorkTheFile() {
    using namespace quirls;
    Settings.ExpertMode = 1;
    Settings.NoReminderPrompt = 1;
    ReadAheadAndCompare();
    GivenWords words("the and a or 1");
    RunFind(words);
    GivenDates dates;
    RunFind(dates);
    DueReminderFinder due(true);
    RunFind(due);
    AllFinder all;
    RunFind(all);
    Group& group = TheGroup();
    for (std::uint16_t i = 1; i <= group.MemberCount() && i <= 8; ++i) group.EnsureTitle(i);
    for (int i = 0; i < 4 && group.MemberCount() > 0; ++i) group.StepGroup(+1);
    if (group.CurrentIndex() != 0) {
        static_cast<MemoryEditor&>(TheEditorLink()).SetText({Text("changed text")});
        group.SaveCurrent(true);   // as the import saves: no flush, which would make each run slow
        group.StepGroup(-1);
    }
    if (group.CurrentIndex() != 0) group.DeleteCurrent(false);
    group.GoToMember(0);
    static_cast<MemoryEditor&>(TheEditorLink()).SetText({Text("a new quirl")});
    CurrentQuirlSettings.Init();
    group.SaveCurrent(true);
    CloseDataFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace quirls;
    fuzzing::StartDataFileFuzzing("fuzz_notes");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace quirls;
    static MemoryEditor editor;
    editor = MemoryEditor();
    SetEditorLink(&editor);
    TheGroup() = Group();
    fuzzing::WorkOnDataFile(bytes, size, WorkTheFile);
    TheGroup() = Group();
    return 0;
}
