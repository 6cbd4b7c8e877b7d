/*
 * Checks a pet's talent tree: activating talents, refunding them on a reset, and reading them back
 * from text. An activation is paid by the player passed in, adds to the pet's talent attributes
 * and skills, and leaves log records that the tests compare by their first four parameters. The
 * fixture's talents depend on one another, so the order of activations matters: talent 1 must be
 * complete before 2, and 2 before 4. Points come from the pet's level, which limits how many
 * activations one test can make.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/PetWorld.h"

namespace {

constexpr Engine::Int32 kLogMoneyGained = 11;
constexpr Engine::Int32 kLogItemFlow = 14;
constexpr Engine::Int32 kLogMoneySpent = 17;
constexpr Engine::Int32 kLogPetTalent = 57;

// Job 1's tree: talent 1 (Attack +20, 3 times, 2 points, 1 unit of 5001, free, battle point
// 15), talent 2 (after 1: Life +10 %, 2 times, 10 units and 50 money, battle point 5),
// talent 3 (Defence +5 flat with a percent that does not apply, skill 5002 +2, an item
// count of 0), talent 4 (after 2, free). A level-10 pet of job 1; job 2 has no talents.
class PetTalents : public PetWorld {
protected:
    void SetUp() override {
        // Pet 1010 is of level 10 and carries 5002, the skill talent 3 raises, since talents raise
        // only skills of the template. Pet 2001 has job 2, for which no talents are loaded.
        ASSERT_TRUE(loadTemplates({petRow(1010, {1000, 100, 50}, 5001, "5002"),
                                   petRow(1001, {1000, 100, 50}, 5001), petRow(2001, {10})},
                                  {}));
        TalentRow attack;
        attack.mAttrib = 1;
        attack.mAddition = 20;
        attack.mMaxActivate = 3;
        attack.mBattlePoint = 15;
        attack.mPointCost = 2;
        attack.mMaterials = "5,5001,1";
        TalentRow life;
        life.mId = 2;
        life.mAttrib = 0;
        life.mPercent = 10;
        life.mPrerequisites = "1";
        life.mMaxActivate = 2;
        life.mBattlePoint = 5;
        life.mMaterials = "5,5001,10";
        life.mMoney = 50;
        TalentRow defence;
        defence.mId = 3;
        defence.mAttrib = 2;
        defence.mAddition = 5;
        // Both a flat value and a percent are set, to show that the flat one wins.
        defence.mPercent = 10;
        defence.mSkillID = 5002;
        defence.mSkillAddition = 2;
        defence.mMaterials = "5,5004,0";
        TalentRow last;
        last.mId = 4;
        last.mPrerequisites = "2";
        ASSERT_TRUE(
            loadTalents({talentRow(attack), talentRow(life), talentRow(defence), talentRow(last)}));
        addTemplate(Item::IMT_Material, 5001, 999);
        mPlayer = makePlayer("Keeper", 30);
        mPet = givePet(mPlayer, 1010);
        ASSERT_NE(nullptr, mPet);
    }

    Engine::Int32 units(Engine::Int32 id) const {
        return mPlayer->getItemNum(Item::IMT_Material, id);
    }
    void give(Engine::Int32 id, Engine::Int32 num) {
        // The helper returns void because the ASSERT macros of GoogleTest need that; a failure
        // ends this helper, not the test that called it.
        ASSERT_NE(nullptr, giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, id, num, 999));
    }
    Error activate(Engine::Int32 talent) {
        // The payer is passed separately from the pet, so a test can let mPlayer pay for a pet
        // owned by someone else.
        return mPet->getTalentTree().activateTalent(mPlayer, talent);
    }
    static std::vector<Engine::Int32> params(const DbLogRecord& record) {
        return std::vector<Engine::Int32>(record.mParams, record.mParams + 4);
    }

    Player* mPlayer = nullptr;
    Pet* mPet = nullptr;
};

TEST_F(PetTalents, ActivationsSpendPointsUpToTheMaximum) {
    give(5001, 5);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Err_Ok, activate(1));
    EXPECT_EQ(Err_Invalid, activate(1));
    // Three activations at 2 points use 6 of the 10 points. The other totals are three times the
    // row as well: 3 * 15 battle points and 3 * 20 Attack, with 5 - 3 units left. The text form is
    // talent id, then activation count.
    EXPECT_EQ(4, mPet->getTalentTree().getTalentPointLeft());
    EXPECT_EQ(45, mPet->getTalentTree().getBattlePointAddition());
    EXPECT_EQ(60, mPet->getTalentAttack());
    EXPECT_EQ(2, units(5001));
    EXPECT_EQ("1,3;", mPet->getTalentTree().serialize());
    // A free talent still logs its money, at 0; each activation is logged with the pet.
    const auto spent = logsOf(kLogMoneySpent);
    ASSERT_EQ(3u, spent.size());
    EXPECT_EQ((std::vector<Engine::Int32>{22, 0, 0, 0}), params(spent[0]));
    const auto activated = logsOf(kLogPetTalent);
    ASSERT_EQ(3u, activated.size());
    EXPECT_EQ((std::vector<Engine::Int32>{1, 1010, 1, 1}), params(activated[0]));
    // Without battle-point weights the talents' 45 is the whole battle point.
    EXPECT_EQ(45, mPet->getBattlePoint(true));
}

TEST_F(PetTalents, PrerequisitesMustBeComplete) {
    give(5001, 30);
    mPlayer->setMoney(1000);
    EXPECT_EQ(Err_Invalid, activate(2)) << "talent 1 not activated";
    ASSERT_EQ(Err_Ok, activate(1));
    EXPECT_EQ(Err_Invalid, activate(2)) << "talent 1 not at its maximum";
    ASSERT_EQ(Err_Ok, activate(1));
    ASSERT_EQ(Err_Ok, activate(1));
    ASSERT_EQ(Err_Ok, activate(2));
    // A single activation of a prerequisite is not enough; its maximum must be reached.
    EXPECT_EQ(Err_Invalid, activate(4)) << "talent 2 once of twice";
    ASSERT_EQ(Err_Ok, activate(2));
    EXPECT_EQ(Err_Ok, activate(4));
    // Two activations at 10 % add up to 20 %, and the flat value stays 0 because the row has only
    // a percent. The money falls by 2 * 50.
    EXPECT_EQ(20, mPet->getTalentLifePercent());
    EXPECT_EQ(0, mPet->getTalentLife());
    EXPECT_EQ(900, mPlayer->getMoney());
}

TEST_F(PetTalents, RefusedActivationsChargeNothing) {
    give(5001, 30);
    const struct {
        const char* mName;
        Engine::Int32 mTalent;
        Engine::Int32 mMoney;
        Error mResult;
    } cases[] = {
        {"not in the tree", 9, 1000, Err_NotExist},
        {"money short", 2, 49, Err_Failed},
    };
    // Talent 1 is completed first, at a cost of 3 of the 30 units, so that talent 2 fails for its
    // money and not for its prerequisite.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Err_Ok, activate(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        // 49 is one short of the price of 50.
        mPlayer->setMoney(c.mMoney);
        EXPECT_EQ(c.mResult, activate(c.mTalent));
        EXPECT_EQ(c.mMoney, mPlayer->getMoney());
        EXPECT_EQ(27, units(5001));
    }
    // Not enough points: a level-1 pet and a talent of 2 points.
    Pet* young = givePet(makePlayer("Young", 30), 1001);
    ASSERT_NE(nullptr, young);
    // A level-1 pet has 1 point and the talent costs 2. mPlayer pays, and holds enough units, so
    // points are what is short.
    EXPECT_EQ(Err_Failed, young->getTalentTree().activateTalent(mPlayer, 1));
    EXPECT_EQ(27, units(5001));
    // A job without talents.
    Pet* other = givePet(makePlayer("Other", 30), 2001);
    // A job without a tree gives a different error from an unknown talent in an existing tree, and
    // -1 points keeps it apart from a pet that has spent all of its points.
    EXPECT_EQ(Err_Unknown, other->getTalentTree().activateTalent(mPlayer, 1));
    EXPECT_EQ(-1, other->getTalentTree().getTalentPointLeft());
}

TEST_F(PetTalents, FlatBonusWinsAndAnItemCountOfZeroAsksForNothing) {
    ASSERT_EQ(Err_Ok, activate(3)) << "no 5004 in the bag";
    EXPECT_EQ(5, mPet->getTalentDefence());
    EXPECT_EQ(0, mPet->getTalentDefencePercent());
    EXPECT_EQ((Pet::SkillMap{{5002, 2}}), mPet->getSkillTalentAddition());
}

TEST_F(PetTalents, ResetRefundsEightyPercentAtLeastOneOfEach) {
    give(5001, 30);
    mPlayer->setMoney(100);
    // Starts at -1 to show that the call writes 0 even when it refuses.
    Engine::Int32 money = -1;
    PetTalentTree::MaterialMap materials;
    EXPECT_EQ(Err_Cannot, mPet->getTalentTree().getResetTalentsCostReturn(money, materials));
    EXPECT_EQ(0, money);
    EXPECT_EQ(Err_Cannot, mPet->getTalentTree().resetTalents(mPlayer));

    // Three free activations of 1 unit: 1 money, 3 units (0.8 raised to 1 each).
    for (int i = 0; i < 3; ++i) ASSERT_EQ(Err_Ok, activate(1));
    ASSERT_EQ(Err_Ok, mPet->getTalentTree().getResetTalentsCostReturn(money, materials));
    // The minimum of 1 applies to the money as a whole, not to each activation: three free ones
    // return 1, not 3.
    EXPECT_EQ(1, money);
    EXPECT_EQ((PetTalentTree::MaterialMap{{5, {{5001, 3}}}}), materials);
    // Two more of 10 units and 50 money: 16 units more and 80 money.
    ASSERT_EQ(Err_Ok, activate(2));
    ASSERT_EQ(Err_Ok, activate(2));
    ASSERT_EQ(Err_Ok, activate(3));
    ASSERT_EQ(Err_Ok, mPet->getTalentTree().getResetTalentsCostReturn(money, materials));
    // The price paid is 2 * 50, and 80 % of 100 is 80; the free activations add nothing once the
    // total is above the minimum.
    EXPECT_EQ(80, money);
    // Units are rounded per activation: 3 * 1 + 2 * 8 = 19. The map still held 3 from the call
    // before, so 19 rather than 22 shows that old content is not added to.
    EXPECT_EQ((PetTalentTree::MaterialMap{{5, {{5001, 19}}}}), materials)
        << "nothing for the count of 0";

    EXPECT_EQ(7, units(5001));
    EXPECT_EQ(0, mPlayer->getMoney());
    ASSERT_EQ(Err_Ok, mPet->getTalentTree().resetTalents(mPlayer));
    EXPECT_TRUE(mPet->getTalentTree().getTalents().empty());
    EXPECT_EQ(0, mPet->getTalentAttack());
    EXPECT_EQ(0, mPet->getTalentLifePercent());
    EXPECT_TRUE(mPet->getSkillTalentAddition().empty());
    EXPECT_EQ(80, mPlayer->getMoney());
    // The 7 units left in the bag plus the 19 returned.
    EXPECT_EQ(26, units(5001));
    const auto gained = logsOf(kLogMoneyGained);
    ASSERT_EQ(1u, gained.size());
    // The money record holds the 80 gained, the balance of 0 before and the 80 after.
    EXPECT_EQ((std::vector<Engine::Int32>{21, 80, 0, 80}), params(gained[0]));
    const auto items = logsOf(kLogItemFlow);
    ASSERT_EQ(1u, items.size());
    // The item record holds type 5, id 5001 and the 19 units in one entry, not one per activation.
    EXPECT_EQ((std::vector<Engine::Int32>{21, 5, 5001, 19}), params(items[0]));
}

TEST_F(PetTalents, ResetWithoutRoomChangesNothing) {
    // The bag is full with a single item of another id, so the returned unit of 5001 finds no
    // stack to join.
    Player* full = makePlayer("Full", 30, 1);
    ASSERT_NE(nullptr, giveItem(full, Item::IMT_Material, Item::IST_Material, 5009, 1));
    ASSERT_NE(nullptr, giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 1, 999));
    Pet* pet = givePet(full, 1001);
    ASSERT_NE(nullptr, pet);
    // Sets the count directly, without points or payment; a level-1 pet could not afford this
    // talent through activateTalent.
    pet->getTalentTree().setActivations(1, 1);
    EXPECT_EQ(Err_NotEnouthSpace, pet->getTalentTree().resetTalents(full));
    // Room has to be checked before anything is changed: the talent is still there, and not even
    // the minimum refund of 1 money was paid.
    EXPECT_EQ("1,1;", pet->getTalentTree().serialize());
    EXPECT_EQ(0, full->getMoney());
}

TEST_F(PetTalents, StoredTalentsAreFilteredCappedAndApplied) {
    // Unknown talents and negative counts are dropped and the read still succeeds, while a count
    // above the maximum is lowered to it: "1,9;" becomes 3 activations and 60 Attack. A repeated
    // id, a non-number or a third part makes the read fail.
    const struct {
        const char* mText;
        bool mRead;
        const char* mKept;
        Engine::Int32 mAttack;  // talent Attack applied
        Engine::Int32 mDefence;
    } cases[] = {
        {"3,1;7,2;", true, "3,1;", 0, 5},
        {"1,9;", true, "1,3;", 60, 0},
        {"1,-1;;3,1;", true, "3,1;", 0, 5},
        {"3,1;3,2;", false, "3,1;", 0, 0},
        {"3,1;1,x;", false, "3,1;", 0, 0},
        {"3,1,2;", false, "", 0, 0},
        {"", true, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mText);
        // A new pet for each text, so that no talents or bonuses carry over; it is removed again
        // at the end of the round.
        Pet* pet = mPets.getPet(mPets.addPet(1010, nullptr));
        ASSERT_NE(nullptr, pet);
        EXPECT_EQ(c.mRead, pet->getTalentTree().deserialize(c.mText));
        // After a failed read the entries before the bad one remain in the tree, but their bonuses
        // are not applied: "3,1;3,2;" keeps "3,1;" with Defence 0.
        EXPECT_EQ(c.mKept, pet->getTalentTree().serialize());
        EXPECT_EQ(c.mAttack, pet->getTalentAttack());
        EXPECT_EQ(c.mDefence, pet->getTalentDefence());
        mPets.removePet(pet->getIndex());
    }
}

}  // namespace
