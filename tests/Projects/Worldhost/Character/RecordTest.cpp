/*
 * Checks the parts of a player record that are stored or reset: lottery counters and their text
 * form, ban end times, name lengths, and what clearing leaves behind. The fixture adds a pet pool
 * and one pet template to CharacterWorld, so the clearing test can give the player a pet as well
 * as roles and items, then confirm that the pools are empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/support/PetTemplates.h"
#include "support/CharacterWorld.h"

namespace {

class Record : public CharacterWorld {
protected:
    Record() {
        // EXPECT is used here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(mPets.initPets(kPoolSize));
        addPetTemplate(mPetTemplates, 1001);
    }

    PetTemplateSet mPetTemplates;
    PetSet mPets;
};

TEST_F(Record, LotteryCountersAndTheirStoredForm) {
    Player* player = makePlayer("Gambler", 1);
    EXPECT_EQ(0, player->getRandomCount(7));
    EXPECT_EQ("", player->getRandomCountStr());
    player->initRandom();
    EXPECT_EQ("1,5;2,3;3,5;4,5;", player->getRandomCountStr());
    EXPECT_EQ("1,0;2,0;3,0;4,0;", player->getRandomCDStr());

    player->setRandomCount(1, 0);
    player->setRandomCount(2, 1);
    player->setRandomCD(3, 600);
    player->setRandomCD(4, 900);
    // The reset treats each kind by its own rule. Kind 1 goes from 0 back to 5 and kind 3 drops
    // its 600, while kind 2 keeps its count of 1 and kind 4 its 900.
    player->resetRandom();
    EXPECT_EQ("1,5;2,1;3,5;4,5;", player->getRandomCountStr());
    EXPECT_EQ("1,0;2,0;3,0;4,900;", player->getRandomCDStr()) << "kinds 2 and 4 keep theirs";
}

TEST_F(Record, BansHoldWhileTheirEndLiesAhead) {
    Player* player = makePlayer("Rowdy", 1);
    const Engine::Int32 now = 1700000000;
    struct Case {
        const char* mName;
        Engine::Int32 mEnd;
        bool mBanned;
    };
    // The comparison is strict: a ban whose end equals the current second has already run out.
    const Case cases[] = {
        {"no ban", 0, false},
        {"ends this second", now, false},
        {"ends next second", now + 1, true},
        {"ended", now - 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        player->setForbiddenChat(c.mEnd);
        player->setForbiddenLogin(c.mEnd);
        EXPECT_EQ(c.mBanned, player->isForbiddenChat(now));
        EXPECT_EQ(c.mBanned, player->isForbiddenLogin(now));
    }
    // The overload without an argument is checked with the largest Int32 as the end, so the result
    // does not hang on when the test runs.
    player->setForbiddenChat(0x7fffffff);
    EXPECT_TRUE(player->isForbiddenChat());
}

TEST_F(Record, LongTextsAreCut) {
    Player* player = makePlayer("Scribe", 1);
    const std::string longText(70, 'x');
    player->setGuildName(longText.c_str());
    EXPECT_EQ(std::string(63, 'x'), player->getGuildName());
    player->setName(longText.c_str());
    EXPECT_EQ(std::string(63, 'x'), player->getName());
}

TEST_F(Record, ClearReleasesWhatThePlayerOwnsAndResetsTheRecord) {
    Player* player = makePlayer("Owner", 12);
    makeRole(player, 1, 12);
    makeRole(player, 2, 12);
    // The pet is first made in the pool without an owner; addPet then hands it to the player, and
    // from there clear() has to release it.
    Pet* pet = mPets.getPet(mPets.addPet(1001, nullptr));
    ASSERT_TRUE(player->addPet(pet->getIndex()));
    giveItem(player, Item::IMT_Material, Item::IST_Material, 5001, 3);
    giveItem(player, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
    player->setGuildName("Knights");
    player->setBattleID(9);
    player->setFighting(true);
    player->setMapPosX(40);
    player->setForbiddenChat(5);
    player->initRandom();

    player->clear();
    EXPECT_EQ(0, mRoles.getUsed());
    EXPECT_EQ(0, mPets.getUsed());
    EXPECT_EQ(0, mItems.getUsed());
    EXPECT_EQ(0, player->getBagFreeSpace());
    EXPECT_TRUE(player->isBagLocked(0));
    EXPECT_STREQ("", player->getGuildName());
    // Battle id and level go back to 1, not 0, and the current role to -1, so zero is not a
    // general mark of a cleared field.
    EXPECT_EQ(1, player->getBattleID());
    EXPECT_EQ(1, player->getLevel());
    EXPECT_FALSE(player->isFighting());
    EXPECT_EQ(0, player->getForbiddenChat());
    EXPECT_EQ("", player->getRandomCountStr());
    EXPECT_EQ(-1, player->getCurRole());
    EXPECT_EQ(40, player->getMapPosX()) << "the map position is left for the next owner to set";
}

}  // namespace
