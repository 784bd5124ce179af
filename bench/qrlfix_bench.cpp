// qrlfix over a data file of 100,000 quirls, against reading the file with `cat` and against
// the program's own Load all followed by an export with settings of the same file.
// Each measure is the best of five runs (the file is in the page cache after the first), in
// wall-clock time and in processor time (user and system, of the child programs for the
// commands): on a loaded machine the processor time shows what the code itself costs.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "datafile/blockfile.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"
#include "notes/groupfile.h"
#include "platform/headless.h"
#include "quirlgen.h"

namespace {

constexpr int QuirlCount = 100000;
constexpr int Runs = 5;

std::string QrlFixPath() {
    const char* build = std::getenv("QUIRLS_BUILD_DIR");
    return std::string(build ? build : QUIRLS_BUILD_DIR_DEFAULT) + "/recovery/qrlfix";
}

struct Times {
    double wall = 1e30;
    double cpu = 1e30;
};

double CpuSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

Times BestOf(const std::function<void()>& run) {
    Times best;
    for (int i = 0; i < Runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        run();
        best.cpu = std::min(best.cpu, CpuSeconds() - cpu);
        best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void Shell(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

}  // namespace

int main() {
    using namespace quirls;
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("quirls-bench-qrlfix-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string data = (dir / "QUIRLS.DAT").string();
    StartHeadless();
    bench::GenerateDataFile(data, "", QuirlCount);
    const double megabytes = static_cast<double>(fs::file_size(data)) / 1e6;

    const Times cat = BestOf([&] { Shell("cat '" + data + "' > /dev/null"); });
    const std::string out = (dir / "QRLFIX.TXT").string();
    const Times fix = BestOf([&] { Shell("'" + QrlFixPath() + "' '" + data + "' > '" + out + "'"); });
    const Times fixNull = BestOf([&] { Shell("'" + QrlFixPath() + "' '" + data + "' > /dev/null"); });
    const double outMegabytes = static_cast<double>(fs::file_size(out)) / 1e6;

    MemoryEditor editor;
    SetEditorLink(&editor);
    OpenDataFile(data);
    std::size_t exported = 0;
    const fs::path exportFile = dir / "EXPORT.TXT";
    const Times program = BestOf([&] {
        fs::remove(exportFile);
        LoadAllCommand();
        exported = TheGroup().MemberCount();
        WriteGroupFile(TextFromPath(exportFile.string()), Text("~!~"), true);
        TheGroup().GoToMember(0);
        TheGroup().ClearGroup();
    });
    CloseDataFile();

    std::printf("data file: %d quirls, %.1f MB; qrlfix output %.1f MB\n", QuirlCount, megabytes, outMegabytes);
    auto line = [](const char* what, const Times& t, const Times& peer, const char* peerName) {
        std::printf("%s: %.3f s wall, %.3f s processor", what, t.wall, t.cpu);
        if (peerName) std::printf(" (%s: %.3f s wall, %.3f s processor; ratio %.1f wall, %.1f processor)", peerName,
                                  peer.wall, peer.cpu, t.wall / peer.wall, t.cpu / peer.cpu);
        std::printf("\n");
    };
    line("cat FILE > /dev/null", cat, cat, nullptr);
    line("qrlfix FILE > QRLFIX.TXT", fix, cat, "cat");
    line("qrlfix FILE > /dev/null", fixNull, cat, "cat");
    const double share = static_cast<double>(exported) / QuirlCount;
    std::printf("Load all + export with settings (the %zu quirls a group holds): %.3f s wall, %.3f s processor; "
                "per 100,000 quirls %.3f s wall, %.3f s processor (qrlfix ratio %.2f wall, %.2f processor)\n",
                exported, program.wall, program.cpu, program.wall / share, program.cpu / share,
                fix.wall / (program.wall / share), fix.cpu / (program.cpu / share));
    fs::remove_all(dir);
    return 0;
}
