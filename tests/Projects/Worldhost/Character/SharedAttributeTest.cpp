/*
 * Exercises the shared attribute table and the roles that give and receive through it. A row ties
 * a type and level to a condition on worn pieces and to a buff with a percentage. The role first
 * works out which level it reaches for each type, then the player passes the resulting amounts on
 * to its other roles. Levels are stored on the role, so an update must run after equipment or
 * caskets change and before the results are read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/CharacterWorld.h"

namespace {

const char* const kHeader = "type\tlevel\tparam\tnum\tbuff\tpercent";

class SharedAttributes : public CharacterWorld {
protected:
    void load(const std::vector<std::string>& rows) {
        ASSERT_TRUE(mShared.loadConfig(writeTable("shared.txt", kHeader, rows).c_str()));
    }

    // A worn item of a quality at a position whose casket has a level and quality.
    void wear(Player* player, Role* role, Item::ItemSubType subType, Engine::Int32 quality,
              Engine::Int32 casketLevel = 1, Engine::Int32 casketQuality = 1) {
        Item* item = giveItem(player, Item::IMT_Armor, subType, 2000);
        item->setQuality(quality);
        // This assertion only leaves the helper, not the calling test; the casket is then left as
        // it was.
        ASSERT_EQ(Err_Ok, role->setEquipment(item));
        Role::RoleCasketInfo* casket = role->getCasketInfoByPos(Role::getItemPosition(subType));
        casket->mLevel = casketLevel;
        casket->mQuality = casketQuality;
    }
};

// Seven sub types at different positions, so up to seven pieces can be worn without one replacing
// another.
const Item::ItemSubType kArmor[] = {Item::IST_Clothes, Item::IST_Pants, Item::IST_Shoe,
                                    Item::IST_Cuff,    Item::IST_Belt,  Item::IST_Jewellery,
                                    Item::IST_Wrap};

TEST_F(SharedAttributes, RefusedRowsNameTheirFaultAndLine) {
    struct Case {
        const char* mRow;
        const char* mLine;
    };
    // The faults in turn are a type above 3, a condition of zero pieces, a percentage of zero, a
    // buff above 2 and a repeated type and level.
    const Case cases[] = {
        {"4\t1\t3\t4\t0\t200", "Load SharedAttribute type error."},
        {"1\t1\t3\t0\t0\t200", "Load SharedAttribute condition_num error."},
        {"1\t1\t3\t4\t0\t0", "Load SharedAttribute buff_percent error."},
        {"1\t1\t3\t4\t3\t200", "Load SharedAttribute buff_type error."},
        {"1\t1\t3\t4\t0\t100", "Load SharedAttribute keyerror  type:1  level:1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mRow);
        SharedAttribute table;
        testing::internal::CaptureStdout();
        // The good row comes first so that the bad one is always row 2 and there is something
        // loaded before the failure.
        EXPECT_FALSE(table.loadConfig(
            writeTable("bad.txt", kHeader, {"1\t1\t3\t4\t0\t200", c.mRow}).c_str()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.mLine)) << out;
        const bool keyError = std::string(c.mLine).find("keyerror") != std::string::npos;
        // A repeated key is reported by its type and level and gets no message with a row number;
        // the other faults get both messages.
        EXPECT_EQ(!keyError, out.find("Load SharedAttribute line:2 failed.") != std::string::npos)
            << out;
        // The row read before the failure stays.
        EXPECT_NE(nullptr, table.getConfig(1, 1));
    }
    SharedAttribute missing;
    EXPECT_FALSE(missing.loadConfig(mDir.file("none.txt").c_str()));
}

TEST_F(SharedAttributes, LevelsFromQualitiesCasketLevelsAndQualitySums) {
    // Type 1 counts pieces of item quality 3 or more, type 2 counts caskets of level 10 or more,
    // and type 3 adds up casket qualities. The fourth column is the amount each level asks for.
    load({"1\t1\t3\t4\t0\t200", "1\t2\t3\t6\t0\t400", "2\t1\t10\t2\t1\t100", "3\t1\t0\t3\t2\t150",
          "3\t2\t0\t8\t2\t300"});
    struct Case {
        Engine::Int32 mPieces;
        Engine::Int32 mQuality;
        Engine::Int32 mCasketLevel;
        Engine::Int32 mCasketQuality;
        Engine::Int32 mLevels[3];
    };
    // Six pieces of quality 3 reach level 2 of type 1, while four reach only level 1. Caskets at
    // level 9 miss the 10 of type 2. Seven caskets of quality 1 give type 3 nothing, so the first
    // quality adds no points; three of quality 2 add one each and meet the 3 of its level 1.
    const Case cases[] = {
        {6, 3, 1, 1, {2, 0, 0}},
        {4, 3, 10, 1, {1, 1, 0}},
        {7, 2, 9, 1, {0, 0, 0}},
        {3, 1, 1, 2, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mPieces);
        Player* player = makePlayer("Sharer" + std::to_string(c.mPieces), 30);
        Role* role = makeRole(player, 1, 30);
        for (Engine::Int32 i = 0; i < c.mPieces; ++i)
            wear(player, role, kArmor[i], c.mQuality, c.mCasketLevel, c.mCasketQuality);
        role->UpdateSharedAttr();
        for (Engine::Int32 type = 1; type <= 3; ++type)
            EXPECT_EQ(c.mLevels[type - 1], role->GetSharedAttrLevel(type)) << "type " << type;
    }
}

TEST_F(SharedAttributes, AGiverGivesItsPartToRolesOfOtherJobs) {
    load({"2\t1\t1\t1\t1\t500"});
    Player* player = makePlayer("Family", 19);
    Role* giver = makeRole(player, 1, 19);
    Role* receiver = makeRole(player, 2, 19);
    // The percentage is in ten-thousandths: 1999 times 500 over 10000 is 99.95, which is cut down
    // to 99. A rounded result would be 100.
    giver->setAttack(1999);
    wear(player, giver, Item::IST_Clothes, 1);
    Engine::Int32 buffType = -1;
    Engine::Int32 value = -1;
    giver->UpdateSharedAttr();
    ASSERT_TRUE(giver->calculateShareAttr(2, buffType, value));
    EXPECT_EQ(Role::MA_Attack, buffType);
    EXPECT_EQ(99, value);
    // There is no type 4, so the call reports false.
    EXPECT_FALSE(giver->calculateShareAttr(4, buffType, value));

    player->UpdateAllRolesSharedAttr();  // level 19: not yet open
    EXPECT_EQ(0, receiver->getSharedAttack());
    // Sharing opens at player level 20. The same call at 19 gave nothing, with equipment and
    // caskets unchanged.
    player->setLevel(20);
    player->UpdateAllRolesSharedAttr();
    EXPECT_EQ(99, receiver->getSharedAttack());
    EXPECT_EQ(0, giver->getSharedAttack());

    // One role's update clears what it gave when its level has no row any more.
    giver->getCasketInfoByPos(Role::EP_Clothes)->mLevel = 0;
    player->UpdateOneRoleSharedAttr(giver);
    EXPECT_EQ(0, receiver->getSharedAttack());

    char buffer[256] = {};
    Engine::Int32 count = 0;
    // A start other than 0 shows that the records are appended at the offset: two roles of 40
    // bytes each move it from 5 to 85.
    Engine::Int32 offset = 5;
    player->BuildShareAttrNotifyInfo(buffer, count, offset);
    EXPECT_EQ(2, count);
    EXPECT_EQ(85, offset);
    Engine::Int32 job = 0;
    // The second record begins at 5 + 40 and opens with its job. Copying the bytes avoids reading
    // an integer from an unaligned address.
    std::memcpy(&job, buffer + 45, sizeof(job));
    EXPECT_EQ(2, job);
}

}  // namespace
