/*
 * Checks how a role puts on and takes off equipment and stones, and how it keeps its skills and
 * talents. An item starts in a player's bag, moves onto the role through setEquipment or setStone,
 * and returns through the matching remove call. The tests follow its status, owning role and bag
 * membership along that path, and expect a refused call to leave it where it was. The later tests
 * turn to the texts a new role writes for itself and to the limits on held skills and equipped
 * talents.
 */
#include <gtest/gtest.h>

#include "support/CharacterWorld.h"

namespace {

class Equipment : public CharacterWorld {
protected:
    void SetUp() override {
        mPlayer = makePlayer("Wearer", 30);
        // Job 1 at level 10 is what the limitation cases are measured against: a limit of level 10
        // passes and 11 is refused, while job 0 on an item admits a role of another job number.
        mRole = makeRole(mPlayer, 1, 10);
    }

    Player* mPlayer = nullptr;
    Role* mRole = nullptr;
};

// The order shows where a case breaks two rules at once. The item with level 11 and job 2 fails
// both limits for this role and must report the level, so the level is checked before the job.
TEST_F(Equipment, RefusalsInTheirOrder) {
    Player* other = makePlayer("Other", 30);
    struct Case {
        const char* mName;
        Item::ItemType mType;
        Item::ItemSubType mSubType;
        Engine::UInt16 mLevel;
        Engine::UInt16 mJob;
        Item::Status mStatus;
        // The player whose bag receives the item; the role under test belongs to mPlayer in every
        // case.
        Player* mOwner;
        Error mExpected;
    };
    const Case cases[] = {
        {"a stone", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 0, Item::S_InBag, mPlayer,
         Err_Unknown},
        {"not in the bag", Item::IMT_Weapon, Item::IST_HandWeapon, 0, 0, Item::S_InRole, mPlayer,
         Err_Unknown},
        {"no position", Item::IMT_Armor, Item::IST_Gift, 0, 0, Item::S_InBag, mPlayer, Err_Unknown},
        {"another owner", Item::IMT_Weapon, Item::IST_HandWeapon, 0, 0, Item::S_InBag, other,
         Err_Unknown},
        {"level above the role", Item::IMT_Weapon, Item::IST_HandWeapon, 11, 2, Item::S_InBag,
         mPlayer, Err_LevelLimitation},
        {"another job", Item::IMT_Armor, Item::IST_Wrap, 10, 2, Item::S_InBag, mPlayer,
         Err_JobLimitation},
        {"any job", Item::IMT_Armor, Item::IST_Wrap, 10, 0, Item::S_InBag, mPlayer, Err_Ok},
        {"own job", Item::IMT_Armor, Item::IST_Belt, 0, 1, Item::S_InBag, mPlayer, Err_Ok},
    };
    EXPECT_EQ(Err_Unknown, mRole->setEquipment(nullptr));
    // The cases share one role, so what an earlier case puts on stays on. The two accepted items
    // go to different positions, wrap and belt, and therefore do not push each other out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Item* item = giveItem(c.mOwner, c.mType, c.mSubType, 1000);
        ASSERT_NE(nullptr, item);
        item->setLevelLimitation(c.mLevel);
        item->setJobLimitation(c.mJob);
        // Set after giveItem, so the "not in the bag" case has an item that the bag still lists
        // but whose status says it is worn. The refusal there comes from the status.
        item->setStatus(c.mStatus);
        EXPECT_EQ(c.mExpected, mRole->setEquipment(item));
        const bool worn = c.mExpected == Err_Ok;
        // Bag membership is read from the item's own owner, so a refused item of the other player
        // must still be in that player's bag.
        EXPECT_EQ(worn, !c.mOwner->hasItem(item->getIndex()));
        EXPECT_EQ(worn ? Item::S_InRole : c.mStatus, item->getStatus());
        EXPECT_STREQ(worn ? mRole->getUUID() : "", item->getRoleUUID());
    }
    EXPECT_EQ(1000, mRole->getEquipment(Role::EP_Wrap)->getID());
    EXPECT_EQ(Role::EP_Belt, mRole->getEquipment(Role::EP_Belt)->getPosition());
}

