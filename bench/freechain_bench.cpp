// The free chain after "Delete all": a data file of N quirls (default 65,535) is emptied
// quirl by quirl, committed every 1,024 deletes as the command does at most, then a 2 KB
// quirl is saved and updated ten times, each committed as the commands do. The peer is the
// same save and updates in a data file that has never had a quirl deleted. Also printed:
// the length of the free chain and the warnings the saves gave (there must be none).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/quirlgen.h"
#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/quirl.h"
#include "platform/report.h"

using namespace quirls;

namespace {

int warnings = 0;

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::vector<Text> TwoKilobytes(int round) {
    std::vector<Text> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(Text("the text of a quirl of two kilobytes, line ") + NumberToText(i + round));
    return lines;
}

// A save of the 2 KB quirl and ten updates of it; seconds.
double SaveAndUpdate(MemoryEditor& editor) {
    auto start = std::chrono::steady_clock::now();
    editor.SetText(TwoKilobytes(0));
    CurrentQuirlSettings.Init();
    std::int32_t position = SaveNewQuirl();
    FlushDataFile();
    for (int round = 1; round <= 10; ++round) {
        std::int32_t serial = 0;
        LoadQuirl(position, serial);
        editor.SetText(TwoKilobytes(round));
        UpdateQuirl(position);
        FlushDataFile();
    }
    return Seconds(start);
}

int ChainLength() {
    int n = 0;
    for (std::int32_t p = Data.Header.FreeHead; p != 0 && n < 10000000; ++n) {
        std::uint8_t link[4];
        ReadBlock(p, link, sizeof link);
        p = GetI32(link);
    }
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 65535;
    const std::string dir = (std::filesystem::temp_directory_path() / "quirls-freechain-bench").string();
    std::filesystem::create_directories(dir);
    const std::string full = dir + "/QUIRLS.DAT", fresh = dir + "/FRESH.DAT";
    SetWarningHandler([](const Text&) { ++warnings; });

    bench::GenerateDataFile(full, "", count);
    OpenDataFile(full);
    auto start = std::chrono::steady_clock::now();
    for (int deleted = 1; Data.Header.FirstQuirl != 0; ++deleted) {
        DeleteQuirl(Data.Header.FirstQuirl);
        if (deleted % 1024 == 0) FlushDataFile();
    }
    FlushDataFile();
    std::printf("delete all of %d quirls: %.3f s, free chain %d blocks\n", count, Seconds(start), ChainLength());

    MemoryEditor editor;
    SetEditorLink(&editor);
    warnings = 0;
    double afterDelete = SaveAndUpdate(editor);
    int afterDeleteWarnings = warnings;
    CloseDataFile();

    DeleteFile(fresh);
    CreateDataFile(fresh);
    OpenDataFile(fresh);
    warnings = 0;
    double peer = SaveAndUpdate(editor);
    CloseDataFile();
    SetEditorLink(nullptr);

    std::printf("2 KB save + 10 updates after delete all: %8.3f ms   (fresh file %8.3f ms, ratio %.2f), warnings %d\n",
                afterDelete * 1e3, peer * 1e3, peer > 0 ? afterDelete / peer : 0.0, afterDeleteWarnings);
    std::filesystem::remove_all(dir);
    return 0;
}
