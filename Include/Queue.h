#pragma once

#include <memory>
#include <utility>

#include "EngineTypes.h"

namespace Engine {

// A growable FIFO ring of items. append() doubles the capacity when full.
//
// Reading an empty queue: get() changes nothing and returns a reference to a value-initialised
// item kept for that purpose (never a stale, already delivered item); callers test size() first.
//
// Threads: none inside; the owner locks.
template <typename T>
class Queue {
public:
    // length: initial capacity (at least 1).
    explicit Queue(int length)
        : mItems(new T[static_cast<size_t>(length < 1 ? 1 : length)]),
          mLength(length < 1 ? 1 : length),
          mUsed(0),
          mHead(0),
          mTail(0) {}

    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Stores a copy at the back; the reference is valid until the queue grows or the slot is
    // reused.
    T& append(const T& item) {
        if (mUsed == mLength) grow();
        T& stored = mItems[mTail];
        stored = item;
        mTail = mTail + 1 == mLength ? 0 : mTail + 1;
        ++mUsed;
        return stored;
    }

    // Removes and returns the oldest item (valid until the next append). On an empty queue see
    // the class comment.
    T& get() {
        if (mUsed == 0) {
            mEmpty = T();
            return mEmpty;
        }
        T& oldest = mItems[mHead];
        mHead = mHead + 1 == mLength ? 0 : mHead + 1;
        --mUsed;
        return oldest;
    }

    Int32 size() const { return mUsed; }
    Int32 capacity() const { return mLength; }

    void clear() {
        mUsed = 0;
        mHead = 0;
        mTail = 0;
    }

private:
    // Doubles the capacity; the items move to the start of the new array in queue order.
    void grow() {
        const Int32 newLength = mLength * 2;
        std::unique_ptr<T[]> items(new T[static_cast<size_t>(newLength)]);
        for (Int32 i = 0; i < mUsed; ++i) {
            Int32 from = mHead + i;
            if (from >= mLength) from -= mLength;
            items[i] = std::move(mItems[from]);
        }
        mItems = std::move(items);
        mHead = 0;
        mTail = mUsed;
        mLength = newLength;
    }

    std::unique_ptr<T[]> mItems;
    Int32 mLength;  // capacity
    Int32 mUsed;    // items held
    Int32 mHead;    // index of the oldest item
    Int32 mTail;    // index where the next item goes
    T mEmpty{};     // handed out by get() on an empty queue
};

}  // namespace Engine
