#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Engine/Types.h"

// The slots of a pool's objects by their UUID text. An open-addressing table (linear probing,
// erase by backward shift, no tombstones) sized once for the pool at no more than half full:
// a cell holds the key's hash and the slot, and the key itself is read from the pool (keyOf)
// only when the hashes agree. A take and a free touch a cell or two and allocate nothing,
// however full the pool. The cells come zeroed from the system, so a page of them costs
// memory only once a key lands on it. Main thread only (the pool's thread).
class UUIDIndex {
public:
    UUIDIndex() = default;
    UUIDIndex(const UUIDIndex&) = delete;
    UUIDIndex& operator=(const UUIDIndex&) = delete;

    // Room for `slots` keys (1 .. 2^30); false when the cells cannot be had. Drops every key.
    [[nodiscard]] bool init(Engine::Int32 slots);
    // Drops every key and the cells.
    void release();
    Engine::Int32 size() const { return mSize; }

    static Engine::UInt32 hashOf(const char* key);

    // The slot listed under `key` (of hash `hash`), -1 when none. keyOf(slot) gives the key the
    // object of a listed slot holds.
    template <typename KeyOf>
    Engine::Int32 find(const char* key, Engine::UInt32 hash, const KeyOf& keyOf) const {
        if (mCells == nullptr) return -1;
        for (Engine::UInt32 at = hash & mMask;; at = (at + 1) & mMask) {
            const Cell& cell = mCells[at];
            if (cell.mSlotPlusOne == 0) return -1;
            if (cell.mHash == hash && std::strcmp(keyOf(cell.mSlotPlusOne - 1), key) == 0)
                return cell.mSlotPlusOne - 1;
        }
    }
    // Lists `slot` under a key of hash `hash`; the caller checked that the key is not listed
    // and that the table has room (one key a slot).
    void insert(Engine::UInt32 hash, Engine::Int32 slot);
    // Drops `slot`, listed under a key of hash `hash`; nothing when it is not listed.
    void erase(Engine::UInt32 hash, Engine::Int32 slot);

private:
    // Empty while mSlotPlusOne is 0, as the zeroed cells are.
    struct Cell {
        Engine::UInt32 mHash;
        Engine::Int32 mSlotPlusOne;
    };
    struct FreeCells {
        void operator()(Cell* cells) const { std::free(cells); }
    };

    std::unique_ptr<Cell[], FreeCells> mCells;
    Engine::UInt32 mMask = 0;
    Engine::Int32 mSize = 0;
    Engine::Int32 mCapacity = 0;  // keys at most
};
