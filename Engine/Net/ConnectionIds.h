#pragma once

#include <cstddef>
#include <vector>

#include "Engine/Types.h"

namespace Engine {
namespace Net {

// The ids of a server's connections and the slots they stand in, both ways. Every message an
// owner sends looks its connection up by id, so the ids sit in one flat table: an id's low
// bits pick its cell and a taken cell passes on to the next one, the cells of a run kept in
// order of their distance from home (so a release moves back only the cells that passed
// it). Ids are handed out in turn, so the ids in use fill cells next to each other and a
// lookup reads one cell of one array, where a hashed node would lie anywhere on the heap.
// Ids are never negative. Not thread-safe.
class ConnectionIds {
public:
    // slots: the number of slots; every slot holds at most one id.
    explicit ConnectionIds(Int32 slots = 0);

    // The slot id stands in; -1 when id is not in use.
    Int32 slot(Int32 id) const;
    // The id of slot; -1 when the slot has none.
    Int32 id(Int32 slot) const;
    // Binds id (not negative, not in use) to slot (in range, without an id); false otherwise.
    bool bind(Int32 id, Int32 slot);
    // Takes slot's id out; the id it had, -1 when none.
    Int32 release(Int32 slot);
    // Takes id out; the slot it stood in, -1 when it was not in use.
    Int32 forget(Int32 id);
    // Binds id to slot, taking out first the slot id stood in and the id slot held; false
    // for a negative id or a slot out of range.
    bool assign(Int32 id, Int32 slot);
    // Makes room for at least slots slots, keeping every id where it is.
    void reserve(Int32 slots);
    Int32 size() const { return mCount; }
    Int32 slots() const { return static_cast<Int32>(mIds.size()); }
    // The ids in use, in no particular order.
    std::vector<Int32> ids() const;
    // Calls visit(id, slot) for every id in use, in slot order.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (size_t slot = 0; slot < mIds.size(); ++slot)
            if (mIds[slot] >= 0) visit(mIds[slot], static_cast<Int32>(slot));
    }

private:
    // mId -1: an empty cell.
    struct Cell {
        Int32 mId = -1;
        Int32 mSlot = -1;
    };
    std::size_t home(Int32 id) const { return static_cast<size_t>(id) & mMask; }
    // How far the taken cell at stands past its id's home.
    std::size_t fromHome(std::size_t at) const { return (at - home(mCells[at].mId)) & mMask; }

    std::vector<Cell> mCells;  // a power of two, at least twice the slots
    std::vector<Int32> mIds;   // slot -> id, -1: none
    std::size_t mMask = 0;
    Int32 mCount = 0;
};

}  // namespace Net
}  // namespace Engine
