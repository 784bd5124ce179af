// Opens an arbitrary byte string as a data file and walks everything reachable from its
// header: the settings record and project table (at open), the quirl list with each quirl's
// body, word list and settings blocks, the ToDo, appointment and launcher blocks, then the
// free chain through allocations and frees, and a close that writes the settings back.
// Fatal errors and program ends become exceptions; the only failures are crashes, hangs and
// leaks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fuzz/datafilefuzz.h"
#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "datafile/settings.h"
#include "platform/report.h"

namespace {

void Walk(std::int32_t position) {
    if (position == 0) return;
    quirls::BlockReader reader;
    reader.Init(position);
    std::uint8_t piece[700];
    static const std::size_t sizes[] = {1, 7, 600, 64, 513, 2};
    for (int i = 0; !reader.AtEnd() && i < 64; ++i) reader.Get(piece, sizes[i % 6]);
}

void WalkFile() {
    using namespace quirls;
    // The quirl list: a cycle is stopped by the visited set.
    std::set<std::int32_t> seen;
    for (std::int32_t q = Data.Header.FirstQuirl; q != 0 && seen.insert(q).second;) {
        std::vector<std::uint8_t> record = LoadBlock(q);
        if (record.size() < 20) break;
        for (int link = 4; link <= 16; link += 4) {
            std::int32_t p = GetI32(record.data() + link);
            if (p != 0) LoadBlock(p);
        }
        Walk(GetI32(record.data() + 4));
        q = GetI32(record.data());
    }
    for (std::int32_t p : {Data.Header.ToDoPos, Data.Header.AppointmentsPos, Data.Header.LauncherPos})
        if (p != 0) {
            LoadBlock(p);
            Walk(p);
        }
    // Allocation over whatever free chain the file holds, then frees and a second round.
    std::uint8_t data[600] = {};
    std::int32_t a = 0, b = 0, c = 0;
    AllocWriteBlock(data, a, 3, BlockTypeQuirlSettings);
    AllocWriteBlock(data, b, 500, BlockTypeBody);
    FreeBlock(a);
    FlushDataFile();   // the commit puts the noted block on the chain, for the next search
    AllocWriteBlock(data, c, 40, BlockTypeQuirl);
    FreeBlock(b);
    FlushDataFile();
    BlockWriter writer;
    std::int32_t w = 0;
    writer.Init(w, 20, BlockTypeBody);
    writer.Put(data, 20);
    writer.Done();
    CloseDataFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace quirls;
    fuzzing::StartDataFileFuzzing("fuzz_datafile");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace quirls;
    fuzzing::WorkOnDataFile(bytes, size, WalkFile);
    return 0;
}
