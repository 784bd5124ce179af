// Any bytes as a group text file: the import must save only what it read, never a line
// longer than the editor holds or a project beyond the table, and every quirl it stored
// must load back. The first byte picks the options (separator, the two switches, a tight
// memory budget).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "notes/grouptext.h"
#include "notes/quirl.h"
#include "platform/headless.h"
#include "platform/memory.h"

namespace {

std::string DataPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz_groupfile-" + std::to_string(std::random_device{}()) + ".dat")).string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quirls;
    static MemoryEditor editor;
    static bool started = false;
    if (!started) {
        StartHeadless();
        SetEditorLink(&editor);
        started = true;
    }
    std::filesystem::remove(DataPath());
    CreateDataFile(DataPath());
    if (OpenDataFile(DataPath()) != 0) __builtin_trap();

    std::uint8_t options = size > 0 ? data[0] : 0;
    static const char* const separators[] = {"~", "~!~", "<<", ">"};
    Text separator = separators[options & 3];
    bool includeSeparator = (options & 4) != 0;
    bool readSettings = (options & 8) == 0;
    SetHeapBudget((options & 0x30) == 0x30 ? ImportMemoryReserve + 64 : DefaultHeapBudget);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0) bytes.erase(0, 1);

    ImportGroupText(bytes, separator, includeSeparator, readSettings);

    Group& group = TheGroup();
    if (editor.LineCount() != 0) __builtin_trap();
    if (Settings.QuirlCount != group.MemberCount()) __builtin_trap();
    SetHeapBudget(DefaultHeapBudget);
    for (std::uint16_t i = 1; i <= group.MemberCount(); ++i) {
        group.GoToMember(i);
        if (editor.IsBlank()) __builtin_trap();
        for (std::size_t l = 0; l < editor.LineCount(); ++l)
            if (editor.Line(l).size() > GroupLineLength) __builtin_trap();
        if (CurrentQuirlSettings.Project > ProjectCount) __builtin_trap();
    }
    group.GoToMember(0);
    group.ClearGroup();
    CloseDataFile();
    return 0;
}
