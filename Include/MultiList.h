#pragma once

#include <limits>
#include <memory>
#include <type_traits>
#include <utility>

#include "EngineTypes.h"

namespace Engine {

// A fixed pool of slots with a free list and intrusive doubly linked lists of the slots in use.
// create() hands out the lowest slot of a fresh pool first and reuses the most recently freed
// slot first; it links the slot at the head of its list, so a walk (first, then next until -1)
// visits the newest slot first. The slot's value is left as it was: the owner initialises it.
//
// Threads: none inside; use it from one thread or under the owner's lock.
template <typename T>
class MultiList {
public:
    // size slots, listCount lists (at least one of each is not required: an empty pool only
    // answers -1).
    MultiList(int size, int listCount)
        : mSize(size < 0 ? 0 : size),
          mListCount(listCount < 0 ? 0 : listCount),
          mItems(new ListItem[static_cast<size_t>(mSize)]),
          mHeads(new Int32[static_cast<size_t>(mListCount)]),
          mFreeItem(-1) {
        clear();
    }

    virtual ~MultiList() = default;

    MultiList(const MultiList&) = delete;
    MultiList& operator=(const MultiList&) = delete;

    // Frees every slot (chained in ascending order) and empties every list. Values stay.
    void clear() {
        for (Int32 i = 0; i < mSize; ++i) {
            mItems[i].mPrev = kFreeMark;
            mItems[i].mNext = i + 1 < mSize ? i + 1 : -1;
        }
        for (Int32 l = 0; l < mListCount; ++l) mHeads[l] = -1;
        mFreeItem = mSize > 0 ? 0 : -1;
    }

    // A free slot newly linked at the head of `list`, or -1 when the list index is invalid or no
    // slot is free (autoExpand doubles the pool instead; slot numbers and links are kept, but
    // references to values are invalidated).
    Int32 create(int list, bool autoExpand) {
        if (list < 0 || list >= mListCount) return -1;
        if (mFreeItem < 0 && (!autoExpand || !expand())) return -1;
        const Int32 index = mFreeItem;
        ListItem& item = mItems[index];
        mFreeItem = static_cast<Int32>(item.mNext);
        const Int32 oldHead = mHeads[list];
        item.mPrev = headMark(list);
        item.mNext = oldHead;
        if (oldHead >= 0) mItems[oldHead].mPrev = index;
        mHeads[list] = index;
        return index;
    }

    // Returns a slot in use to the free list; it is the next one handed out. A slot out of range
    // or already free is ignored.
    void remove(int index) {
        if (!isUsed(index)) return;
        ListItem& item = mItems[index];
        if (item.mPrev < 0) {
            const Int64 list = -1 - item.mPrev;
            if (mHeads[list] == index) mHeads[list] = static_cast<Int32>(item.mNext);
        } else {
            mItems[item.mPrev].mNext = item.mNext;
        }
        if (item.mNext >= 0) mItems[item.mNext].mPrev = item.mPrev;
        item.mNext = mFreeItem;
        item.mPrev = kFreeMark;
        mFreeItem = index;
    }

    // The newest slot of the list, or -1.
    Int32 first(int list) const {
        if (list < 0 || list >= mListCount) return -1;
        return mHeads[list];
    }

    // The slot after `index` on its list (the next older one), or -1. -1 for a free slot.
    Int32 next(int index) const {
        if (!isUsed(index)) return -1;
        return static_cast<Int32>(mItems[index].mNext);
    }

    // True when index is a slot on one of the lists.
    bool isUsed(int index) const {
        return index >= 0 && index < mSize && mItems[index].mPrev != kFreeMark;
    }

    // The slot's value. Precondition: 0 <= index < size().
    T& operator[](int index) { return mItems[index].mValue; }
    const T& operator[](int index) const { return mItems[index].mValue; }

    Int32 size() const { return mSize; }

protected:
    struct ListItem {
        Int64 mPrev = 0;   // previous slot; -1 - list for a list head; kFreeMark when free
        Int64 mNext = -1;  // next slot of the same list or of the free list; -1 at the end
        T mValue{};
    };

    // Neither a slot number nor the complement of a list index.
    static constexpr Int64 kFreeMark = std::numeric_limits<Int64>::min();

    static Int64 headMark(int list) { return -1 - static_cast<Int64>(list); }

    // Doubles the pool; the new half joins the free list in ascending order. Values that cannot
    // be moved (records holding locks, for example) make a pool that never grows.
    bool expand() {
        if constexpr (!std::is_move_assignable<T>::value) {
            return false;
        } else {
            return expandMovable();
        }
    }

    bool expandMovable() {
        const Int64 wanted = mSize > 0 ? static_cast<Int64>(mSize) * 2 : 1;
        if (wanted > std::numeric_limits<Int32>::max()) return false;
        const Int32 newSize = static_cast<Int32>(wanted);
        std::unique_ptr<ListItem[]> items(new ListItem[static_cast<size_t>(newSize)]);
        for (Int32 i = 0; i < mSize; ++i) items[i] = std::move(mItems[i]);
        for (Int32 i = mSize; i < newSize; ++i) {
            items[i].mPrev = kFreeMark;
            items[i].mNext = i + 1 < newSize ? i + 1 : mFreeItem;
        }
        mFreeItem = mSize;
        mItems = std::move(items);
        mSize = newSize;
        return true;
    }

    // Pool shape.
    Int32 mSize;
    const Int32 mListCount;
    // Slots and list heads.
    std::unique_ptr<ListItem[]> mItems;
    std::unique_ptr<Int32[]> mHeads;
    Int32 mFreeItem;  // first free slot, -1 when none
};

}  // namespace Engine
