#include "Engine/Net/ConnectionIds.h"

#include <algorithm>
#include <utility>

namespace Engine {
namespace Net {

ConnectionIds::ConnectionIds(Int32 slots)
    : mIds(static_cast<size_t>(std::max<Int32>(slots, 0)), -1) {
    size_t cells = 16;
    while (cells < 2 * mIds.size()) cells *= 2;
    mCells.resize(cells);
    mMask = cells - 1;
}

void ConnectionIds::reserve(Int32 slots) {
    if (slots <= ConnectionIds::slots()) return;
    ConnectionIds wider(slots);
    forEach([&wider](Int32 id, Int32 slot) { wider.bind(id, slot); });
    *this = std::move(wider);
}

Int32 ConnectionIds::slot(Int32 id) const {
    if (id < 0) return -1;
    for (size_t at = home(id), distance = 0;; at = (at + 1) & mMask, ++distance) {
        const Cell& cell = mCells[at];
        if (cell.mId == id) return cell.mSlot;
        // Past a cell nearer its home than id would be, id is not in the run.
        if (cell.mId < 0 || fromHome(at) < distance) return -1;
    }
}

Int32 ConnectionIds::id(Int32 slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= mIds.size()) return -1;
    return mIds[static_cast<size_t>(slot)];
}

bool ConnectionIds::bind(Int32 id, Int32 slot) {
    if (id < 0 || slot < 0 || static_cast<size_t>(slot) >= mIds.size() ||
        mIds[static_cast<size_t>(slot)] >= 0 || ConnectionIds::slot(id) >= 0)
        return false;
    // At most one id a slot keeps the table at most half full: an empty cell always follows.
    // Along the way a cell nearer its own home than the id is to its own gives its place up
    // and moves on instead, so that within a run the distances from home never fall.
    Cell moving{id, slot};
    size_t distance = 0;
    for (size_t at = home(id);; at = (at + 1) & mMask, ++distance) {
        if (mCells[at].mId < 0) {
            mCells[at] = moving;
            break;
        }
        const size_t theirs = fromHome(at);
        if (theirs < distance) {
            std::swap(moving, mCells[at]);
            distance = theirs;
        }
    }
    mIds[static_cast<size_t>(slot)] = id;
    ++mCount;
    return true;
}

Int32 ConnectionIds::release(Int32 slot) {
    const Int32 id = ConnectionIds::id(slot);
    if (id < 0) return -1;
    mIds[static_cast<size_t>(slot)] = -1;
    --mCount;
    size_t hole = home(id);
    while (mCells[hole].mId != id) hole = (hole + 1) & mMask;
    // The cells after the hole that stand past their home move back a cell each, up to an
    // empty cell or one at its home: no later id passed the hole on its way. Ids handed out
    // in turn stand at their homes, so a release moves next to nothing.
    for (size_t next = (hole + 1) & mMask; mCells[next].mId >= 0 && fromHome(next) > 0;
         next = (next + 1) & mMask) {
        mCells[hole] = mCells[next];
        hole = next;
    }
    mCells[hole] = Cell{};
    return id;
}

Int32 ConnectionIds::forget(Int32 id) {
    const Int32 at = slot(id);
    if (at >= 0) release(at);
    return at;
}

bool ConnectionIds::assign(Int32 id, Int32 slot) {
    if (id < 0 || slot < 0 || slot >= slots()) return false;
    forget(id);
    release(slot);
    return bind(id, slot);
}

std::vector<Int32> ConnectionIds::ids() const {
    std::vector<Int32> ids;
    ids.reserve(static_cast<size_t>(mCount));
    for (const Int32 id : mIds)
        if (id >= 0) ids.push_back(id);
    return ids;
}

}  // namespace Net
}  // namespace Engine
