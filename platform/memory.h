// Memory: the heap budget that the program's own text storage is counted against.
//
// DOS had 640 KB; the program's memory guards (the editor keeps 10,240 bytes free, a window
// that cannot get its background is not shown) still need a limit to test against. Editor
// lines, the clipboard, group titles, the ToDo object and window backgrounds charge their
// bytes here and release them when freed. MemAvail and MaxAvail are what is left of the
// budget (one pool, so the largest free block is all of it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quirls {

inline constexpr std::size_t DefaultHeapBudget = 4u * 1024 * 1024;

void SetHeapBudget(std::size_t bytes);   // tests set a small one; charges already made stay
std::size_t HeapBudget();
std::int32_t MemAvail();                 // budget minus charged bytes, never below 0
std::int32_t MaxAvail();

// Charges `bytes` when they fit in what is left; false (and nothing charged) otherwise.
bool ChargeHeap(std::size_t bytes);
// Charges without the check (storage that must exist, such as a line being split).
void ForceChargeHeap(std::size_t bytes);
void ReleaseHeap(std::size_t bytes);
std::size_t HeapCharged();
// Forgets every charge (StartHeadless, between tests).
void ResetHeapCharges();

}  // namespace quirls
