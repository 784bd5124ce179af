// Start-up to the drawn main screen, on the headless screen: the data file created in an
// empty directory (first start) or opened (later starts), the menu tree built, the working
// objects made and the main screen drawn and flushed. The goal is under 30 ms.
// The goal is for a start on an existing data file; a first start also waits out the open's
// half-second retry of the missing file before creating it.
// A second measure runs the real program: a "/R" start with nothing due (on an existing data
// file) goes through the whole start-up on a pseudo-terminal (util-linux script), draws the
// main screen, runs the reminder search and shuts down; its time bounds the start-up from
// above.
#include <algorithm>
#include <cstdlib>
#include <string>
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

void Report(const char* what, std::vector<double> times, const char* note = "goal < 30 ms") {
    std::sort(times.begin(), times.end());
    std::printf("%-44s median %7.3f ms  max %7.3f ms  (%s)\n", what, times[times.size() / 2], times.back(), note);
}

}  // namespace

// The whole program, from exec to exit, for a "/R" run with nothing due; -1 when
// the program or script is not there.
double ReminderRunOnce(const fs::path& home, const std::string& quirls) {
    // A runtime directory of its own: the runs never meet the user's resident alarm.
    // script passes its input on to the program, and at the end of that input it types the
    // end-of-file character, which would reach the splash as a key: its input is a pipe that
    // stays open (a sleep holds it) for as long as the run can take.
    std::string command = "{ sleep 5 & } | env HOME=" + home.string() + " XDG_DATA_HOME=" + home.string() +
                          " XDG_RUNTIME_DIR=" + home.string() + " LC_ALL=C.UTF-8 TERM=xterm COLUMNS=80 LINES=25 script -qec 'stty cols 80 rows 25; " +
                          quirls + " /R' /dev/null >/dev/null 2>&1";
    auto start = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? ms : -1;
}

int main(int argc, char** argv) {
    fs::path dir = fs::temp_directory_path() / "quirls-startup-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<double> first, later;
    for (int i = 0; i < 10; ++i) first.push_back(StartOnce(dir, true));
    for (int i = 0; i < 50; ++i) later.push_back(StartOnce(dir, false));
    Report("start-up to main screen, new data file", first, "of it 500 ms: the open's retry");
    Report("start-up to main screen, existing data file", later);

    // The program beside this benchmark's build tree: bench/../shell/quirls.
    fs::path quirls = fs::path(argc > 1 ? argv[1] : fs::path(argv[0]).parent_path() / ".." / "shell" / "quirls");
    if (fs::exists(quirls)) {
        std::vector<double> runs;
        fs::remove_all(dir / "home");
        fs::create_directories(dir / "home");
        // The first run makes the data file; the runs measured open it.
        ReminderRunOnce(dir / "home", fs::absolute(quirls).string());
        for (int i = 0; i < 10; ++i) {
            double ms = ReminderRunOnce(dir / "home", fs::absolute(quirls).string());
            if (ms < 0) break;
            runs.push_back(ms);
        }
        if (!runs.empty()) Report("quirls /R, exec to exit (script pty)", runs);
        else std::printf("quirls /R, exec to exit: could not be run\n");
    }
    fs::remove_all(dir);
    return 0;
}
