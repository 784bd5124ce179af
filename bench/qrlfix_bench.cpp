// qrlfix over a data file of 100,000 quirls (or the count given as the argument), against
// reading the file with `cat FILE > /dev/null` and against the program's own Load all
// followed by an export with settings of the same file. The measures run interleaved, one
// round after the other (the file is in the page cache after the first), min/median/max of
// processor time (user and system; of the child programs for the commands) and of wall time:
// on a loaded machine the processor time shows what the code itself costs.
// A group holds at most 65,535 quirls, so Load all + export covers that many; its figures
// are also given scaled to the whole file.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/benchutil.h"
#include "bench/quirlgen.h"
#include "datafile/blockfile.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "platform/headless.h"

namespace {

constexpr int Rounds = 7;

std::string QrlFixPath() {
    const char* build = std::getenv("QUIRLS_BUILD_DIR");
    return std::string(build ? build : QUIRLS_BUILD_DIR_DEFAULT) + "/recovery/qrlfix";
}

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// "min/median/max s" of processor and wall time.
std::string Seconds(const quirls::bench::Figures& f, double scale = 1) {
    char b[96];
    std::snprintf(b, sizeof b, "%.3f/%.3f/%.3f s", f.Min() * scale, f.Median() * scale, f.Max() * scale);
    return b;
}

void Line(const char* what, const quirls::bench::Timed& t, const quirls::bench::Timed* peer = nullptr,
          const char* peerName = nullptr, double scale = 1) {
    std::printf("%-46s processor %s  wall %s", what, Seconds(t.cpu, scale).c_str(), Seconds(t.wall, scale).c_str());
    if (peer != nullptr)
        std::printf("  (median ratio to %s: %.2f processor, %.2f wall)", peerName,
                    t.cpu.Median() * scale / peer->cpu.Median(), t.wall.Median() * scale / peer->wall.Median());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quirls;
    namespace fs = std::filesystem;
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    bench::TempDir dir("quirls-bench-qrlfix");
    const std::string data = dir / "QUIRLS.DAT";
    const std::string out = dir / "QRLFIX.TXT";
    const fs::path exportFile = dir / "EXPORT.TXT";
    StartHeadless();
    bench::GenerateDataFile(data, "", count);

    MemoryEditor editor;
    SetEditorLink(&editor);
    bench::Timed cat, fix, fixNull, program;
    std::size_t exported = 0;
    for (int round = 0; round < Rounds; ++round) {
        cat.Child([&] { Shell("cat '" + data + "' > /dev/null"); });
        fix.Child([&] { Shell("'" + QrlFixPath() + "' '" + data + "' > '" + out + "'"); });
        fixNull.Child([&] { Shell("'" + QrlFixPath() + "' '" + data + "' > /dev/null"); });
        // The data file is held while it is open, so the tool runs only while it is closed.
        OpenDataFile(data);
        fs::remove(exportFile);
        program.Ours([&] {
            LoadAllCommand();
            exported = TheGroup().MemberCount();
            WriteGroupFile(TextFromPath(exportFile.string()), Text("~!~"), true);
        });
        TheGroup().GoToMember(0);
        TheGroup().ClearGroup();
        CloseDataFile();
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);

    std::printf("data file: %d quirls, %.1f MB; qrlfix output %.1f MB; export %.1f MB; %d rounds, min/median/max\n",
                count, static_cast<double>(fs::file_size(data)) / 1e6, static_cast<double>(fs::file_size(out)) / 1e6,
                static_cast<double>(fs::file_size(exportFile)) / 1e6, Rounds);
    Line("cat FILE > /dev/null", cat);
    Line("qrlfix FILE > QRLFIX.TXT", fix, &cat, "cat");
    Line("qrlfix FILE > /dev/null", fixNull, &cat, "cat");
    char what[96];
    std::snprintf(what, sizeof what, "Load all + export (%zu quirls)", exported);
    Line(what, program, &cat, "cat");
    const double scale = static_cast<double>(count) / static_cast<double>(exported);
    Line("Load all + export scaled to the whole file", program, &cat, "cat", scale);
    std::printf("qrlfix FILE > QRLFIX.TXT against Load all + export of the whole file: median ratio %.2f processor, "
                "%.2f wall\n",
                fix.cpu.Median() / (program.cpu.Median() * scale), fix.wall.Median() / (program.wall.Median() * scale));
    std::printf("largest child resident size (qrlfix): %.1f MB\n", static_cast<double>(children.ru_maxrss) / 1024);
    return 0;
}
