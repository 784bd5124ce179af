// Opens an arbitrary byte string as a data file and reads its appointment tree the ways the
// program does: the index, every month and day through the alarm feed, the text of a few
// times; then stores a day into the first month and clears it again, and closes. Fatal
// errors and program ends become exceptions; the only failures are crashes, hangs and leaks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "tests/fuzz/datafilefuzz.h"
#include "datafile/blockfile.h"
#include "platform/clock.h"
#include "platform/report.h"
#include "tools/appointmentstore.h"

namespace {

void WalkAppointments() {
    using namespace quirls;
    AppointmentStore store;
    store.Load();
    DateTime early;   // 1 January 1980: every month of the table is ahead of it
    store.SetToday(early);
    int fed = 0;
    AddAppointmentAlarms(store, [&](std::int32_t) { ++fed; });
    for (const MonthEntry& e : store.Index().Months) {
        if (e.Address == 0) break;
        DateTime t;
        t.year = e.Year;
        t.month = e.Month;
        t.day = 1;
        t.hour = 13;
        t.minute = 45;
        store.TextAt(PackDateTime(t));
    }
    const MonthEntry first = store.Index().Months[0];
    if (first.Address != 0 && first.Month >= 1 && first.Month <= 12 && first.Year >= 1980 && first.Year <= 2079) {
        store.LoadDay(first.Year, first.Month, 1);
        store.Day().Slots[3].Line = "fuzz";
        store.StoreDay();
        store.LoadMonth(first.Year, first.Month);
        store.ClearDays(1, 31);
    }
    CloseDataFile();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace quirls;
    fuzzing::StartDataFileFuzzing("fuzz_appointments");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    using namespace quirls;
    fuzzing::WorkOnDataFile(bytes, size, WalkAppointments);
    return 0;
}
