/*
 * Tests two containers. MultiList is a pool of numbered slots in which several linked lists draw
 * on one free list; Queue is a first-in, first-out ring that grows. The pool tests create and
 * remove slots, then walk the lists and compare slot numbers, since the order in which slots are
 * handed out and linked is part of what is checked. In both containers the tests look at growth,
 * at running empty and at what is left behind by removal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Mutex.h"
#include "Engine/Types.h"
#include "MultiList.h"
#include "Queue.h"

namespace {

using Engine::Int32;
using Pool = Engine::MultiList<int>;

std::vector<Int32> walk(const Pool& pool, int list = 0) {
    std::vector<Int32> slots;
    // The bound ends the walk if a broken link has made a cycle. It lets one slot more than the
    // pool holds through, so the vector comes out too long and the comparison fails instead of
    // hanging.
    for (Int32 i = pool.first(list); i != -1 && slots.size() <= static_cast<size_t>(pool.size());
         i = pool.next(i)) {
        slots.push_back(i);
    }
    return slots;
}

// Creates count slots in list 0 without allowing growth; once the pool is full, each further
// attempt adds -1 to the result.
std::vector<Int32> createAll(Pool& pool, int count) {
    std::vector<Int32> slots;
    for (int i = 0; i < count; ++i) slots.push_back(pool.create(0, false));
    return slots;
}

TEST(MultiList, FreshPoolHandsOutSlotsInAscendingOrderThenMinusOne) {
    Pool pool(5, 1);
    EXPECT_EQ(createAll(pool, 6), (std::vector<Int32>{0, 1, 2, 3, 4, -1}));
    EXPECT_EQ(walk(pool), (std::vector<Int32>{4, 3, 2, 1, 0}));  // newest first
    EXPECT_EQ(pool.size(), 5);
}

TEST(MultiList, MostRecentlyFreedSlotIsReusedFirst) {
    Pool pool(8, 1);
    createAll(pool, 8);
    pool.remove(5);
    pool.remove(2);
    // The free list works as a stack: 2 was freed last and comes back first, then 5.
    EXPECT_EQ(pool.create(0, false), 2);
    EXPECT_EQ(pool.create(0, false), 5);
    EXPECT_EQ(pool.create(0, false), -1);
}

TEST(MultiList, RemovingKeepsTheOtherSlotsLinked) {
    struct Case {
        const char* name;
        int created;
        std::vector<Int32> removed;
        std::vector<Int32> walked;
    };
    // The last three cases are removals with nothing to unlink: a slot already freed, numbers
    // outside 0..4, and slot 4, which is valid but still on the free list. They must change
    // nothing.
    const Case cases[] = {
        {"only slot", 1, {0}, {}},
        {"middle of three", 3, {1}, {2, 0}},
        {"head of three", 3, {2}, {1, 0}},
        {"tail of three", 3, {0}, {2, 1}},
        {"all of three", 3, {1, 2, 0}, {}},
        {"twice", 3, {1, 1}, {2, 0}},
        {"out of range", 3, {3, -1, 100}, {2, 1, 0}},
        {"never created", 3, {4}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pool pool(5, 1);
        createAll(pool, c.created);
        for (Int32 slot : c.removed) pool.remove(slot);
        EXPECT_EQ(walk(pool), c.walked);
        for (Int32 slot : c.walked) EXPECT_TRUE(pool.isUsed(slot));
        for (Int32 slot : c.removed) EXPECT_FALSE(pool.isUsed(slot));
    }
}

TEST(MultiList, DoubleRemoveDoesNotHandOutASlotTwice) {
    Pool pool(4, 1);
    createAll(pool, 4);
    pool.remove(1);
    // If the second removal put slot 1 on the free list again, the two creates below would both
    // return 1 and two owners would share it.
    pool.remove(1);
    EXPECT_EQ(pool.create(0, false), 1);
    EXPECT_EQ(pool.create(0, false), -1);
}

TEST(MultiList, InvalidListIndexGivesMinusOne) {
    Pool pool(4, 1);
    EXPECT_EQ(pool.create(1, false), -1);
    // Allowing growth must not help when the list itself does not exist; a pool of one list has
    // just index 0.
    EXPECT_EQ(pool.create(-1, true), -1);
    EXPECT_EQ(pool.first(1), -1);
    EXPECT_EQ(pool.create(0, false), 0);  // nothing was taken by the refusals
}

TEST(MultiList, SeveralListsShareOneFreeList) {
    Pool pool(6, 2);
    EXPECT_EQ(pool.create(0, false), 0);
    EXPECT_EQ(pool.create(1, false), 1);
    EXPECT_EQ(pool.create(0, false), 2);
    EXPECT_EQ(pool.create(1, false), 3);
    // Before the removals list 0 reads 2, 0 and list 1 reads 3, 1, so this takes out a head and
    // the next line a tail.
    pool.remove(3);  // head of list 1
    pool.remove(0);  // tail of list 0
    EXPECT_EQ(walk(pool, 0), (std::vector<Int32>{2}));
    EXPECT_EQ(walk(pool, 1), (std::vector<Int32>{1}));
    // Slot 0 was freed from list 0 and now goes to list 1, where it becomes the new head in front
    // of 1.
    EXPECT_EQ(pool.create(1, false), 0);
    EXPECT_EQ(walk(pool, 1), (std::vector<Int32>{0, 1}));
}

TEST(MultiList, ClearFreesEverySlotInAscendingOrder) {
    Pool pool(4, 1);
    createAll(pool, 4);
    pool.remove(2);
    pool.clear();
    EXPECT_EQ(walk(pool), std::vector<Int32>{});
    // After clear the order is that of a fresh pool; the slot freed earlier does not come first.
    EXPECT_EQ(createAll(pool, 5), (std::vector<Int32>{0, 1, 2, 3, -1}));
}

TEST(MultiList, GrowthKeepsSlotsLinksAndValues) {
    Pool pool(2, 1);
    pool[pool.create(0, false)] = 10;
    pool[pool.create(0, false)] = 11;
    // The pool is full at 2 slots, so this create doubles it to 4 and returns the first new slot.
    // Existing slot numbers must stay valid, as callers hold on to them.
    EXPECT_EQ(pool.create(0, true), 2);
    EXPECT_EQ(pool.size(), 4);
    EXPECT_EQ(pool.create(0, false), 3);
    EXPECT_EQ(pool.create(0, false), -1);
    EXPECT_EQ(walk(pool), (std::vector<Int32>{3, 2, 1, 0}));
    EXPECT_EQ(pool[0], 10);
    EXPECT_EQ(pool[1], 11);
}

TEST(MultiList, ValuesAreLeftForTheOwner) {
    Engine::MultiList<std::string> pool(2, 1);
    const Int32 slot = pool.create(0, false);
    pool[slot] = "kept";
    pool.remove(slot);
    EXPECT_EQ(pool.create(0, false), slot);
    // Removing a slot neither clears nor resets its value, so whoever gets the slot next must set
    // it.
    EXPECT_EQ(pool[slot], "kept");
}

// A mutex can be neither copied nor moved, so records holding one cannot be carried to larger
// storage. A full pool of them returns -1 even when growth is allowed.
TEST(MultiList, PoolOfUnmovableRecordsDoesNotGrow) {
    struct Record {
        Engine::Mutex mLock;
    };
    Engine::MultiList<Record> pool(1, 1);
    EXPECT_EQ(pool.create(0, true), 0);
    EXPECT_EQ(pool.create(0, true), -1);
    EXPECT_EQ(pool.size(), 1);
}

TEST(Queue, GrowsAndKeepsOrder) {
    Engine::Queue<int> queue(2);
    queue.append(1);
    queue.append(2);
    EXPECT_EQ(queue.get(), 1);  // head moves so the next growth copies a wrapped ring
    queue.append(3);
    // Three items (2, 3, 4) are now waiting, more than the first capacity of 2, so the ring has
    // doubled to 4.
    queue.append(4);
    EXPECT_EQ(queue.capacity(), 4);
    queue.append(5);
    EXPECT_EQ(queue.size(), 4);
    for (int expected : {2, 3, 4, 5}) EXPECT_EQ(queue.get(), expected);
    EXPECT_EQ(queue.size(), 0);
}

TEST(Queue, CapacityTwoTakingThreeItemsDoubles) {
    Engine::Queue<int> queue(2);
    for (int i : {7, 8, 9}) queue.append(i);
    EXPECT_EQ(queue.capacity(), 4);
    for (int expected : {7, 8, 9}) EXPECT_EQ(queue.get(), expected);
}

TEST(Queue, EmptyQueueNeverHandsBackAStaleItem) {
    Engine::Queue<int> queue(2);
    queue.append(42);
    EXPECT_EQ(queue.get(), 42);
    // An empty queue returns 0 for int, which a stored 0 would look just like; size() tells the
    // two apart.
    EXPECT_EQ(queue.get(), 0);
    EXPECT_EQ(queue.size(), 0);
    queue.append(43);
    EXPECT_EQ(queue.get(), 43);  // the empty read moved nothing
    queue.append(44);
    queue.clear();
    // A cleared queue must not give out 44, the item it held before.
    EXPECT_EQ(queue.get(), 0);
    EXPECT_EQ(queue.size(), 0);
}

}  // namespace
