/*
 * Checks how a role's attributes are built from separate layers: base value, training, equipment,
 * stones and science, each with its own getter, and the final value that combines them. Each test
 * makes a role through the CharacterWorld fixture, feeds one layer and reads the result. The
 * layers are not live: a change to a casket, a stone slot or the science map shows up only after
 * the matching calculate call, and a final value only after getBattlePoint(true). Several tests
 * probe the numeric limits, where results must clamp or saturate rather than wrap.
 */
#include <gtest/gtest.h>

#include <climits>

#include "support/CharacterWorld.h"

namespace {

class RoleLayers : public CharacterWorld {
protected:
    // Job 1 training rows of levels 1 and 2: every column of level 2 differs from level 1.
    void loadTraining() {
        StrengthenTables tables;
        // The last seven columns are the training values in attribute order. Level 2 holds 10 to
        // 70, so a value read back reveals both the level and the column it came from.
        tables.mTrain = {"1\t1\t100\t1\t1\t1\t1\t1\t1\t1", "1\t2\t100\t10\t20\t30\t40\t50\t60\t70"};
        tables.mAdvance = {"1\t0\t1\t1\t100\t0\t", "1\t0\t2\t20\t110\t0\t", "1\t1\t1\t1\t100\t0\t"};
        loadStrengthen(tables);
    }
};

TEST_F(RoleLayers, FiveTracksDriveSevenAttributes) {
    loadTraining();
    struct Case {
        Role::RoleTrainAttr mTrack;
        std::vector<Engine::Int32> mRaised;  // attributes whose training value rises
    };
    const Case cases[] = {
        {Role::RTA_Life, {Role::MA_Life}},
        {Role::RTA_Attack, {Role::MA_Attack}},
        {Role::RTA_Defence, {Role::MA_Defence}},
        {Role::RTA_Critical, {Role::MA_Critical, Role::MA_Hit}},
        {Role::RTA_Dodge, {Role::MA_AntiCritical, Role::MA_Dodge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mTrack);
        // A fresh role for each track, removed at the end of the pass, so that a track raised
        // earlier cannot colour the next case.
        Role* role = makeRole(nullptr, 1, 1);
        role->setTrainInfo(c.mTrack, {2, 0});
        for (Engine::Int32 a = 0; a < Role::kAttributeCount; ++a) {
            const bool raised = std::find(c.mRaised.begin(), c.mRaised.end(), a) != c.mRaised.end();
            // Attribute a reads column a of the level 2 row: attack is attribute 1 and gives (1 +
            // 1) * 10 = 20. Attributes on other tracks stay at the level 1 value of 1, and those
            // from MA_Count on have no training at all.
            const Engine::Int32 expected = a >= Role::MA_Count ? 0 : raised ? (a + 1) * 10 : 1;
            EXPECT_EQ(expected, role->getTrainValue(a)) << "attribute " << a;
            EXPECT_EQ(a >= Role::MA_Count ? 0 : raised ? 2 : 1, role->getTrainLv(a));
        }
        mRoles.removeRole(role->getIndex());
    }
}

TEST_F(RoleLayers, AMissingTrackIsCreatedAtLevelOne) {
    Role* role = bareRole(1001);
    ASSERT_NE(nullptr, role);
    EXPECT_EQ(0, role->getTrainDodgeLv());
    Role::RoleTrainInfo info{7, 7};
    // The read itself creates the track, so the level must be checked as 0 before this call. The
    // 7s in info show that both fields are overwritten.
    ASSERT_TRUE(role->getTrainInfo(Role::RTA_Dodge, info));
    EXPECT_EQ(1, info.mLevel);
    EXPECT_EQ(0, info.mExp);
    EXPECT_EQ(1, role->getTrainAntiCriticalLv());
    // Valid tracks run from 0 to 4; both neighbours of that range are refused for reading, and 5
    // for writing too.
    EXPECT_FALSE(role->getTrainInfo(5, info));
    EXPECT_FALSE(role->getTrainInfo(-1, info));
    EXPECT_FALSE(role->setTrainInfo(5, info));
    EXPECT_EQ(0, role->getTrainValue(Role::MA_Dodge));  // no training table loaded
}

TEST_F(RoleLayers, BaseValuesStayInRangeWithoutWrapping) {
    Role* role = makeRole(nullptr, 1, 1);
    struct Case {
        const char* mName;
        Engine::Int32 mStart;
        Engine::Int32 mDelta;
        Engine::Int32 mExpected;
    };
    // Set and add both clamp to 0..2000000000. 1999999990 + 100 still fits in 32 bits yet is cut
    // to the bound, while 2000000000 + INT_MAX would not fit, so the sum must be limited before it
    // can wrap.
    const Case cases[] = {
        {"negative set", -5, 0, 0},
        {"above the bound", INT_MAX, 0, 2000000000},
        {"sum past the bound", 1999999990, 100, 2000000000},
        {"delta that would wrap", 2000000000, INT_MAX, 2000000000},
        {"below zero", 10, INT_MIN, 0},
        {"in range", 100, -40, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        role->setAttack(c.mStart);
        role->addAttack(c.mDelta);
        EXPECT_EQ(c.mExpected, role->getAttack());
    }
}

TEST_F(RoleLayers, EquipmentScalesWithCasketLevelAndQuality) {
    loadTraining();
    struct Case {
        Engine::Int32 mLevel;
        Engine::Int32 mQuality;
        Engine::Int32 mAttack;
    };
    // Attack {base 100, add 50, rolled 80}: level 1 adds nothing of mAdd; quality 3 has no
    // advance row and so no coefficient.
    const Case cases[] = {{1, 1, 80}, {3, 1, 80}, {3, 2, 88}, {3, 3, 0}};
    Player* player = makePlayer("Smith", 30);
    Role* role = makeRole(player, 1, 10);
    Item* weapon = giveItem(player, Item::IMT_Weapon, Item::IST_LongWeapon, 1001);
    // The entry for attribute 9 must leave getItemShieldRecover at 0 in every case.
    weapon->setItemAttribute({{Role::MA_Attack, {100, 50, 80}}, {9, {1000, 0, 100}}});
    ASSERT_EQ(Err_Ok, role->setEquipment(weapon));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mLevel << "/" << c.mQuality);
        Role::RoleCasketInfo* casket = role->getCasketInfoByPos(Role::EP_Weapon);
        casket->mLevel = c.mLevel;
        casket->mQuality = c.mQuality;
        // The casket is changed in place through its pointer, so the item layer has to be
        // recomputed for each case. Quality 2 takes the 110 of its advance row: 80 * 110 / 100 =
        // 88.
        role->calculateItemAttr();
        EXPECT_EQ(c.mAttack, role->getItemAttack());
        EXPECT_EQ(0, role->getItemShieldRecover());
    }
}

TEST_F(RoleLayers, HugeValuesSaturateInsteadOfOverflowing) {
    loadTraining();
    ASSERT_TRUE(
        mPower.loadConfig(writeTable("powercos.txt", "job\tl\ta", {"1\t10000\t10000"}).c_str()));
    Player* player = makePlayer("Titan", 30);
    Role* role = makeRole(player, 1, 10);
    role->setAttack(2000000000);
    Item* weapon = giveItem(player, Item::IMT_Weapon, Item::IST_LongWeapon, 1001);
    weapon->setItemAttribute({{Role::MA_Attack, {INT_MAX, INT_MAX, INT_MAX}}});
    ASSERT_EQ(Err_Ok, role->setEquipment(weapon));
    role->getCasketInfoByPos(Role::EP_Weapon)->mLevel = 1000;
    // The forced computation comes first because the getters below read stored results. Base
    // 2000000000 plus an item share of INT_MAX exceeds 32 bits, so the sum has to stop at INT_MAX.
    EXPECT_EQ(INT_MAX, role->getBattlePoint(true));
    EXPECT_EQ(INT_MAX, role->getItemAttack());
    EXPECT_EQ(INT_MAX, role->getFinalAttack());
    role->SetOtherRoleSharedAttr(Role::J_Mage, Role::MA_Attack, INT_MAX);
    EXPECT_EQ(INT_MAX, role->getFinalAttack());
    EXPECT_EQ(INT_MAX, role->getFinalIgnoreSharedAttack());
}

TEST_F(RoleLayers, StonesAddTheirBaseInFullOnlyInOpenSlots) {
    loadTraining();
    Player* player = makePlayer("Jeweller", 30);
    Role* role = makeRole(player, 1, 10);
    Role::RoleCasketInfo* casket = role->getCasketInfoByPos(Role::EP_Clothes);
    casket->mLevel = 9;
    casket->mQuality = 4;
    // Slot 2 has to be opened before setStone can fill it.
    role->invokeStone(Role::EP_Clothes, 2);
    Item* stone = giveItem(player, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    // Only the first number of each triple counts for a stone: life gives 50, untouched by the
    // 999, the 10 or the casket's level 9 and quality 4.
    stone->setItemAttribute({{Role::MA_Life, {50, 999, 10}}, {Role::MA_Dodge, {4, 0, 0}}});
    ASSERT_EQ(Err_Ok, role->setStone(stone, Role::EP_Clothes, 2));
    role->calculateStoneAttr();
    EXPECT_EQ(50, role->getStoneLife());
    EXPECT_EQ(4, role->getStoneDodge());
    // A slot that closes again no longer counts.
    casket->mStones[2].isValid = false;
    role->calculateStoneAttr();
    EXPECT_EQ(0, role->getStoneLife());
}

TEST_F(RoleLayers, ScienceCountsFromTheComputationAfterTheMapWasFilled) {
    Player* player = makePlayer("Scholar", 30);
    Role* role = makeRole(player, 1, 10);
    role->calculateSciBuffAttr();
    EXPECT_EQ(0, role->getSciDefence());
    // Buffs on the same attribute add up, 7 + 3 = 10, but reach the role only with the next
    // calculateSciBuffAttr.
    player->setScienceBuff(Role::MA_Defence, 7);
    player->setScienceBuff(Role::MA_Defence, 3);
    player->setScienceBuff(Role::EA_Strike, 100);  // no science beyond the basic seven
    role->calculateSciBuffAttr();
    EXPECT_EQ(10, role->getSciDefence());
    EXPECT_EQ(0, role->getSciStrike());
    // A role without an owner has no science.
    Role* loose = makeRole(nullptr, 1, 10);
    loose->calculateSciBuffAttr();
    EXPECT_EQ(0, loose->getSciDefence());
}

TEST_F(RoleLayers, FinalValuesStayCachedUntilAForcedComputation) {
    loadTraining();
    Player* player = makePlayer("Cached", 30);
    Role* role = makeRole(player, 1, 10);
    role->setLife(500);
    EXPECT_EQ(501, role->getFinalLife());  // base + training level 1
    Item* armor = giveItem(player, Item::IMT_Armor, Item::IST_Clothes, 2001);
    armor->setItemAttribute({{Role::MA_Life, {100, 0, 100}}});
    ASSERT_EQ(Err_Ok, role->setEquipment(armor));
    role->calculateItemAttr();
    EXPECT_EQ(100, role->getItemLife());
    // The item layer already holds 100, yet the final value is still the one computed at the first
    // read. Only the forced computation below adds it: 500 + 1 + 100 = 601.
    EXPECT_EQ(501, role->getFinalLife());
    role->getBattlePoint(true);
    EXPECT_EQ(601, role->getFinalLife());
}

}  // namespace
