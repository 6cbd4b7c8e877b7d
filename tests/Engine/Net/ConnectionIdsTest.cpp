#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "Engine/Net/ConnectionIds.h"

namespace {

using Engine::Int32;
using Engine::Net::ConnectionIds;

// Every id the model holds is found in its slot and every slot answers its id; ids the model
// does not hold are not found.
void expectSame(const ConnectionIds& ids, const std::map<Int32, Int32>& model, Int32 slots,
                const std::vector<Int32>& absent) {
    ASSERT_EQ(ids.size(), static_cast<Int32>(model.size()));
    std::vector<Int32> byslot(static_cast<size_t>(slots), -1);
    for (const auto& entry : model) {
        ASSERT_EQ(ids.slot(entry.first), entry.second) << "id " << entry.first;
        byslot[static_cast<size_t>(entry.second)] = entry.first;
    }
    for (Int32 slot = 0; slot < slots; ++slot)
        ASSERT_EQ(ids.id(slot), byslot[static_cast<size_t>(slot)]) << "slot " << slot;
    for (const Int32 id : absent) {
        if (model.count(id) == 0) {
            ASSERT_EQ(ids.slot(id), -1) << "id " << id;
        }
    }
    std::vector<Int32> listed = ids.ids();
    std::sort(listed.begin(), listed.end());
    std::vector<Int32> held;
    for (const auto& entry : model) held.push_back(entry.first);
    EXPECT_EQ(listed, held);
}

TEST(ConnectionIdsTest, RefusesWhatItCannotHold) {
    ConnectionIds ids(4);
    EXPECT_FALSE(ids.bind(-3, 0));  // ids are not negative
    EXPECT_FALSE(ids.bind(-1, 0));
    EXPECT_FALSE(ids.bind(7, 4));  // no such slot
    EXPECT_FALSE(ids.bind(7, -1));
    EXPECT_TRUE(ids.bind(7, 2));
    EXPECT_FALSE(ids.bind(7, 3));   // id in use
    EXPECT_FALSE(ids.bind(8, 2));   // slot taken
    EXPECT_EQ(ids.release(1), -1);  // a slot without an id
    EXPECT_EQ(ids.release(9), -1);
    EXPECT_EQ(ids.release(2), 7);
    EXPECT_EQ(ids.slot(7), -1);
    EXPECT_EQ(ids.forget(7), -1);
    EXPECT_EQ(ids.forget(-1), -1);
    EXPECT_TRUE(ids.bind(0, 3));
    EXPECT_EQ(ids.slot(0), 3);
    EXPECT_EQ(ids.forget(0), 3);
    EXPECT_EQ(ids.id(3), -1);
    EXPECT_EQ(ids.size(), 0);
    // assign moves an id and replaces a slot's id.
    ASSERT_TRUE(ids.bind(7, 0));
    ASSERT_TRUE(ids.bind(8, 1));
    EXPECT_TRUE(ids.assign(7, 1));
    EXPECT_EQ(ids.slot(7), 1);
    EXPECT_EQ(ids.slot(8), -1);
    EXPECT_EQ(ids.id(0), -1);
    EXPECT_FALSE(ids.assign(7, 4));  // refused, and 7 stays where it was
    EXPECT_FALSE(ids.assign(-2, 1));
    EXPECT_EQ(ids.slot(7), 1);
    EXPECT_EQ(ids.size(), 1);
}

// Ids chosen to share home cells (multiples of the table's size) and to run over the table's
// end, bound and released in random order against a plain map: a release in the middle of a
// run of collided ids must leave every later id of the run findable.
TEST(ConnectionIdsTest, CollidedIdsStayFoundThroughReleasesInAnyOrder) {
    constexpr Int32 kSlots = 8;  // 16 cells
    const std::vector<Int32> pool = {16, 32, 48, 64, 15, 31, 47, 1, 17, 33, 14, 30, 0, 3, 80, 96};
    std::mt19937 random(20261216);
    for (int round = 0; round < 200; ++round) {
        ConnectionIds ids(kSlots);
        std::map<Int32, Int32> model;
        std::vector<Int32> freeSlots;
        for (Int32 slot = 0; slot < kSlots; ++slot) freeSlots.push_back(slot);
        for (int step = 0; step < 60; ++step) {
            const bool add = model.empty() || (!freeSlots.empty() && random() % 2 == 0);
            if (add) {
                const Int32 id = pool[random() % pool.size()];
                if (model.count(id) != 0) continue;
                const size_t pick = random() % freeSlots.size();
                const Int32 slot = freeSlots[pick];
                freeSlots.erase(freeSlots.begin() + static_cast<long>(pick));
                ASSERT_TRUE(ids.bind(id, slot));
                model[id] = slot;
            } else {
                auto it = model.begin();
                std::advance(it, static_cast<long>(random() % model.size()));
                if (random() % 2 == 0) {
                    ASSERT_EQ(ids.release(it->second), it->first);
                } else {
                    ASSERT_EQ(ids.forget(it->first), it->second);
                }
                freeSlots.push_back(it->second);
                model.erase(it);
            }
            expectSame(ids, model, kSlots, pool);
        }
    }
}

// A server's pattern: ids handed out in turn, the oldest connections closing, for longer than
// the table has cells.
TEST(ConnectionIdsTest, IdsInTurnThroughManyOpensAndCloses) {
    constexpr Int32 kSlots = 100;
    ConnectionIds ids(kSlots);
    std::map<Int32, Int32> model;
    std::vector<Int32> freeSlots;
    for (Int32 slot = kSlots - 1; slot >= 0; --slot) freeSlots.push_back(slot);
    Int32 next = 1;
    for (int step = 0; step < 5000; ++step) {
        if (freeSlots.empty() || (step % 7 == 3 && !model.empty())) {
            const auto oldest = model.begin();
            ASSERT_EQ(ids.release(oldest->second), oldest->first);
            freeSlots.push_back(oldest->second);
            model.erase(oldest);
        } else {
            const Int32 slot = freeSlots.back();
            freeSlots.pop_back();
            ASSERT_TRUE(ids.bind(next, slot));
            model[next++] = slot;
        }
    }
    expectSame(ids, model, kSlots, {next, next - 5000, 1});
}

// Growing keeps every id in its slot, with collided runs intact, and opens the new slots;
// the walk over the ids goes in slot order.
TEST(ConnectionIdsTest, ReserveKeepsIdsAndWalksInSlotOrder) {
    ConnectionIds ids;
    EXPECT_EQ(ids.slots(), 0);
    EXPECT_FALSE(ids.bind(5, 0));
    ids.reserve(4);
    std::map<Int32, Int32> model = {{16, 3}, {32, 0}, {48, 2}, {0, 1}};
    for (const auto& entry : model) ASSERT_TRUE(ids.bind(entry.first, entry.second));
    ids.reserve(2);  // never shrinks
    EXPECT_EQ(ids.slots(), 4);
    ids.reserve(40);
    EXPECT_EQ(ids.slots(), 40);
    ASSERT_TRUE(ids.bind(64, 39));
    model[64] = 39;
    EXPECT_EQ(ids.forget(32), 0);
    model.erase(32);
    expectSame(ids, model, 40, {32, 80, 7});
    std::vector<std::pair<Int32, Int32>> walked;
    ids.forEach([&walked](Int32 id, Int32 slot) { walked.emplace_back(slot, id); });
    const std::vector<std::pair<Int32, Int32>> expected = {{1, 0}, {2, 48}, {3, 16}, {39, 64}};
    EXPECT_EQ(walked, expected);
}

}  // namespace
