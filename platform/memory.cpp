// Memory: the heap budget. One pool, so MaxAvail equals MemAvail.
#include "platform/memory.h"

#include <algorithm>

namespace quirls {
namespace {
std::size_t budget = DefaultHeapBudget;
std::size_t charged = 0;
}  // namespace

void SetHeapBudget(std::size_t bytes) { budget = bytes; }
std::size_t HeapBudget() { return budget; }

std::int32_t MemAvail() {
    if (charged >= budget) return 0;
    return static_cast<std::int32_t>(std::min<std::size_t>(budget - charged, 0x7FFFFFFF));
}
std::int32_t MaxAvail() { return MemAvail(); }

bool ChargeHeap(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(MemAvail())) return false;
    charged += bytes;
    return true;
}
void ForceChargeHeap(std::size_t bytes) { charged += bytes; }
// A release beyond what is charged (after a test reset the budget) leaves nothing charged.
void ReleaseHeap(std::size_t bytes) { charged -= std::min(bytes, charged); }
std::size_t HeapCharged() { return charged; }

void ResetHeapCharges() { charged = 0; }

}  // namespace quirls
