/*
 * Checks reward tables from loading to the items they yield. Each test writes a dungeon table and
 * a reward table to a temporary directory, loads them, and asks for items or for the dungeons that
 * drop an item. Random numbers come from a scripted queue, mDraws, so a test fixes each draw and
 * also proves how many are made. Items named in the tables need a template first, which SetUp
 * provides.
 */
#include <gtest/gtest.h>

#include <deque>

#include "Projects/Worldhost/Character/RewardSet.h"
#include "support/CharacterWorld.h"

namespace {

// dungeon.txt: the reward id stands in column 24.
std::string dungeonRow(Engine::Int32 dungeon, Engine::Int32 reward) {
    std::string row = std::to_string(dungeon);
    // Column 0 holds the dungeon id and columns 1 to 23 are filler, which puts the reward id in
    // column 24.
    for (int column = 1; column < 24; ++column) row += "\t0";
    return row + "\t" + std::to_string(reward);
}

class Rewards : public CharacterWorld {
protected:
    void SetUp() override {
        addTemplate(Item::IMT_Material, 5001);
        addTemplate(Item::IMT_Material, 5002);
        addTemplate(Item::IMT_Stone, 7001);
        // The source hands out the planned draws in order and checks that each lies within the
        // range asked for. When the queue is empty it records a failure and returns the low bound,
        // so the code under test can still finish.
        mRewards.setRandomSource([this](Engine::Int32 low, Engine::Int32 high) {
            EXPECT_FALSE(mDraws.empty()) << "an unplanned draw";
            const Engine::Int32 value = mDraws.empty() ? low : mDraws.front();
            if (!mDraws.empty()) mDraws.pop_front();
            EXPECT_GE(value, low);
            EXPECT_LE(value, high);
            return value;
        });
    }

    bool load(const std::vector<std::string>& rewardRows) {
        // Dungeons 11 and 12 share reward 1 and dungeon 13 has none; the atlas test depends on
        // this.
        writeTable("r/dungeon.txt", "id",
                   {dungeonRow(11, 1), dungeonRow(12, 1), dungeonRow(13, 0)});
        writeTable("r/commonReward.txt", "id\tloot\tres\tfix\tctrl\trate\thit\ti1\tw1\ti2\tw2",
                   rewardRows);
        return mRewards.loadRewards((mDir.path() + "/r/").c_str());
    }

    RewardSet mRewards;
    std::deque<Engine::Int32> mDraws;
};

TEST_F(Rewards, FixedControlledAndWeightedItems) {
    // The row gives two weighted draws, 50 of resource 3, a fixed item 5001, a controlled item
    // 7001 with rate 100 and a guarantee after 3 misses, then weights 30 and 70.
    ASSERT_TRUE(load({"1\t2\t3,50\t5,5001,2\t7,7001,1\t100\t3\t5,5001,1\t30\t5,5002,4\t70"}));
    ASSERT_TRUE(mRewards.isValid(1));
    struct Case {
        const char* mName;
        Engine::Int32 mMisses;
        std::vector<Engine::Int32> mDraws;  // the controlled draw (when one is made), then loot
        Engine::Int32 mControlled;
        std::vector<Engine::Int32> mItemIDs;
    };
    // The controlled item needs a draw below its rate: 99 hits and 100 misses. At 3 misses it is
    // granted without a draw, so only the loot draws are listed. For loot, 30 still falls to 5001
    // and 31 is the first value for 5002.
    const Case cases[] = {
        {"missed chance", 0, {100, 1, 100}, 0, {5001, 5001, 5002}},
        {"hit chance", 0, {99, 30, 31}, 1, {5001, 7001, 5001, 5002}},
        {"guaranteed after misses", 3, {31, 31}, 1, {5001, 7001, 5002, 5002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        mDraws.assign(c.mDraws.begin(), c.mDraws.end());
        Engine::Int32 controlled = 0;
        std::vector<Item::ItemBase> items;
        std::vector<RewardSet::RewardResInfo> resources;
        ASSERT_TRUE(mRewards.calItem(1, c.mMisses, controlled, items, resources));
        // Leftover draws would mean that fewer were made than planned; the random source catches
        // the opposite case.
        EXPECT_TRUE(mDraws.empty());
        EXPECT_EQ(c.mControlled, controlled);
        std::vector<Engine::Int32> ids;
        // Only ids are compared, so the fixed yield of two units counts as one entry.
        for (const Item::ItemBase& item : items) ids.push_back(item.mID);
        EXPECT_EQ(c.mItemIDs, ids);
        ASSERT_EQ(1u, resources.size());
        EXPECT_EQ(3, resources[0].mResID);
        EXPECT_EQ(50, resources[0].mNum);
    }
    Engine::Int32 controlled = 0;
    std::vector<Item::ItemBase> items;
    std::vector<RewardSet::RewardResInfo> resources;
    EXPECT_FALSE(mRewards.calItem(2, 0, controlled, items, resources));
}

TEST_F(Rewards, AtlasLootNamesTheDungeonsOfEveryYield) {
    // Item 5001 is a fixed yield of reward 1 and 7001 a weighted one, so both kinds must be
    // indexed under dungeons 11 and 12.
    ASSERT_TRUE(load({"1\t1\t\t5,5001,2\t\t0\t0\t7,7001,1\t10", "2\t0\t\t5,5002,1\t\t0\t0"}));
    for (Engine::Int32 id : {5001, 7001}) {
        SCOPED_TRACE(id);
        EXPECT_EQ((std::map<Engine::Int32, Engine::Int32>{{11, 0}, {12, 0}}),
                  mRewards.getAtlasLoot(id));
    }
    EXPECT_TRUE(mRewards.getAtlasLoot(5002).empty());  // reward 2 has no dungeon
    EXPECT_TRUE(mRewards.getAtlasLoot(9999).empty());
}

TEST_F(Rewards, LoadRefusals) {
    struct Case {
        std::vector<std::string> mRows;
        const char* mLine;
    };
    // The first row asks for two weighted items but offers one, and the second case repeats an id.
    // Either fault makes the whole load fail.
    const Case cases[] = {
        {{"1\t2\t\t\t\t0\t0\t5,5001,1\t10"},
         "Load commonreward failed because of id 1 lootNum is invalid."},
        {{"1\t0", "1\t0"}, "Load reward failed because of id 1 repeated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLine);
        // A new set for each case keeps rewards of an earlier load from causing the refusal.
        RewardSet rewards;
        writeTable("r/dungeon.txt", "id", {});
        writeTable("r/commonReward.txt", "id", c.mRows);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(rewards.loadRewards((mDir.path() + "/r/").c_str()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.mLine)) << out;
    }
    // A cell that does not parse is logged; the row stays without that part.
    testing::internal::CaptureStdout();
    // Three cells are bad: the resource lacks its amount, the fixed item has unknown type 9, and
    // the controlled item lacks its count. The load still succeeds.
    ASSERT_TRUE(load({"1\t0\t3\t9,9,9\t5,5001\t0\t0"}));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("RewardSet 3 parse failed.")) << out;
    EXPECT_NE(std::string::npos, out.find("Load reward failed because of ItemType 9:9 is invalid."))
        << out;
    EXPECT_NE(std::string::npos, out.find("RewardSet 5,5001 parse failed.")) << out;
    EXPECT_TRUE(mRewards.isValid(1));
    RewardSet missing;
    EXPECT_FALSE(missing.loadRewards((mDir.path() + "/none/").c_str()));
    mRewards.clearAllRewards();
    EXPECT_FALSE(mRewards.isValid(1));
}

}  // namespace
