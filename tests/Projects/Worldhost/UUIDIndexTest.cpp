#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "Projects/Worldhost/UUIDIndex.h"

namespace {

// Keys by slot, as a pool's objects hold them.
class UUIDIndexCheck : public testing::Test {
protected:
    Engine::Int32 find(const std::string& key) const {
        return mIndex.find(key.c_str(), UUIDIndex::hashOf(key.c_str()),
                           [this](Engine::Int32 slot) { return mKeys.at(slot).c_str(); });
    }
    void insert(Engine::Int32 slot, const std::string& key) {
        mKeys[slot] = key;
        mIndex.insert(UUIDIndex::hashOf(key.c_str()), slot);
    }
    void erase(Engine::Int32 slot) {
        mIndex.erase(UUIDIndex::hashOf(mKeys.at(slot).c_str()), slot);
        mKeys.erase(slot);
    }

    UUIDIndex mIndex;
    std::map<Engine::Int32, std::string> mKeys;
};

// A small table filled to its limit over and over, so that runs of keys wrap round its end
// and erases pull later keys of a run back: after every step each listed key is found at its
// slot and every other key of the set is not.
TEST_F(UUIDIndexCheck, TakesAndFreesInAnyOrderKeepEveryKeyFindable) {
    constexpr Engine::Int32 kSlots = 12;
    ASSERT_TRUE(mIndex.init(kSlots));
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("key-" + std::to_string(i));
    std::mt19937 random(11);
    std::map<std::string, Engine::Int32> model;
    for (int step = 0; step < 4000; ++step) {
        const std::string& name = names[random() % names.size()];
        auto listed = model.find(name);
        if (listed != model.end()) {
            erase(listed->second);
            model.erase(listed);
        } else if (static_cast<Engine::Int32>(model.size()) < kSlots) {
            Engine::Int32 slot = 0;
            while (mKeys.count(slot) != 0) ++slot;
            insert(slot, name);
            model[name] = slot;
        }
        ASSERT_EQ(static_cast<Engine::Int32>(model.size()), mIndex.size()) << "step " << step;
        for (const std::string& other : names) {
            auto expected = model.find(other);
            ASSERT_EQ(expected != model.end() ? expected->second : -1, find(other))
                << other << " at step " << step;
        }
    }
}

TEST_F(UUIDIndexCheck, RefusesSizesAndKeysBeyondItsRoom) {
    EXPECT_FALSE(mIndex.init(0));
    EXPECT_FALSE(mIndex.init((1 << 30) + 1));
    EXPECT_EQ(-1, find("a"));
    ASSERT_TRUE(mIndex.init(1));
    insert(0, "a");
    insert(1, "b");  // past the room asked for: not listed
    EXPECT_EQ(1, mIndex.size());
    EXPECT_EQ(0, find("a"));
    EXPECT_EQ(-1, find("b"));
    mIndex.erase(UUIDIndex::hashOf("a"), 5);  // a slot not listed
    EXPECT_EQ(0, find("a"));
    mIndex.release();
    EXPECT_EQ(0, mIndex.size());
    EXPECT_EQ(-1, find("a"));
}

}  // namespace
