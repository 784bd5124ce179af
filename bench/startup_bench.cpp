// Start-up to the drawn main screen, on the headless screen: the data file created in an
// empty directory (first start) or opened (later starts), the menu tree built, the working
// objects made and the main screen drawn and flushed. The goal is under 30 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "datafile/blockfile.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "shell/startup.h"

using namespace quirls;
namespace fs = std::filesystem;

namespace {

double StartOnce(const fs::path& dir, bool fresh) {
    if (fresh) fs::remove(dir / "QUIRLS.DAT");
    auto start = std::chrono::steady_clock::now();
    StartHeadless();
    DataFileName = (dir / "QUIRLS.DAT").string();
    ReplaceSampleStub(DataFileName, "");
    if (!OpenOrCreateDataFile(DataFileName)) return -1;
    BringUpMainScreen();
    Flush();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    TakeDownMainScreen();
    CloseDataFile();
    return ms;
}

void Report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.3f ms  max %7.3f ms  (goal < 30 ms)\n", what, times[times.size() / 2], times.back());
}

}  // namespace

int main() {
    fs::path dir = fs::temp_directory_path() / "quirls-startup-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<double> first, later;
    for (int i = 0; i < 50; ++i) first.push_back(StartOnce(dir, true));
    for (int i = 0; i < 50; ++i) later.push_back(StartOnce(dir, false));
    Report("start-up to main screen, new data file", first);
    Report("start-up to main screen, existing data file", later);
    fs::remove_all(dir);
    return 0;
}