// Both weapon kinds share the one weapon position, so the second call is a swap: the first weapon
// returns to the bag with its role cleared, and the suit counts move from suit 5 to suit 6.
TEST_F(Equipment, ASecondWeaponSwapsAndTheSuitCountFollows) {
    Item* first = giveItem(mPlayer, Item::IMT_Weapon, Item::IST_HandWeapon, 1001);
    Item* second = giveItem(mPlayer, Item::IMT_Weapon, Item::IST_LongWeapon, 1002);
    first->setSuitID(5);
    second->setSuitID(6);
    ASSERT_EQ(Err_Ok, mRole->setEquipment(first));
    EXPECT_EQ(1, mRole->getSuits().at(5));
    ASSERT_EQ(Err_Ok, mRole->setEquipment(second));
    EXPECT_EQ(second, mRole->getEquipment(Role::EP_Weapon));
    EXPECT_TRUE(mPlayer->hasItem(first->getIndex()));
    EXPECT_EQ(Item::S_InBag, first->getStatus());
    EXPECT_STREQ("", first->getRoleUUID());
    // A suit whose last piece comes off loses its entry instead of staying with a count of 0;
    // at(5) would throw here.
    EXPECT_EQ(0u, mRole->getSuits().count(5));
    EXPECT_EQ(1, mRole->getSuits().at(6));

    ASSERT_TRUE(mRole->removeEquipment(Role::EP_Weapon));
    EXPECT_EQ(nullptr, mRole->getEquipment(Role::EP_Weapon));
    EXPECT_TRUE(mRole->getSuits().empty());
    // An empty position and the position count itself, which is no position, are both refused with
    // false.
    EXPECT_FALSE(mRole->removeEquipment(Role::EP_Weapon));
    EXPECT_FALSE(mRole->removeEquipment(Role::EP_Count));
}

TEST_F(Equipment, WithAFullBagNothingMoves) {
    // The bag has a single place. The weapon leaves it when worn, which makes room for the
    // material, and the material then fills it, so a weapon coming off has nowhere to go.
    Player* packed = makePlayer("Packed", 30, 1);
    Role* role = makeRole(packed, 1, 10);
    Item* worn = giveItem(packed, Item::IMT_Weapon, Item::IST_HandWeapon, 1001);
    ASSERT_EQ(Err_Ok, role->setEquipment(worn));
    giveItem(packed, Item::IMT_Material, Item::IST_Material, 5001);
    ASSERT_EQ(0, packed->getBagFreeSpace());
    // A weapon the player owns that waits outside the bag (as from a reward).
    Item* incoming = makeItem(Item::IMT_Weapon, Item::IST_HandWeapon, 1002);
    // Owned by the same player, so another owner cannot be the reason for the refusal.
    incoming->setPlayerUUID(packed->getUUID());
    EXPECT_EQ(Err_Unknown, role->setEquipment(incoming));
    // The refusal must come before the old weapon is touched; otherwise the role would lose it
    // with no bag place to hold it.
    EXPECT_EQ(worn, role->getEquipment(Role::EP_Weapon));
    EXPECT_EQ(Item::S_InRole, worn->getStatus());
    EXPECT_STREQ(role->getUUID(), worn->getRoleUUID());
    EXPECT_FALSE(packed->hasItem(incoming->getIndex()));
    // Taking off needs a free bag place too, so this fails and the weapon stays worn.
    EXPECT_FALSE(role->removeEquipment(Role::EP_Weapon));
    EXPECT_EQ(worn, role->getEquipment(Role::EP_Weapon));
    EXPECT_EQ(Item::S_InRole, worn->getStatus());
}

