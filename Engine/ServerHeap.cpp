#include "Engine/ServerHeap.h"

#include <malloc.h>

namespace Engine {

namespace {

// The heap grows by at least this much at a time and keeps this much freed at its top.
constexpr int kHeapGrowthPad = 64 * 1024 * 1024;
constexpr int kHeapKeptFree = 256 * 1024 * 1024;

}  // namespace

// A storm grows the heap step by step while the frame runs, and the allocator hands a freed
// top back to the system only to ask for it again a moment later: every round trip is a system
// call and fresh pages faulted in on the frame.
void prepareServerHeap() {
    (void)mallopt(M_TOP_PAD, kHeapGrowthPad);
    (void)mallopt(M_TRIM_THRESHOLD, kHeapKeptFree);
}

}  // namespace Engine
