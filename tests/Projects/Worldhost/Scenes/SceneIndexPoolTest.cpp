#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "MultiList.h"
#include "Projects/Worldhost/Scenes/SceneIndexPool.h"

namespace {

// The pool hands out exactly the numbers of a list pool of the same size, through any mix of
// takes and returns, exhaustion and returns of free or foreign slots included.
TEST(SceneIndexPool, HandsOutTheNumbersOfAListPoolOfTheSameSize) {
    constexpr int kSlots = 64;
    Engine::MultiList<int> reference(kSlots, 1);
    SceneIndexPool pool(kSlots);
    std::mt19937 draws(29);
    std::vector<int> held;
    for (int step = 0; step < 20000; ++step) {
        SCOPED_TRACE(step);
        const int what = static_cast<int>(draws() % 10);
        if (what < 5) {
            const int expected = reference.create(0, false);
            ASSERT_EQ(expected, pool.create(0, false));
            if (expected >= 0) held.push_back(expected);
        } else if (what < 9 && !held.empty()) {
            const size_t at = draws() % held.size();
            reference.remove(held[at]);
            pool.remove(held[at]);
            held.erase(held.begin() + static_cast<long>(at));
        } else {
            // A slot that is free, out of range or negative is ignored by both.
            const int slot = static_cast<int>(draws() % (kSlots + 8)) - 4;
            reference.remove(slot);
            pool.remove(slot);
        }
        for (int slot : {0, kSlots / 2, kSlots - 1})
            ASSERT_EQ(reference.isUsed(slot), pool.isUsed(slot));
    }
    EXPECT_EQ(-1, pool.create(1, false)) << "one list only";
}

TEST(SceneIndexPool, ATenMillionSlotPoolStartsEmptyAndCountsFromZero) {
    SceneIndexPool pool(10000000);
    EXPECT_EQ(10000000, pool.size());
    EXPECT_EQ(0, pool.create(0, false));
    EXPECT_EQ(1, pool.create(0, false));
    pool.remove(0);
    EXPECT_EQ(0, pool.create(0, false));
    EXPECT_EQ(2, pool.create(0, false));

    // Exhausted: -1, unless it may grow, as the list pool doubles.
    SceneIndexPool tiny(1);
    EXPECT_EQ(0, tiny.create(0, false));
    EXPECT_EQ(-1, tiny.create(0, false));
    EXPECT_EQ(1, tiny.create(0, true));
    EXPECT_EQ(2, tiny.size());
    SceneIndexPool none(0);
    EXPECT_EQ(-1, none.create(0, false));
}

}  // namespace
