#include "Projects/Worldhost/UUIDIndex.h"

namespace {

// Twice the keys at least: linear probing stays short below half full.
constexpr Engine::UInt32 kCellsPerKey = 2;
constexpr Engine::UInt32 kMinCells = 16;
// Keys at most: the cell count stays a 32-bit power of two.
constexpr Engine::Int32 kMaxKeys = 1 << 30;

}  // namespace

bool UUIDIndex::init(Engine::Int32 slots) {
    release();
    if (slots <= 0 || slots > kMaxKeys) return false;
    Engine::UInt32 cells = kMinCells;
    while (cells < static_cast<Engine::UInt32>(slots) * kCellsPerKey) cells <<= 1;
    mCells.reset(static_cast<Cell*>(std::calloc(cells, sizeof(Cell))));
    if (mCells == nullptr) return false;
    mMask = cells - 1;
    mCapacity = slots;
    return true;
}

void UUIDIndex::release() {
    mCells.reset();
    mMask = 0;
    mSize = 0;
    mCapacity = 0;
}

Engine::UInt32 UUIDIndex::hashOf(const char* key) {
    // FNV-1a over the text, then a final mix so that the low bits, which pick the cell,
    // depend on every byte.
    Engine::UInt64 hash = 14695981039346656037ull;
    for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(key); *byte != 0;
         ++byte) {
        hash = (hash ^ *byte) * 1099511628211ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return static_cast<Engine::UInt32>(hash);
}

void UUIDIndex::insert(Engine::UInt32 hash, Engine::Int32 slot) {
    if (mCells == nullptr || mSize >= mCapacity) return;
    Engine::UInt32 at = hash & mMask;
    while (mCells[at].mSlotPlusOne != 0) at = (at + 1) & mMask;
    mCells[at] = Cell{hash, slot + 1};
    ++mSize;
}

void UUIDIndex::erase(Engine::UInt32 hash, Engine::Int32 slot) {
    if (mCells == nullptr) return;
    Engine::UInt32 hole = hash & mMask;
    for (;; hole = (hole + 1) & mMask) {
        const Cell& cell = mCells[hole];
        if (cell.mSlotPlusOne == 0) return;
        if (cell.mSlotPlusOne == slot + 1) break;
    }
    // Pull back every later key of the run that may sit in the hole: one whose home cell is
    // not in the cyclic range (hole, next].
    for (Engine::UInt32 next = (hole + 1) & mMask; mCells[next].mSlotPlusOne != 0;
         next = (next + 1) & mMask) {
        const Engine::UInt32 home = mCells[next].mHash & mMask;
        if (((next - home) & mMask) >= ((next - hole) & mMask)) {
            mCells[hole] = mCells[next];
            hole = next;
        }
    }
    mCells[hole] = Cell{0, 0};
    --mSize;
}