TEST_F(Equipment, StoneRefusalsInTheirOrder) {
    // A slot must be opened before it takes a stone. On the weapon slots 0 to 2 are opened and 3
    // stays closed for the "closed slot" case; on the clothes only slot 0 is opened.
    mRole->invokeStone(Role::EP_Weapon, 0);
    mRole->invokeStone(Role::EP_Weapon, 1);
    mRole->invokeStone(Role::EP_Weapon, 2);
    mRole->invokeStone(Role::EP_Clothes, 0);
    Item* first = giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_Weapononly, 7009);
    Item* second = giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_Weapononly, 7009);
    // These two fill weapon slots 0 and 1. They make slot 0 the taken one and use up the room for
    // weapon-only stones, so a third is refused although slot 2 is open and free.
    ASSERT_EQ(Err_Ok, mRole->setStone(first, Role::EP_Weapon, 0));
    ASSERT_EQ(Err_Ok, mRole->setStone(second, Role::EP_Weapon, 1));
    EXPECT_EQ(Item::S_InItem, first->getStatus());
    // A set stone stores position and slot as one number, four slots to a position: the weapon is
    // position 0, so its slot 1 gives 0 * 4 + 1 = 1.
    EXPECT_EQ(Role::EP_Weapon * 4 + 1, second->getPosition());

    Player* other = makePlayer("Other", 30);
    struct Case {
        const char* mName;
        Item::ItemType mType;
        Item::ItemSubType mSubType;
        Engine::Int32 mPosition;
        Engine::Int32 mSlot;
        Engine::UInt16 mLevel;
        Engine::UInt16 mJob;
        Player* mOwner;
        Error mExpected;
    };
    // Positions run from 0 to 7 and slots from 0 to 3, so 8 and 4 are the first values out of
    // range. The first case has a stone's subtype but an armor's type, which shows that the type
    // decides.
    const Case cases[] = {
        {"not a stone", Item::IMT_Armor, Item::IST_Stone_COMM, 0, 2, 0, 0, mPlayer, Err_Unknown},
        {"position 8", Item::IMT_Stone, Item::IST_Stone_COMM, 8, 0, 0, 0, mPlayer, Err_Unknown},
        {"slot 4", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 4, 0, 0, mPlayer, Err_Unknown},
        {"taken slot", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 0, 0, 0, mPlayer, Err_Cannot},
        {"closed slot", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 3, 0, 0, mPlayer, Err_NotOpen},
        {"third weapon-only", Item::IMT_Stone, Item::IST_Stone_Weapononly, 0, 2, 0, 0, mPlayer,
         Err_NotEnouthSpace},
        {"clothes-only on the weapon", Item::IMT_Stone, Item::IST_Stone_Clothesonly, 0, 2, 0, 0,
         mPlayer, Err_Cannot},
        {"another owner", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 2, 0, 0, other, Err_Unknown},
        {"level", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 2, 11, 0, mPlayer, Err_LevelLimitation},
        {"job", Item::IMT_Stone, Item::IST_Stone_COMM, 0, 2, 0, 3, mPlayer, Err_JobLimitation},
        {"common stone on the clothes", Item::IMT_Stone, Item::IST_Stone_COMM, 1, 0, 0, 0, mPlayer,
         Err_Ok},
    };
    EXPECT_EQ(Err_Unknown, mRole->setStone(nullptr, 0, 2));
    // Several cases aim at weapon slot 2. Each of them is refused, so the slot is still free for
    // the next one and the expected error is not masked by a taken slot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        Item* stone = giveItem(c.mOwner, c.mType, c.mSubType, 7000);
        stone->setLevelLimitation(c.mLevel);
        stone->setJobLimitation(c.mJob);
        EXPECT_EQ(c.mExpected, mRole->setStone(stone, c.mPosition, c.mSlot));
        EXPECT_EQ(c.mExpected == Err_Ok, !c.mOwner->hasItem(stone->getIndex()));
    }
    // No record at a position: a stone is refused as malformed.
    Role* bare = bareRole(1011);
    // The role joins mPlayer so that the stone's owner matches and the missing record is what gets
    // it refused.
    ASSERT_TRUE(mPlayer->addRole(bare->getIndex()));
    EXPECT_EQ(Err_Unknown,
              bare->setStone(giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_COMM, 7000), 0, 0));
}

TEST_F(Equipment, TakingAStoneOutLogsIt) {
    // The slot has to be open first, as a closed one answers Err_NotOpen.
    mRole->invokeStone(Role::EP_Jewellery, 3);
    Item* stone = giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_Jewelleryonly, 7011);
    ASSERT_EQ(Err_Ok, mRole->setStone(stone, Role::EP_Jewellery, 3));
    EXPECT_EQ(stone, mRole->getStone(Role::EP_Jewellery, 3));
    ASSERT_TRUE(mRole->removeStone(Role::EP_Jewellery, 3));
    EXPECT_EQ(nullptr, mRole->getStone(Role::EP_Jewellery, 3));
    EXPECT_TRUE(mPlayer->hasItem(stone->getIndex()));
    EXPECT_EQ(Item::S_InBag, stone->getStatus());
    const std::vector<DbLogRecord> logs = logsOf(51);
    // Setting and taking out together leave one record of this kind. Its parameters are the
    // stone's ID, the position, the slot and 0, and its name is the player's, not the role's.
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(7011, logs[0].mParams[0]);
    EXPECT_EQ(Role::EP_Jewellery, logs[0].mParams[1]);
    EXPECT_EQ(3, logs[0].mParams[2]);
    EXPECT_EQ(0, logs[0].mParams[3]);
    EXPECT_EQ("Wearer", logs[0].mName);
    EXPECT_EQ("", logs[0].mDescription);
    EXPECT_EQ("NULL", logs[0].mExtra);
    // The slot is empty by now, so a second removal reports false.
    EXPECT_FALSE(mRole->removeStone(Role::EP_Jewellery, 3));
}

