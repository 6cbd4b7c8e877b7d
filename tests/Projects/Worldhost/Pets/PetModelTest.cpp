/*
 * Checks how a pet's numbers are built up from its template to its battle point, and how the pool
 * hands out and frees pets. The fixture loads weights, skill powers, templates and stage skills
 * first, because the pets of the tests are built from them. Values pass through layers: basic
 * attributes, the share added by the stage, a cached sum of both, then the talents on top; the
 * battle point is computed from the result and cached too. Several tests change a lower layer and
 * read an upper one, to pin down which reads see the change.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/PetWorld.h"

namespace {

// Weights of job 1 make a pet's battle point Life / 10 + Attack + Defence * 80 / 100; other
// jobs weigh differently and must not count.
class PetModel : public PetWorld {
protected:
    void SetUp() override {
        ASSERT_TRUE(mPower.loadConfig(
            writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo",
                       {"1\t10\t100\t80\t50\t50\t40\t40", "2\t1000\t1000\t1000\t0\t0\t0\t0"})
                .c_str()));
        // Skill 5003 has a power of 1000, so counting it while it stands at level 0 would show at
        // once in a battle point. Skills 5009 and 5100 have no row here on purpose of the cases
        // below: they must add nothing.
        ASSERT_TRUE(
            mSkills.loadTemplates(writeTable("skillinfo.txt", "id\tname\tpower",
                                             {"5001\ts1\t7", "5002\ts2\t3", "5003\ts3\t1000"})
                                      .c_str()));
        ASSERT_TRUE(loadTemplates(
            {petRow(1001, {1000, 100, 50, 1, 2, 3, 4, 5, 6, 7, 8}, 5001, "5002;5009", "5003"),
             petRow(1002, {2000, 200, 100}, 5001), petRow(2001, {1000, 100, 50}, 5001)},
            {"1\t1\t20\t10\t10\t10\t10\t10\t10", "1\t2\t50\t50\t50\t50\t50\t50\t50",
             "2\t1\t20\t10\t10\t10\t10\t10\t10"}));
        // Stage 2 grants 5002, which template 1001 already has, and 5100, which it lacks, so the
        // merge is tested with and without an overlap.
        ASSERT_TRUE(loadStrengthen({}, {}, {}, {"1\t2\t5002;5100", "1\t1\t"}));
        mPlayer = makePlayer("Keeper", 30);
    }

    Player* mPlayer = nullptr;
};

TEST_F(PetModel, SettersKeepValuesWithinTheBounds) {
    Pet* pet = givePet(mPlayer, 1001);
    ASSERT_NE(nullptr, pet);
    pet->setLife(-5);
    EXPECT_EQ(0, pet->getLife());
    pet->setTalentAttackPercent(std::numeric_limits<Engine::Int32>::max());
    EXPECT_EQ(2000000000, pet->getTalentAttackPercent());
    pet->setDodge(5);
    pet->addDodge(-10);
    EXPECT_EQ(0, pet->getDodge());
    // The plain sum, 1999999999 + 2147483647, does not fit in 32 bits, so the adder has to limit
    // the result without wrapping to a negative number.
    pet->setTrainHit(1999999999);
    pet->addTrainHit(std::numeric_limits<Engine::Int32>::max());
    EXPECT_EQ(2000000000, pet->getTrainHit());
    pet->addTalentShieldCDPercent(-1);
    EXPECT_EQ(0, pet->getTalentShieldCDPercent());
}

TEST_F(PetModel, NewPetTakesItsTemplateAndTheFirstStage) {
    // The text of 70 characters is cut to 63.
    Pet* pet = mPets.getPet(mPets.addPet(1001, std::string(70, 'u').c_str()));
    ASSERT_NE(nullptr, pet);
    EXPECT_EQ(std::string(63, 'u'), pet->getUUID());
    EXPECT_EQ(1001, pet->getID());
    EXPECT_STREQ("Pet1001", pet->getName());
    EXPECT_EQ(1, pet->getJob());
    EXPECT_EQ(2, pet->getQuality());
    EXPECT_EQ(1, pet->getLevel());
    EXPECT_EQ(1, pet->getStage());
    EXPECT_EQ(-1, pet->getOrder()) << "never in a slot";
    EXPECT_EQ(pet->getIndex(), pet->getTalentTree().getPetIndex());
    EXPECT_EQ(1000, pet->getLife());
    EXPECT_EQ(8, pet->getShieldCD());
    // Stage 1: 20 % of Life, 10 % of the other basic attributes (truncated), nothing beyond
    // Dodge.
    const Engine::Int32 train[] = {200, 10, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    for (Engine::Int32 attribute = 0; attribute < Pet::PA_Count; ++attribute) {
        SCOPED_TRACE(attribute);
        EXPECT_EQ(train[attribute], pet->getAttribute(Pet::AL_Train, attribute));
    }
    // A stage without a template keeps the values of the last one applied.
    pet->setStage(2);
    // Stage 2 gives 50 % of the basic Life: 1000 * 50 / 100 = 500.
    EXPECT_EQ(500, pet->getTrainLife());
    pet->setStage(3);
    // The stage number moves on even though job 1 has no row for stage 3.
    EXPECT_EQ(3, pet->getStage());
    EXPECT_EQ(500, pet->getTrainLife());
}

TEST_F(PetModel, PoolRefusesUnknownTemplatesAndIgnoresBadIndexes) {
    ASSERT_NE(nullptr, givePet(mPlayer, 1001));
    const Engine::Int32 used = mPets.getUsed();
    // A refused template must not use up a slot, hence the count taken before and compared after.
    EXPECT_EQ(-1, mPets.addPet(1999, nullptr));
    EXPECT_EQ(used, mPets.getUsed());
    EXPECT_EQ(nullptr, mPets.getPet(-1));
    EXPECT_EQ(nullptr, mPets.getPet(kPoolSize));
    mPets.removePet(-1);
    mPets.removePet(kPoolSize);
    mPets.removePet(kPoolSize - 1);  // free
    EXPECT_EQ(used, mPets.getUsed());
    // Every slot taken: -1 without a message.
    while (mPets.hasFreeSlot()) ASSERT_GE(mPets.addPet(1002, nullptr), 0);
    EXPECT_EQ(-1, mPets.addPet(1002, nullptr));
}

TEST_F(PetModel, FinalValuesLayerTalentsOverTheCachedBaseAndStage) {
    Pet* pet = givePet(mPlayer, 1001);
    ASSERT_NE(nullptr, pet);
    pet->setTalentLifePercent(10);
    pet->setTalentLife(50);
    // Base and stage give 1000 + 200 = 1200; the talent percent applies to that sum (120) and the
    // flat talent value comes last (50), which makes 1370.
    EXPECT_EQ(1370, pet->getFinalLife());
    // The cached base + stage value stays until a forced battle point.
    pet->setLife(2000);
    // The stage share stays at the 200 worked out when the stage was applied; setLife does not
    // scale it again.
    EXPECT_EQ(2200, pet->getCalculatedLife());
    EXPECT_EQ(1370, pet->getFinalLife());
    (void)pet->getBattlePoint(true);
    // The forced battle point refreshes the cached sum to 2200, so the final value is 2200 + 220 +
    // 50.
    EXPECT_EQ(2470, pet->getFinalLife());
    // A calculated value of 0 is computed again on every read.
    Pet* plain = givePet(makePlayer("Other", 30), 1002);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(0, plain->getFinalCritical());
    plain->setCritical(30);
    EXPECT_EQ(30, plain->getFinalCritical());
    // Near the bound the products are taken in 64 bits and the result kept at the bound.
    plain->setAttack(2000000000);
    // The product 2000000000 * 2000000000 is 4 * 10^18, which still fits in a signed 64-bit
    // integer but is far beyond 32 bits.
    plain->setTalentAttackPercent(2000000000);
    plain->setTalentAttack(2000000000);
    (void)plain->getBattlePoint(true);
    EXPECT_EQ(2000000000, plain->getFinalAttack());
    EXPECT_EQ(2000000000, plain->getBattlePoint(false));
}

TEST_F(PetModel, BattlePointUsesJobOneWeightsAndTemplateSkills) {
    const struct {
        Engine::Int32 mTemplate;
        Engine::Int32 mPoint;
    } cases[] = {
        // finals 1200, 110, 55: 120 + 110 + 44; skills 5001 (7) and 5002 (3); 5009 unknown,
        // 5003 at level 0; the stage skill 5100 does not count.
        {1001, 284},
        // Job 2 with the same values: weighed as job 1; its one skill 5001.
        {2001, 281},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mTemplate);
        Pet* pet = givePet(makePlayer("Owner" + std::to_string(c.mTemplate), 30), c.mTemplate);
        ASSERT_NE(nullptr, pet);
        EXPECT_EQ(c.mPoint, pet->getBattlePoint(false));
        // Computed afresh, pet 1001 would now reach 150 + 150 + 60 + 10 = 370; the unforced read
        // must still give 284.
        pet->setStage(2);
        EXPECT_EQ(c.mPoint, pet->getBattlePoint(false)) << "cached";
    }
}

TEST_F(PetModel, SkillsOfTheStageJoinAtLevelOneAndTalentLevelsOnlyRaiseTemplateSkills) {
    Pet* pet = givePet(mPlayer, 1001);
    ASSERT_NE(nullptr, pet);
    Pet::SkillMap skills;
    pet->getAllSkill(skills);
    // The template's own skills come at level 1, its listed ones at 0, and 5009 is kept although
    // no skill power is known for it.
    EXPECT_EQ((Pet::SkillMap{{5001, 1}, {5002, 1}, {5003, 0}, {5009, 1}}), skills);
    pet->setStage(2);
    pet->getAllSkill(skills);
    EXPECT_EQ((Pet::SkillMap{{5001, 1}, {5002, 1}, {5003, 0}, {5009, 1}, {5100, 1}}), skills);

    pet->AddTalentSkillLevel(5100, 2);  // the stage's only
    pet->AddTalentSkillLevel(0, 2);
    pet->AddTalentSkillLevel(5002, 2);
    pet->AddTalentSkillLevel(5001, 1);
    pet->AddTalentSkillLevel(5001, -4);
    // Additions for 5100 and for id 0 are dropped. For 5001 the sum 1 - 4 stops at 0, and the
    // entry remains in the map with that value.
    EXPECT_EQ((Pet::SkillMap{{5001, 0}, {5002, 2}}), pet->getSkillTalentAddition());
    pet->setTalentDodge(4);
    pet->setTalentHitPercent(9);
    const Engine::Int32 point = pet->getBattlePoint(false);
    pet->clearTalentAddition();
    EXPECT_TRUE(pet->getSkillTalentAddition().empty());
    EXPECT_EQ(0, pet->getTalentDodge());
    EXPECT_EQ(0, pet->getTalentHitPercent());
    EXPECT_EQ(point, pet->getBattlePoint(false)) << "the battle point stays cached";
}

}  // namespace
