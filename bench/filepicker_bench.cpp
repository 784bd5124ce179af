// File picker benchmark: a directory of 500 names (480 files, 20 directories).
//
// Printed: the time to read the directory into the picker's list; the time to open the
// picker (read, sort, draw 32 cells, flush) and close it again (goal: under 50 ms); the time
// and terminal bytes of one move down a row that scrolls the view, the picker's paging step
// (goal: well under a frame, 16 ms, so paging shows no lag).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/terminalio.h"
#include "tui/dialog.h"
#include "tui/filepicker.h"

using namespace quirls;

namespace {

std::size_t bytesSent = 0;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("quirls-bench-picker-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    for (int i = 0; i < 480; ++i) std::ofstream(dir / ("note" + std::to_string(1000 + i) + ".txt")) << "x";
    for (int i = 0; i < 20; ++i) fs::create_directories(dir / ("folder" + std::to_string(i)));
    const std::string mask = dir.string() + "/*";

    StartHeadless();
    SetOutputSink([](std::string_view b) { bytesSent += b.size(); });

    const int rounds = 20;
    auto t0 = std::chrono::steady_clock::now();
    std::size_t count = 0;
    for (int i = 0; i < rounds; ++i) count = ReadPickerEntries(mask).size();
    double readMs = Ms(std::chrono::steady_clock::now() - t0) / rounds;

    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        QueueKey(KeyEsc);
        std::string chosen;
        PickFile(mask, chosen);
    }
    double openMs = Ms(std::chrono::steady_clock::now() - t0) / rounds;

    const int moves = 120;   // each Down past the eighth row scrolls the view by one row
    for (int i = 0; i < moves; ++i) QueueKey(KeyDown);
    QueueKey(KeyEsc);
    std::size_t before = bytesSent;
    t0 = std::chrono::steady_clock::now();
    std::string chosen;
    PickFile(mask, chosen);
    double pageMs = (Ms(std::chrono::steady_clock::now() - t0) - openMs) / moves;
    double pageBytes = static_cast<double>(bytesSent - before) / moves;

    std::printf("filepicker read %zu names: %.3f ms\n", count, readMs);
    std::printf("filepicker open and close on 500 names: %.3f ms (goal < 50 ms)\n", openMs);
    std::printf("filepicker one scrolling move: %.4f ms, %.0f terminal bytes (goal < 16 ms)\n", pageMs > 0 ? pageMs : 0.0,
                pageBytes);
    fs::remove_all(dir);
    return 0;
}