// A skill is written as "id,level;" and a talent as "id,status;". The expected texts also fix the
// order of the entries, so a change of container or format would show here.
TEST_F(Equipment, ANewJobTwoRoleWritesItsDefaultTexts) {
    Role* role = makeRole(nullptr, 2, 1);
    EXPECT_EQ("102011,1;102021,1;102031,1;102041,1;", role->getSkillStr());
    EXPECT_EQ("2020101,0;", role->getTalentStr());
    std::string caskets;
    // One record for each of the eight positions: the position, two values of 1, then the four
    // slots, with 0 for a closed one.
    for (int p = 0; p < 8; ++p) caskets += std::to_string(p) + ",1,1,0,0,0,0;";
    EXPECT_EQ(caskets, role->getCasketStr());
    role->invokeStone(Role::EP_Wrap, 1);
    role->addTalent(2020201, Role::TS_UnInvoke);
    EXPECT_EQ("2020101,0;2020201,-1;", role->getTalentStr());
    // A record with a one-digit position is 14 characters long, so cutting 14 removes the wrap's
    // record, the last. Slot 1 is the second of the four slot fields, hence "0,1,0,0" at its end.
    EXPECT_EQ(caskets.substr(0, caskets.size() - 14) + "7,1,1,0,1,0,0;", role->getCasketStr());
    // Job 4 has no default skills or talents, so both texts come out empty.
    Role* jobless = makeRole(nullptr, 4, 1);
    EXPECT_EQ("", jobless->getSkillStr());
    EXPECT_EQ("", jobless->getTalentStr());
}

TEST_F(Equipment, AFifthSkillOfAHeldFamilyDropsTheLowestOther) {
    // The added and the dropped skill are each told on stdout, so the output is captured around
    // the call.
    testing::internal::CaptureStdout();
    mRole->addSkill(101012, 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              out.find(std::string("add Role ") + mRole->getUUID() + " Skill 101012 error.\n"))
        << out;
    EXPECT_NE(std::string::npos,
              out.find(std::string("delete Role ") + mRole->getUUID() + " Skill 101011 error.\n"))
        << out;
    EXPECT_FALSE(mRole->hasSkill(101011));
    EXPECT_EQ(3, mRole->getSkillLevel(101012));
    // The role began with four skills. 101012 came in and 101011 went out, so the count is still
    // four.
    EXPECT_EQ(4u, mRole->getAllSkill().size());

    Role* small = makeRole(nullptr, 1, 1);
    // With one skill deleted the new one is only the fourth, so nothing is dropped and both 101011
    // and 101012 stay.
    small->delSkill(101041);
    small->addSkill(101012, 1);
    EXPECT_TRUE(small->hasSkill(101011));
    EXPECT_TRUE(small->hasSkill(101012));
}

// The slots are 2 at level 1, 3 at 30, 4 at 40 and 5 at 50. Below five slots one request too many
// answers Err_Max, since a higher level would open another; at five it answers Err_NotEnouthSpace.
TEST_F(Equipment, TalentSlotsGrowWithTheRoleLevel) {
    struct Case {
        Engine::Int32 mLevel;
        Engine::Int32 mEquipped;  // requests that succeed
        Error mNext;
    };
    const Case cases[] = {
        {1, 2, Err_Max}, {30, 3, Err_Max}, {40, 4, Err_Max}, {50, 5, Err_NotEnouthSpace}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLevel);
        Role* role = makeRole(nullptr, 1, c.mLevel);
        // Six talents, 2010101 to 2010601, because the level 50 case equips five and needs a sixth
        // to be refused.
        for (Engine::Int32 i = 0; i < 6; ++i)
            role->addTalent(2010100 + i * 100 + 1, Role::TS_UnUse);
        for (Engine::Int32 i = 0; i < c.mEquipped; ++i)
            EXPECT_EQ(Err_Ok, role->equipTalent(2010100 + i * 100 + 1));
        EXPECT_EQ(c.mNext, role->equipTalent(2010100 + c.mEquipped * 100 + 1));
    }
    EXPECT_EQ(Err_Invalid, mRole->equipTalent(9999999));
    EXPECT_EQ(0, Role::getTalentSlots(0));
    mRole->removeTalent(2010101);
    // Removing a talent takes it out of use but leaves it known; a talent the role does not hold
    // reads as TS_UnInvoke.
    EXPECT_EQ(Role::TS_UnUse, mRole->getTalentStatus(2010101));
    EXPECT_EQ(Role::TS_UnInvoke, mRole->getTalentStatus(2010199));
}

}  // namespace
