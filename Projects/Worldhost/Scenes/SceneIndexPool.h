#pragma once

#include <limits>
#include <vector>

#include "Engine/Types.h"

// The pool of scene indexes. It hands out exactly the numbers an Engine::MultiList<int> of
// the same size with one list would (a fresh pool 0, 1, 2, ...; a freed slot is the next one
// handed out, the last freed first), but it only keeps the slots handed out so far: a pool
// of ten million slots costs nothing until they are used. Main thread only.
class SceneIndexPool {
public:
    explicit SceneIndexPool(Engine::Int32 size) : mSize(size < 0 ? 0 : size) {}

    // A free slot, or -1 when the list is not 0 or no slot is free (autoExpand doubles the
    // pool instead, as the list pool does).
    Engine::Int32 create(int list, bool autoExpand) {
        if (list != 0) return -1;
        if (!mFreed.empty()) {
            const Engine::Int32 index = mFreed.back();
            mFreed.pop_back();
            mUsed[static_cast<size_t>(index)] = true;
            return index;
        }
        if (mFresh >= mSize && (!autoExpand || !expand())) return -1;
        mUsed.push_back(true);
        return mFresh++;
    }

    // Gives a slot in use back; it is the next one handed out. A slot out of range or free
    // is ignored.
    void remove(int index) {
        if (!isUsed(index)) return;
        mUsed[static_cast<size_t>(index)] = false;
        mFreed.push_back(index);
    }

    bool isUsed(int index) const {
        return index >= 0 && index < mFresh && mUsed[static_cast<size_t>(index)];
    }
    Engine::Int32 size() const { return mSize; }

private:
    bool expand() {
        const Engine::Int64 wanted = mSize > 0 ? static_cast<Engine::Int64>(mSize) * 2 : 1;
        if (wanted > std::numeric_limits<Engine::Int32>::max()) return false;
        mSize = static_cast<Engine::Int32>(wanted);
        return true;
    }

    Engine::Int32 mSize;
    // Slots below mFresh have been handed out at least once; mUsed tells which are in use,
    // mFreed the free ones among them, the last freed at the back.
    Engine::Int32 mFresh = 0;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFreed;
};
