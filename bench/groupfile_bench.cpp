// Group import and export of 100,000 quirls against a fresh data file in a temporary
// directory. Prints one line per measure with the goal it is held against.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "notes/grouptext.h"
#include "notes/quirl.h"
#include "platform/headless.h"

namespace {

constexpr int QuirlCount = 100000;
constexpr double GoalPerSecond = 20000;

// Wall-clock and processor time of one measure: on a loaded machine the processor time
// shows what the code itself costs.
struct Stopwatch {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
};

void Report(const char* what, int quirls, const Stopwatch& since) {
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - since.wall).count();
    double cpuSeconds = static_cast<double>(std::clock() - since.cpu) / CLOCKS_PER_SEC;
    double rate = quirls / seconds;
    std::printf("%s %d quirls: %.0f quirls/s in %.2f s (goal %.0f quirls/s, ratio %.2f); processor %.2f s, %.0f quirls/s\n",
                what, quirls, rate, seconds, GoalPerSecond, rate / GoalPerSecond, cpuSeconds, quirls / cpuSeconds);
}

}  // namespace

int main() {
    using namespace quirls;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("quirls-bench-groupfile-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    StartHeadless();
    MemoryEditor editor;
    SetEditorLink(&editor);
    CreateDataFile((dir / "QUIRLS.DAT").string());
    OpenDataFile((dir / "QUIRLS.DAT").string());

    // A file of quirls with settings and three lines of varied words each.
    std::string file;
    std::mt19937 random(1);
    const char* words[] = {"meeting", "garden", "invoice", "call", "Quirls", "note", "idea", "book",
                           "travel", "phone", "caf\xC3\xA9", "r\xC3\xA9sum\xC3\xA9"};
    for (int i = 0; i < QuirlCount; ++i) {
        file += "<<CREATED:06/15/92 09:05>>\n<<MODIFIED:01/02/01 23:59>>\n";
        if (i % 10 == 0) file += "<<ENCRYPT>>\n";
        for (int line = 0; line < 3; ++line) {
            std::string text = "Quirl " + std::to_string(i);
            for (int w = 0; w < 6; ++w) text += std::string(" ") + words[random() % 12];
            file += text + "\n";
        }
        file += "~\n";
    }

    fs::path in = dir / "import.txt";
    std::ofstream(in, std::ios::binary) << file;

    Stopwatch importing;
    ImportGroupFile(TextFromPath(in.string()), "~", false, true);
    Report("import", Settings.QuirlCount, importing);

    fs::path out = dir / "export.txt";
    Stopwatch exporting;
    WriteGroupFile(TextFromPath(out.string()), "~", true);
    Report("export", TheGroup().MemberCount(), exporting);
    std::printf("export file %.1f MB, import file %.1f MB\n", fs::file_size(out) / 1e6, file.size() / 1e6);

    TheGroup().GoToMember(0);
    TheGroup().ClearGroup();
    CloseDataFile();
    fs::remove_all(dir);
    return 0;
}
