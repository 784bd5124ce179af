// Block file figures: one line per measure, with the raw file read it stands on as the peer.
//  - a record read (header through the one-entry cache, then data) against a raw read of the
//    same bytes;
//  - a 64 KiB body read through BlockReader in 16-byte pieces against raw 16-byte reads;
//  - a free-chain search over 4,999 blocks that never fits within the limit (the worst case);
//  - commits in the order that keeps the file sound after any stop: a new block named by the
//    header (as a save), and a block replaced with the old one freed (as an update), against
//    one write and one sync of the same file, with the syncs each commit makes;
//  - an open and close of the data file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/files.h"

using namespace quirls;
using Clock = std::chrono::steady_clock;

namespace {

template <typename F>
double MicrosPerCall(int calls, F&& f) {
    auto start = Clock::now();
    for (int i = 0; i < calls; ++i) f(i);
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / calls;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Line(const char* what, double us, double peer) {
    std::printf("%-52s %9.2f us   (raw read %8.2f us, ratio %.2f)\n", what, us, peer, peer > 0 ? us / peer : 0.0);
}

}  // namespace

int main() {
    std::random_device random;
    std::string dir = (std::filesystem::temp_directory_path() / ("quirls-bench-" + std::to_string(random()))).string();
    std::filesystem::create_directories(dir);
    std::string file = dir + "/QUIRLS.DAT";
    CreateDataFile(file);
    if (OpenDataFile(file) != 0) return 1;

    // Records and a body.
    std::vector<std::int32_t> records;
    std::uint8_t record[26] = {};
    for (int i = 0; i < 1000; ++i) {
        std::int32_t pos = 0;
        AllocWriteBlock(record, pos, 26, BlockTypeQuirl);
        records.push_back(pos);
    }
    std::vector<std::uint8_t> body(65535, 'x');
    std::int32_t bodyPos = 0;
    AllocWriteBlock(body.data(), bodyPos, static_cast<std::int32_t>(body.size()), BlockTypeBody);

    std::uint8_t buffer[26];
    double cached = MicrosPerCall(20000, [&](int i) { ReadBlock(records[static_cast<std::size_t>(i % 1000)], buffer, sizeof buffer); });
    double raw = MicrosPerCall(20000, [&](int i) {
        SeekFile(Data.File, records[static_cast<std::size_t>(i % 1000)] + BlockHeaderSize);
        ReadFile(Data.File, buffer, sizeof buffer);
    });
    Line("record read (header + data), 1000 records", cached, raw);

    std::vector<std::uint8_t> back(body.size());
    double reader = MicrosPerCall(50, [&](int) {
        BlockReader r;
        r.Init(bodyPos);
        std::size_t at = 0;
        while (!r.AtEnd() && at + 16 <= back.size()) {
            r.Get(back.data() + at, 16);
            at += 16;
        }
    });
    // The peer reads the same 16-byte pieces straight from the file, unbuffered.
    double rawBody = MicrosPerCall(50, [&](int) {
        SeekFile(Data.File, bodyPos + BlockHeaderSize);
        for (std::size_t at = 0; at + 16 <= back.size(); at += 16) ReadFile(Data.File, back.data() + at, 16);
    });
    Line("64 KiB body through BlockReader in 16-byte gets", reader, rawBody);

    // 4,999 free blocks of 100 bytes, each followed by one kept (so that none is joined with
    // its neighbour); a request of 200 fits none, so every step is taken.
    std::vector<std::int32_t> blocks;
    for (int i = 0; i < 4999; ++i) {
        std::int32_t at = DataFileSize();
        WriteBlockAt(body.data(), at, 100, BlockTypeBody);
        blocks.push_back(at);
        WriteBlockAt(body.data(), DataFileSize(), 4, BlockTypeBody);
    }
    for (std::int32_t p : blocks) FreeBlock(p);
    FlushDataFile();
    double search = MicrosPerCall(20, [&](int) { FindFreeBlock(200); });
    std::printf("%-52s %9.2f us   (%d steps)\n", "free-chain search, 4,999 blocks, no fit", search, 4999);

    // Commits, each timed alone (the median of 41), the syncs counted.
    std::vector<double> saves, updates, raws;
    std::int32_t kept = 0;
    int saveSyncs = 0, updateSyncs = 0;
    for (int i = 0; i < 41; ++i) {
        auto start = Clock::now();
        int before = Data.Syncs;
        std::int32_t pos = 0;
        AllocWriteBlock(record, pos, 26, BlockTypeQuirl);
        Data.Header.LauncherPos = pos;
        FlushDataFile();
        saves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        saveSyncs = Data.Syncs - before;

        start = Clock::now();
        before = Data.Syncs;
        std::int32_t next = 0;
        AllocWriteBlock(body.data(), next, 2000, BlockTypeBody);
        FreeBlock(kept);
        kept = next;
        Data.Header.AppointmentsPos = next;
        FlushDataFile();
        updates.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        updateSyncs = Data.Syncs - before;

        start = Clock::now();
        WriteFileAt(Data.File, bodyPos + BlockHeaderSize, body.data(), 4);   // the same bytes again
        CommitFile(Data.File);
        raws.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    const double raw1 = Median(raws);
    std::printf("%-52s %9.2f us   (one write + sync %8.2f us, ratio %.2f), %d syncs\n",
                "commit of a new block named by the header", Median(saves), raw1, Median(saves) / raw1, saveSyncs);
    std::printf("%-52s %9.2f us   (one write + sync %8.2f us, ratio %.2f), %d syncs\n",
                "commit of a block replaced, the old one freed", Median(updates), raw1, Median(updates) / raw1,
                updateSyncs);
    Data.Header.LauncherPos = Data.Header.AppointmentsPos = 0;
    CloseDataFile();

    double cycle = MicrosPerCall(50, [&](int) {
        OpenDataFile(file);
        CloseDataFile();
    });
    std::printf("%-52s %9.2f us\n", "open and close of the data file", cycle);

    std::filesystem::remove_all(dir);
    return 0;
}
