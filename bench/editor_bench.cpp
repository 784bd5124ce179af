// Editor: importing a 5 MB plain text file at the cursor (against vim), and typing into a quirl of 10,000
// lines against typing into an empty one, on the headless screen with the main view drawn.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/benchutil.h"
#include "editor/maineditor.h"
#include "platform/headless.h"
#include "platform/report.h"

using namespace quirls;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

int warningsShown = 0;
void CountWarning(const Text&) { ++warningsShown; }

// Prose-like lines of 40 to 75 characters, LF ends, until `bytes` are written.
fs::path MakeTextFile(const fs::path& dir, std::size_t bytes) {
    fs::path path = dir / "import.txt";
    std::ofstream out(path, std::ios::binary);
    const char* words[] = {"quirls", "keeps", "free", "form", "notes", "in", "one", "data", "file", "and", "finds",
                           "them", "again", "by", "the", "words", "they", "contain"};
    std::size_t written = 0, w = 0;
    while (written < bytes) {
        std::string line;
        std::size_t target = 40 + (written / 7) % 36;
        while (line.size() < target) line += std::string(words[w++ % 18]) + " ";
        line += "\n";
        out << line;
        written += line.size();
    }
    return path;
}

void Fresh() {
    DisposeMainEditor();
    StartHeadless(80, 25);
    CreateMainEditor(nullptr);
    TheMainView->Open();
}

// The import side by side with vim reading the same file into an empty buffer (":r" in Ex
// mode, no screen: the least work vim can do for it; its start-up is measured alone too),
// interleaved, processor time min/median/max. Our import stops at the 65,535-line limit,
// vim reads every line: the lines ours ended with, and the file's, are printed.
void BenchImport(const fs::path& dir) {
    fs::path file = MakeTextFile(dir, 5u * 1024 * 1024);
    bench::Timed ours, vimRead, vimStart;
    const bool haveVim = bench::HaveProgram("vim");
    const std::vector<std::string> vim = {"vim", "-u", "NONE", "-i", "NONE", "-N", "-n", "-es"};
    std::vector<std::string> read = vim, start = vim;
    for (const char* a : {"-c", "r FILE", "-c", "qa!"}) read.push_back(a);
    read[read.size() - 3] = "r " + file.string();
    for (const char* a : {"-c", "qa!"}) start.push_back(a);
    int lines = 0, fileLines = 0;
    {
        std::ifstream in(file, std::ios::binary);
        for (std::string line; std::getline(in, line);) ++fileLines;
    }
    for (int run = 0; run < 7; ++run) {
        Fresh();
        // Room for the whole file: the measure is the import, not the memory guard.
        SetHeapBudget(256u * 1024 * 1024);
        warningsShown = 0;
        ours.Ours([&] {
            TheMainEditor->ImportNamed(file.string());
            TheMainView->Flush();
        });
        lines = TheQuirlText->LineCount();
        if (!haveVim) continue;
        vimRead.Child([&] { bench::RunProgram(read, nullptr, "/dev/null"); });
        vimStart.Child([&] { bench::RunProgram(start, nullptr, "/dev/null"); });
    }
    if (!haveVim) std::printf("vim is not installed: its anchor is not run\n");
    char note[160];
    std::snprintf(note, sizeof note, "goal <= 1.5; %d lines%s of the file's %d, vim all; vim start-up alone %s",
                  lines, warningsShown ? " (the limit)" : "", fileLines, vimStart.cpu.Text().c_str());
    bench::ReportTimed("import 5 MB plain text at the cursor", ours, "vim :r", vimRead, note);

    // The same file under the default 4 MiB budget: the import stops at the memory guard.
    Fresh();
    auto begin = Clock::now();
    TheMainEditor->ImportNamed(file.string());
    double ms = Ms(begin);
    std::printf("import 5 MB, default heap budget              %8.1f ms  (%d lines before the 10,240-byte "
                "reserve stopped it)\n",
                ms, TheQuirlText->LineCount());
}

// Typing a character and taking it back (so every round sees the same text), with the view
// flushed after each key as the main loop does. The cursor stands on an empty line: in the
// middle of the text of `lines` lines, or the only line of an empty quirl.
double NsPerKey(int lines) {
    Fresh();
    for (int i = 0; i < lines; ++i) {
        TheQuirlText->AppendLine(i == lines / 2 ? "" : "a line of an existing quirl, long enough to wrap a word");
    }
    TheMainEditor->line = std::max(1, lines / 2 + 1);
    TheMainEditor->col = 10;
    TheMainEditor->SyncCursor();
    TheMainView->MarkAll();
    TheMainView->Flush();
    const int rounds = 20000;
    auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        TheMainEditor->HandleKey("x");
        TheMainView->Flush();
        TheMainEditor->HandleKey("\b");
        TheMainView->Flush();
    }
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / (2.0 * rounds);
}

}  // namespace

int main() {
    SetWarningHandler(&CountWarning);
    fs::path dir = fs::temp_directory_path() / "quirls_editor_bench";
    fs::create_directories(dir);
    BenchImport(dir);
    double big = NsPerKey(10000);
    double empty = NsPerKey(0);
    std::printf("type a key into a quirl of 10,000 lines       %8.0f ns/key  (empty quirl %.0f ns/key, ratio %.2f; goal "
                "no more than the empty one)\n",
                big, empty, big / empty);
    DisposeMainEditor();
    fs::remove_all(dir);
    return 0;
}
