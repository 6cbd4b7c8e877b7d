/*
 * Drives pet invoking, upgrading, advancing and smelting through mPetStrengthen on small
 * hand-written tables, then compares the pet, the player's money and material, and the log records
 * with worked-out numbers. SetUp must load the templates and cost rows before a test makes a pet,
 * because a pet's level and Life come from its template. Tests hand out material with give, run
 * one operation and count what is left with units. Refusals are checked for side effects too,
 * since a cost taken before a failed check would show up there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PetWorld.h"

namespace {

// Keys for logsOf. The records' first parameter tells the operations apart: the tests expect 4
// after an upgrade and 23 after a smelt.
constexpr Engine::Int32 kLogMoneyGained = 11;
constexpr Engine::Int32 kLogItemFlow = 14;
constexpr Engine::Int32 kLogMoneySpent = 17;

// Job 1 has levels 1..10 (Life 100 per level) and stages 1..3; job 3 can be invoked but has
// no templates. Levels 1 and 2 cost 100 and 101 money and 5 and 1 units of material 5001,
// level 3 one unit of 5002, level 5 313 units of 5003 (stack size 99); the others are free.
class PetGrowth : public PetWorld {
protected:
    void SetUp() override {
        std::vector<std::string> pets;
        // A template's id is 1000 plus its level, so tests read the level off the id: 1003 is
        // level 3 with Life 300.
        for (Engine::Int32 level = 1; level <= 10; ++level)
            pets.push_back(petRow(1000 + level, {100 * level, 10 * level}, 5001));
        // Stage rows hold the job, the stage and seven percentages of the base values. At level 2,
        // Life 200 with the 10 of stage 1 gives a train Life of 20.
        ASSERT_TRUE(loadTemplates(
            pets, {"1\t1\t10\t10\t10\t10\t10\t10\t10", "1\t2\t50\t50\t50\t50\t50\t50\t50",
                   "1\t3\t100\t100\t100\t100\t100\t100\t100"}));
        // Each row is keyed by the level being left, so the row of level 1 pays for the step from
        // 1 to 2. A material is written as type, id and number.
        std::vector<std::string> upgrade = {"1\t100\t5,5001,5", "2\t101\t5,5001,1",
                                            "3\t0\t5,5002,1", "4\t0\t", "5\t0\t5,5003,313"};
        for (Engine::Int32 level = 6; level <= 10; ++level)
            upgrade.push_back(std::to_string(level) + "\t0\t");
        // Job 2 has no invoke row, while job 3 has one without a template behind it, which gives
        // two different ways to fail. The advance rows reach stage 4, one beyond the stages that
        // have values.
        ASSERT_TRUE(loadStrengthen({"1\t5,5001,2", "3\t5,5001,1"}, upgrade,
                                   {"1\t1\t5,5002,3", "1\t2\t", "1\t3\t5,5002,1", "1\t4\t"}, {}));
        for (Engine::Int32 id : {5001, 5002}) addTemplate(Item::IMT_Material, id, 999);
        // The small stack size makes a refund of 250 units split into several stacks.
        addTemplate(Item::IMT_Material, 5003, 99);
        // Level 30 is above each pet level in the tables, so the level limit stays out of the way
        // until a test lowers it.
        mPlayer = makePlayer("Keeper", 30);
    }

    Engine::Int32 units(Engine::Int32 id) const {
        return mPlayer->getItemNum(Item::IMT_Material, id);
    }
    // Two calls leave two separate stacks, which the tests use to check spending across stacks. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
    void give(Engine::Int32 id, Engine::Int32 num) {
        ASSERT_NE(nullptr, giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, id, num, 999));
    }

    Player* mPlayer = nullptr;
};

TEST_F(PetGrowth, InvokeTakesTheMaterialAcrossStacksOnlyWhenThePetCanBeMade) {
    Engine::Int32 index = -1;
    EXPECT_EQ(Err_Unknown, mPetStrengthen.invoke(mPlayer, 2, index)) << "no invoke row";
    give(5001, 1);
    EXPECT_EQ(Err_NotEnoughMaterial, mPetStrengthen.invoke(mPlayer, 1, index));
    // Job 3 costs one unit and one is held, so a shortage cannot explain this refusal; the count
    // below shows that the unit was kept.
    EXPECT_EQ(Err_Unknown, mPetStrengthen.invoke(mPlayer, 3, index)) << "no level-1 template";
    EXPECT_EQ(1, units(5001));
    give(5001, 1);
    ASSERT_EQ(Err_Ok, mPetStrengthen.invoke(mPlayer, 1, index));
    EXPECT_EQ(0, units(5001)) << "both stacks spent";
    Pet* pet = mPets.getPet(index);
    ASSERT_NE(nullptr, pet);
    EXPECT_TRUE(mPlayer->hasPet(index));
    EXPECT_EQ(1001, pet->getID());
    EXPECT_STREQ(mPlayer->getUUID(), pet->getPlayerUUID());

    // A full pool refuses before the material is taken.
    while (mPets.hasFreeSlot()) ASSERT_GE(mPets.addPet(1002, nullptr), 0);
    give(5001, 2);
    Player* other = makePlayer("Other", 30);
    // The other player holds exactly the two units that job 1 costs, so the refusal comes from the
    // full pool and not from missing material.
    ASSERT_NE(nullptr, giveItem(other, Item::IMT_Material, Item::IST_Material, 5001, 2, 999));
    EXPECT_EQ(Err_Unknown, mPetStrengthen.invoke(other, 1, index));
    EXPECT_EQ(2, other->getItemNum(Item::IMT_Material, 5001));
}

TEST_F(PetGrowth, UpgradeRefusesInTheOrderOfItsChecksWithoutCharging) {
    mPlayer->setMoney(1000);
    give(5001, 10);
    // The level 5 pet would also need 313 units of 5003 that the player lacks, yet the level
    // refusal is reported, so that check precedes the material. In the last case 99 money is one
    // short of the price, while 10 units cover the 5 needed.
    const struct {
        const char* mName;
        Engine::Int32 mTemplate;
        Engine::Int32 mPlayerLevel;
        Engine::Int32 mMoney;
        Error mResult;
    } cases[] = {
        {"the last level", 1010, 30, 1000, Err_Max},
        {"pet at the player's level", 1005, 5, 1000, Err_LevelLimitation},
        {"money short", 1001, 30, 99, Err_NotEnoughMoney},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // The owner is a separate level 1 player. The expected results therefore depend on the
        // level and money of the player passed to upgrade, not on the owner's.
        Pet* pet = givePet(makePlayer(c.mName, 1), c.mTemplate);
        ASSERT_NE(nullptr, pet);
        mPlayer->setLevel(c.mPlayerLevel);
        mPlayer->setMoney(c.mMoney);
        EXPECT_EQ(c.mResult, mPetStrengthen.upgrade(mPlayer, pet));
        EXPECT_EQ(c.mTemplate, pet->getID());
        EXPECT_EQ(c.mMoney, mPlayer->getMoney());
        EXPECT_EQ(10, units(5001));
    }
    mPlayer->setLevel(30);
    mPlayer->setMoney(1000);
    Pet* pet = givePet(mPlayer, 1002);
    ASSERT_NE(nullptr, pet);
    // This player can pay the 101 money but holds no material. The empty log afterwards shows that
    // no money was spent before the material check failed.
    Player* poor = makePlayer("Poor", 30);
    poor->setMoney(1000);
    EXPECT_EQ(Err_NotEnoughMaterial, mPetStrengthen.upgrade(poor, pet));
    EXPECT_TRUE(logsOf(kLogMoneySpent).empty());
}

TEST_F(PetGrowth, UpgradeChargesMoneyAndMaterialAndTakesTheNextTemplate) {
    mPlayer->setMoney(1000);
    // Two stacks of 3 against a cost of 5: neither is enough alone, and one unit remains.
    give(5001, 3);
    give(5001, 3);
    Pet* pet = givePet(mPlayer, 1001);
    ASSERT_NE(nullptr, pet);
    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 2));
    ASSERT_EQ(Err_Ok, mPetStrengthen.upgrade(mPlayer, pet));
    EXPECT_EQ(1002, pet->getID());
    EXPECT_EQ(2, pet->getLevel());
    EXPECT_EQ(200, pet->getLife());
    EXPECT_EQ(20, pet->getTrainLife()) << "the stage follows the new base";
    EXPECT_EQ(2, pet->getOrder());
    EXPECT_EQ(900, mPlayer->getMoney());
    EXPECT_EQ(1, units(5001)) << "taken across both stacks";
    const auto spent = logsOf(kLogMoneySpent);
    ASSERT_EQ(1u, spent.size());
    // The second parameter is the amount spent and the fourth the money left: 1000 - 100 = 900.
    EXPECT_EQ((std::vector<Engine::Int32>{4, 100, 0, 900}),
              (std::vector<Engine::Int32>(spent[0].mParams, spent[0].mParams + 4)));
    // Level 4 costs nothing: no charge, no log.
    Pet* free = givePet(makePlayer("Free", 1), 1004);
    ASSERT_EQ(Err_Ok, mPetStrengthen.upgrade(mPlayer, free));
    EXPECT_EQ(1005, free->getID());
    EXPECT_EQ(1u, logsOf(kLogMoneySpent).size());
    // From level 9 to the last level.
    Pet* high = givePet(makePlayer("High", 1), 1009);
    EXPECT_EQ(Err_Ok, mPetStrengthen.upgrade(mPlayer, high));
    EXPECT_EQ(10, high->getLevel());
}

TEST_F(PetGrowth, AdvanceTakesTheStageMaterialAndStopsBeforeAStageWithoutValues) {
    Pet* pet = givePet(mPlayer, 1001);
    ASSERT_NE(nullptr, pet);
    EXPECT_EQ(Err_NotEnoughMaterial, mPetStrengthen.advance(mPlayer, pet));
    // Four units cover the 3 for leaving stage 1 and leave the one that the row of stage 3 asks
    // for, so the refusal at stage 3 cannot be a shortage.
    give(5002, 4);
    ASSERT_EQ(Err_Ok, mPetStrengthen.advance(mPlayer, pet));
    EXPECT_EQ(2, pet->getStage());
    EXPECT_EQ(50, pet->getTrainLife());
    EXPECT_EQ(1, units(5002));
    // Stage 2 costs nothing (a row without a valid material).
    ASSERT_EQ(Err_Ok, mPetStrengthen.advance(mPlayer, pet));
    EXPECT_EQ(3, pet->getStage());
    EXPECT_EQ(100, pet->getTrainLife());
    // Stage 4 has a cost row but no values: refused before the material is taken.
    EXPECT_EQ(Err_Max, mPetStrengthen.advance(mPlayer, pet));
    EXPECT_EQ(3, pet->getStage());
    EXPECT_EQ(1, units(5002));
    // A job without advance rows.
    mPets.getPet(pet->getIndex())->setJob(7);
    // No rows for the job gives a different code from a job whose stages have run out.
    EXPECT_EQ(Err_Unknown, mPetStrengthen.advance(mPlayer, pet));
}

TEST_F(PetGrowth, SmeltRefundsHalfTheMoneyAndMostOfTheMaterialOfTheLevels) {
    Pet* pet = givePet(mPlayer, 1003);
    ASSERT_NE(nullptr, pet);
    ASSERT_TRUE(mPlayer->equipPet(pet->getIndex(), 1));
    const std::string uuid = pet->getUUID();
    pet->setStage(2);
    // Starting at -1 makes it visible that the call writes the amount.
    Engine::Int32 money = -1;
    PetStrengthen::MaterialMap materials;
    ASSERT_EQ(Err_Ok, mPetStrengthen.getSmeltReturn(mPlayer, pet, money, materials));
    // 201 x 0.5 = 100.5 and (5 + 1) x 0.8 = 4.8, truncated.
    EXPECT_EQ(100, money);
    EXPECT_EQ((PetStrengthen::MaterialMap{{Item::IMT_Material, {{5001, 4}}}}), materials);

    // The query above paid nothing out; the refund is added here, 7 + 100 = 107.
    mPlayer->setMoney(7);
    ASSERT_EQ(Err_Ok, mPetStrengthen.smelt(mPlayer, pet));
    EXPECT_EQ(1001, pet->getID());
    EXPECT_EQ(1, pet->getLevel());
    EXPECT_EQ(100, pet->getLife());
    EXPECT_EQ(50, pet->getTrainLife()) << "the stage stays";
    EXPECT_EQ(2, pet->getStage());
    EXPECT_EQ(uuid, pet->getUUID());
    EXPECT_EQ(1, pet->getOrder());
    EXPECT_TRUE(mPlayer->hasPet(pet->getIndex()));
    EXPECT_EQ(107, mPlayer->getMoney());
    EXPECT_EQ(4, units(5001));
    const auto gained = logsOf(kLogMoneyGained);
    ASSERT_EQ(1u, gained.size());
    EXPECT_EQ((std::vector<Engine::Int32>{23, 100, 0, 107}),
              (std::vector<Engine::Int32>(gained[0].mParams, gained[0].mParams + 4)));
    ASSERT_EQ(1u, logsOf(kLogItemFlow).size());
    EXPECT_EQ(4, logsOf(kLogItemFlow)[0].mParams[3]);

    // Level 1 now: nothing to smelt, nothing to refund.
    EXPECT_EQ(Err_Invalid, mPetStrengthen.smelt(mPlayer, pet));
    // A refused query still resets its outputs: money falls from 100 to 0 and the map is emptied.
    EXPECT_EQ(Err_Unknown, mPetStrengthen.getSmeltReturn(mPlayer, pet, money, materials));
    EXPECT_EQ(0, money);
    EXPECT_TRUE(materials.empty());
    EXPECT_EQ(Err_Failed, mPetStrengthen.getSmeltReturn(nullptr, pet, money, materials));
}

TEST_F(PetGrowth, SmeltDeliversFullStacksAndRaisesSmallRefundsToOne) {
    // A level 6 pet refunds the rows of levels 1 to 5 together, so 5001 comes to 5 + 1 = 6 units
    // and 4 after truncation.
    Pet* pet = givePet(mPlayer, 1006);
    ASSERT_NE(nullptr, pet);
    ASSERT_EQ(Err_Ok, mPetStrengthen.smelt(mPlayer, pet));
    // 313 x 0.8 = 250.4 units of a stack size of 99: three new stacks; one unit of 5002 at
    // 0.8 is raised to 1.
    EXPECT_EQ(250, units(5003));
    EXPECT_EQ(1, units(5002));
    EXPECT_EQ(4, units(5001));
    std::vector<Engine::Int32> delivered;
    for (const DbLogRecord& record : logsOf(kLogItemFlow)) {
        EXPECT_EQ(23, record.mParams[0]);
        if (record.mParams[2] == 5003) delivered.push_back(record.mParams[3]);
    }
    // Full stacks come first and the rest last: 99 + 99 + 52 = 250.
    EXPECT_EQ((std::vector<Engine::Int32>{99, 99, 52}), delivered);
    EXPECT_EQ(5, 20 - mPlayer->getBagFreeSpace()) << "5001, 5002 and three stacks of 5003";
}

TEST_F(PetGrowth, SmeltRefusalsChangeNothing) {
    Pet* talented = givePet(mPlayer, 1003);
    ASSERT_NE(nullptr, talented);
    talented->getTalentTree().setActivations(1, 1);
    Player* young = makePlayer("Young", 2);
    Pet* high = givePet(young, 1003);
    ASSERT_NE(nullptr, high);
    Player* full = makePlayer("Full", 30, 1);
    // The single bag slot is taken by an unrelated item, so the refund of 5001 has nowhere to go.
    ASSERT_NE(nullptr, giveItem(full, Item::IMT_Material, Item::IST_Material, 5009, 1));
    Pet* crowded = givePet(full, 1003);
    ASSERT_NE(nullptr, crowded);
    const struct {
        const char* mName;
        Player* mPlayer;
        Pet* mPet;
        Error mResult;
    } cases[] = {
        {"talents activated", mPlayer, talented, Err_Cannot},
        {"pet above the player's level", young, high, Err_Invalid},
        {"no room for the refund", full, crowded, Err_NotEnouthSpace},
        {"no player", nullptr, talented, Err_Failed},
    };
    // The last case pairs a null player with the pet that has talents. It expects Err_Failed and
    // not Err_Cannot, so the player is checked first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        EXPECT_EQ(c.mResult, mPetStrengthen.smelt(c.mPlayer, c.mPet));
        EXPECT_EQ(1003, c.mPet->getID());
    }
    EXPECT_TRUE(logsOf(kLogMoneyGained).empty());
}

}  // namespace
