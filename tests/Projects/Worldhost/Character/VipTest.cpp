/*
 * Checks VIP levels from two sides: the tables a VipManager loads, and the purchase counters a
 * player keeps as the level moves. SetUp writes both tables into the scratch folder and loads them
 * before making the player. The counter tests never hand mVip to setVipLevel, yet the player's
 * clamping and counter shifts follow its tables, so these must be loaded first.
 */
#include <gtest/gtest.h>

#include "Projects/Worldhost/Character/VipManager.h"
#include "support/CharacterWorld.h"

namespace {

// Five VIP levels (0..4); the vitality allowance grows 1, 2, 3, 5, 8 and the friend limit
// 10 per level; thresholds 60, 300, 1000.
class Vip : public CharacterWorld {
protected:
    void SetUp() override {
        std::vector<std::string> rows;
        const int vitality[] = {1, 2, 3, 5, 8};
        for (int level = 0; level < 5; ++level) {
            // Level 3, for example, becomes 5, 0, 0, 40. The row ends after four columns, which
            // leaves the later counter types without a value.
            std::string row =
                std::to_string(vitality[level]) + "\t0\t0\t" + std::to_string(10 * (level + 1));
            rows.push_back(row);
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on
        // half-loaded tables.
        ASSERT_TRUE(
            mVip.loadBuyNumConfig(writeTable("vip/buynum.txt", "v\tm\ta\tf", rows).c_str()));
        ASSERT_TRUE(mVip.loadVipLevelConfig(
            writeTable("vip/viplevel.txt", "gold", {"60", "300", "1000"}).c_str()));
        mPlayer = makePlayer("Patron", 10);
    }

    VipManager mVip;
    Player* mPlayer = nullptr;
};

TEST_F(Vip, TablesAndThresholds) {
    EXPECT_EQ(4, mVip.getMaxVipLevel());
    EXPECT_EQ(5, mVip.getBuyNum(VipManager::BNT_Vitality, 3));
    EXPECT_EQ(40, mVip.getBuyNum(VipManager::BNT_MaxFriendNum, 3));
    EXPECT_EQ(0, mVip.getBuyNum(VipManager::BNT_Vitality, 5));
    EXPECT_EQ(0, mVip.getBuyNum(VipManager::BNT_Vitality, -1));
    EXPECT_EQ(0, mVip.getBuyNum(VipManager::BNT_GuildBattle, 2)) << "a column the row lacks";
    EXPECT_EQ(300, mVip.getVipLevelInfo(1));
    EXPECT_EQ(-1, mVip.getVipLevelInfo(3));
    struct Case {
        Engine::Int32 mGold;
        Engine::Int32 mLevel;
    };
    // Each threshold is inclusive: 59 stays at level 0 and 60 gives level 1. Three thresholds make
    // 3 the highest level that purchases reach here, although the allowance table goes up to 4.
    const Case cases[] = {{0, 0}, {59, 0}, {60, 1}, {999, 2}, {1000, 3}, {5000, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mGold);
        EXPECT_EQ(c.mLevel, mVip.getVipLevelByGoldMoneyPurchased(c.mGold));
    }
    EXPECT_FALSE(mVip.loadVipLevelConfig((mDir.path() + "/vip/missing.txt").c_str()));
    EXPECT_EQ(300, mVip.getVipLevelInfo(1)) << "a failed load keeps the table";
    mVip.clear();
    EXPECT_EQ(0, mVip.getVipLevelByGoldMoneyPurchased(5000));
}

TEST_F(Vip, LevelChangesShiftThePurchaseCounters) {
    mPlayer->setVipLevel(2);
    // The reset replaces the counter with the level's full allowance, giving the later sums a
    // known start of 3.
    mVip.resetBuyNum(mPlayer);
    EXPECT_EQ(3, mPlayer->getBuyNum(VipManager::BNT_Vitality));
    mPlayer->addBuyNum(VipManager::BNT_Vitality, -2);
    mPlayer->setVipLevel(3);
    EXPECT_EQ(3, mPlayer->getVipLevel());
    EXPECT_EQ(3, mPlayer->getBuyNum(VipManager::BNT_Vitality)) << "1 left - 3 + 5";
    EXPECT_EQ(40, mPlayer->getBuyNum(VipManager::BNT_MaxFriendNum));
    EXPECT_TRUE(mPlayer->hasBuyNum(VipManager::BNT_GuildBattle)) << "every type gets an entry";

    // Moving from level 3 to the clamped 4 turns 3 into 3 - 5 + 8 = 6, the start of the next sum.
    mPlayer->setVipLevel(99);
    EXPECT_EQ(4, mPlayer->getVipLevel()) << "clamped to the top level";
    mPlayer->addVipLevel(-6);
    EXPECT_EQ(-2, mPlayer->getVipLevel()) << "no lower bound";
    EXPECT_EQ(-2, mPlayer->getBuyNum(VipManager::BNT_Vitality)) << "6 - 8 + 0";
    mVip.resetBuyNum(mPlayer);
    EXPECT_EQ(-2, mPlayer->getBuyNum(VipManager::BNT_Vitality)) << "no row to reset from";
}

TEST_F(Vip, PurchaseCountersNeverGoNegative) {
    EXPECT_FALSE(mPlayer->hasBuyNum(VipManager::BNT_Money));
    EXPECT_EQ(0, mPlayer->getBuyNum(VipManager::BNT_Money));
    mPlayer->setBuyNum(VipManager::BNT_Money, 2);
    // 2 - 5 would be -3, but addBuyNum stops at 0. Neither the setter nor the shift on a level
    // change has that floor.
    mPlayer->addBuyNum(VipManager::BNT_Money, -5);
    EXPECT_EQ(0, mPlayer->getBuyNum(VipManager::BNT_Money));
    mPlayer->setBuyNum(VipManager::BNT_Money, -4);
    EXPECT_EQ(-4, mPlayer->getBuyNum(VipManager::BNT_Money)) << "the setter stores as given";
    mPlayer->clear();
    EXPECT_TRUE(mPlayer->getAllBuyNum().empty());
}

}  // namespace
