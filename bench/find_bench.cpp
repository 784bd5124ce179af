// Find benchmarks over a data file of 100,000 quirls: a word find against GNU grep over the
// same texts as one plain file, and Load all. Arguments: the quirl count (default 100,000);
// "profile" after it runs only the word find, 300 times, for a profiler.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/resource.h>

#include "bench/quirlgen.h"
#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/find.h"
#include "notes/group.h"

using namespace quirls;

namespace {

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The word finder with its search text given, not asked.
class GivenWords : public WordFinder {
public:
    explicit GivenWords(const char* text) : WordFinder(text) {}
    bool Prepare() override {
        phrases = ParseSearchText(searchText);
        return true;
    }
};

template <class F>
double Best(int runs, F run) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string dir = (std::filesystem::temp_directory_path() / "quirls-find-bench").string();
    std::filesystem::create_directories(dir);
    const std::string dataFile = dir + "/QUIRLS.DAT", textFile = dir + "/texts.txt";

    auto start = std::chrono::steady_clock::now();
    bench::GenerateDataFile(dataFile, textFile, count);
    std::printf("generate %d quirls: %.3f s (%.1f MB data file, %.1f MB of text)\n", count, Seconds(start),
                std::filesystem::file_size(dataFile) / 1e6, std::filesystem::file_size(textFile) / 1e6);

    MemoryEditor editor;
    SetEditorLink(&editor);
    Settings.ExpertMode = 1;
    if (OpenDataFile(dataFile) != 0) {
        std::printf("cannot open %s\n", dataFile.c_str());
        return 1;
    }
    Settings.ExpertMode = 1;   // no message boxes
    std::size_t found = 0;
    struct NoMatch : Finder {
        bool Prepare() override { return true; }
        bool Matches(const QuirlRecord&, std::int32_t) override { return false; }
    };
    const double walk = Best(15, [&] {
        NoMatch finder;
        finder.quiet = true;
        RunFind(finder);
    });
    if (argc > 2 && std::string(argv[2]) == "profile") {
        for (int i = 0; i < 300; ++i) {
            GivenWords finder(bench::RarePhrase);
            TheGroup() = Group();
            RunFind(finder);
        }
        return 0;
    }
    std::printf("walk of the quirl list alone over %d quirls: %.4f s\n", count, walk);
    const double find = Best(15, [&] {
        TheGroup() = Group();
        GivenWords finder(bench::RarePhrase);
        found = RunFind(finder);
    });
    const std::string grepCommand = "grep -c -i -F '" + std::string(bench::RarePhrase) + "' " + textFile + " > /dev/null";
    int grepStatus = 0;
    const double grep = Best(15, [&] { grepStatus = std::system(grepCommand.c_str()); });
    {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        for (int i = 0; i < 20; ++i) {
            TheGroup() = Group();
            GivenWords finder(bench::RarePhrase);
            RunFind(finder);
        }
        getrusage(RUSAGE_SELF, &after);
        rusage cb{}, ca{};
        getrusage(RUSAGE_CHILDREN, &cb);
        for (int i = 0; i < 20; ++i) grepStatus = std::system(grepCommand.c_str());
        getrusage(RUSAGE_CHILDREN, &ca);
        auto cpu = [](const rusage& a, const rusage& b) {
            return (b.ru_utime.tv_sec - a.ru_utime.tv_sec) + (b.ru_stime.tv_sec - a.ru_stime.tv_sec) +
                   ((b.ru_utime.tv_usec - a.ru_utime.tv_usec) + (b.ru_stime.tv_usec - a.ru_stime.tv_usec)) / 1e6;
        };
        std::printf("CPU per run: word find %.4f s, GNU grep (with its start) %.4f s; ratio %.2f\n", cpu(before, after) / 20,
                    cpu(cb, ca) / 20, cpu(before, after) / cpu(cb, ca));
    }
    if (grepStatus != 0) std::printf("grep failed (status %d)\n", grepStatus);
    std::printf("word find \"%s\" over %d quirls: %.4f s (%zu found); GNU grep -i over the texts: %.4f s; ratio %.2f\n",
                bench::RarePhrase, count, find, found, grep, find / grep);

    // The first find after a save: the file has grown, so the scan widens its view.
    double afterSave = 1e9;
    for (int i = 0; i < 5; ++i) {
        TheGroup() = Group();
        editor.SetText(bench::QuirlLines(7, i));
        CurrentQuirlSettings.Init();
        SaveNewQuirl();
        auto begin = std::chrono::steady_clock::now();
        GivenWords finder(bench::RarePhrase);
        RunFind(finder);
        afterSave = std::min(afterSave, Seconds(begin));
    }
    std::printf("word find right after a save (the file grown): %.4f s; ratio to GNU grep %.2f\n", afterSave,
                afterSave / grep);

    std::size_t loaded = 0;
    const double all = Best(3, [&] {
        TheGroup() = Group();
        AllFinder finder;
        loaded = RunFind(finder);
    });
    std::printf("Load all over %d quirls: %.4f s (%zu quirls found, group of %u)\n", count, all, loaded,
                TheGroup().MemberCount());
    TheGroup() = Group();
    AbandonDataFile();
    SetEditorLink(nullptr);
    std::filesystem::remove_all(dir);
    return 0;
}
