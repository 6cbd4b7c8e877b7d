/*
 * Drives the training, casket upgrade and casket advance calls of RoleStrengthen against small
 * tables built in each fixture. Every fixture derives from CharacterWorld, loads its rows through
 * loadStrengthen and then works on a player and role made for the test. The tests set a level,
 * purse or stack directly, make one call, and read back both the returned error and what was
 * spent. Refused calls are checked as closely as successful ones, because a refusal must leave
 * materials and money as they were. The last fixture covers the loader itself: repeated keys,
 * malformed material entries and an absent directory.
 */
#include <gtest/gtest.h>

#include "support/CharacterWorld.h"

namespace {

// Job 1 training rows of levels 1..29, 100 experience each (level 30 has no row).
std::vector<std::string> trainRows() {
    std::vector<std::string> rows;
    for (int level = 1; level < 30; ++level)
        rows.push_back("1\t" + std::to_string(level) + "\t100\t" + std::to_string(level));
    return rows;
}

// Training needs only the train rows, so the other strengthen tables stay at the defaults of
// StrengthenTables.
class Training : public CharacterWorld {
protected:
    void SetUp() override {
        StrengthenTables tables;
        tables.mTrain = trainRows();
        loadStrengthen(tables);
    }

    // A role whose five tracks stand at the given levels (experience 0).
    Role* roleWithTracks(Player* player, const std::vector<Engine::Int32>& levels) {
        Role* role = makeRole(player, 1, player->getLevel());
        for (size_t t = 0; t < levels.size(); ++t)
            role->setTrainInfo(static_cast<Engine::Int32>(t), {levels[t], 0});
        return role;
    }

    // Sub type and template ID both move with the track, so track 0 gets item 4100 and track 1
    // gets 4101. The spar is the experience one unit gives: 30 on a stack of 10 is worth up to 300
    // points.
    Item* trainingItem(Player* player, Engine::Int32 track, Engine::Int32 spar, Engine::Int32 num) {
        Item* item = giveItem(player, Item::IMT_Consumable,
                              static_cast<Item::ItemSubType>(Item::IST_RoleTrain1 + track),
                              4100 + track, num);
        item->setSpar(spar);
        return item;
    }
};

// Each row is one strengthen call on the first track. Experience needed is 100 a level, so four
// units of 30 turn level 1 into level 2 with 20 left over, and the other six units stay on the
// stack.
TEST_F(Training, RequestsInTable) {
    struct Case {
        const char* mName;
        Engine::Int32 mPlayerLevel;
        std::vector<Engine::Int32> mTracks;
        Engine::Int32 mStartExp;
        Engine::Int32 mSpar;
        Engine::Int32 mStack;
        Error mResult;
        Engine::Int32 mLevel;
        Engine::Int32 mExp;
        Engine::Int32 mLeft;  // units left on the stack (0: the stack is gone)
    };
    // Levels 10 and 30 act as steps. Reaching one drops the surplus: 90 + 250 is 340, but level 10
    // starts at 0. Going past 10 is refused while another track is still at 9. At the player's own
    // level the surplus is cut to one point below the next level, hence 99. Level 30 has no train
    // row, so it answers Err_Max.
    const Case cases[] = {
        {"a step of ten loses the rest", 30, {9, 1, 1, 1, 1}, 90, 250, 3, Err_Ok, 10, 0, 2},
        {"gate of ten", 30, {10, 9, 10, 10, 10}, 0, 500, 3, Err_LevelLimitation, 10, 0, 3},
        {"stops at the player's level", 25, {24, 20, 20, 20, 20}, 0, 10000, 1, Err_Ok, 25, 99, 0},
        {"track at the player's level",
         25,
         {25, 20, 20, 20, 20},
         0,
         100,
         1,
         Err_LevelLimitation,
         25,
         0,
         1},
        {"units until a level", 30, {1, 1, 1, 1, 1}, 0, 30, 10, Err_Ok, 2, 20, 6},
        {"worthless units all go", 30, {3, 1, 1, 1, 1}, 0, 0, 5, Err_Ok, 3, 0, 0},
        {"the last track reaches the step", 40, {29, 30, 30, 30, 30}, 0, 500, 2, Err_Ok, 30, 0, 1},
        {"table ends", 40, {30, 30, 30, 30, 30}, 0, 500, 2, Err_Max, 30, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // A fresh player for each case keeps the item count below limited to that case's own
        // stack.
        Player* player = makePlayer(c.mName, c.mPlayerLevel);
        Role* role = roleWithTracks(player, c.mTracks);
        // roleWithTracks starts every track at experience 0, so the tested track is set again with
        // the starting experience of the case.
        role->setTrainInfo(Role::RTA_Life, {c.mTracks[0], c.mStartExp});
        Item* item = trainingItem(player, Role::RTA_Life, c.mSpar, c.mStack);
        // The index is taken before the call because a stack that is used up leaves the item set,
        // and the item must not be touched through its pointer afterwards.
        const Engine::Int32 index = item->getIndex();
        EXPECT_EQ(c.mResult, mStrengthen.strengthen(player, role, item, Role::RTA_Life));
        Role::RoleTrainInfo info;
        ASSERT_TRUE(role->getTrainInfo(Role::RTA_Life, info));
        EXPECT_EQ(c.mLevel, info.mLevel);
        EXPECT_EQ(c.mExp, info.mExp);
        EXPECT_EQ(c.mLeft, player->getItemNum(Item::IMT_Consumable, 4100));
        // An emptied stack must be released from the item set as well as from the player's count;
        // a partly used one must still resolve by the same index.
        EXPECT_EQ(c.mLeft > 0, mItems.getItem(index) != nullptr);
    }
}

TEST_F(Training, OnlyTheTracksOwnItemTrains) {
    Player* player = makePlayer("Picky", 30);
    Role* role = roleWithTracks(player, {1, 1, 1, 1, 1});
    // There is a single unit, so the final Err_Ok also proves that none of the three refusals
    // consumed it. They cover a track that does not match the item, a track index past the last
    // one (tracks run from 0 to 4) and a null role.
    Item* item = trainingItem(player, Role::RTA_Attack, 500, 1);
    EXPECT_EQ(Err_Unknown, mStrengthen.strengthen(player, role, item, Role::RTA_Life));
    EXPECT_EQ(Err_Unknown, mStrengthen.strengthen(player, role, item, 5));
    EXPECT_EQ(Err_Unknown, mStrengthen.strengthen(player, nullptr, item, Role::RTA_Attack));
    EXPECT_EQ(Err_Ok, mStrengthen.strengthen(player, role, item, Role::RTA_Attack));
    // Several levels from one unit: 500 points at 100 a level.
    EXPECT_EQ(6, role->getTrainAttackLv());
}

class Caskets : public CharacterWorld {
protected:
    void SetUp() override {
        StrengthenTables tables;
        // Rows exist for casket levels 1 to 39, each costing 100 money and ten of material 5001. A
        // casket at level 40 therefore has nowhere to go.
        for (int level = 1; level < 40; ++level)
            tables.mUpgrade.push_back(std::to_string(level) + "\t100\t5,5001,10");
        // Position 0 opens stone slot 1 when its casket reaches level 5.
        tables.mInvoke = {"0\t1\t5"};
        // Quality 1 of job 1 at position 0 asks for player level 10, 500 money and two of material
        // 5002. The second row gives quality 2 the coefficient 120. Other jobs and positions have
        // no row at all.
        tables.mAdvance = {"1\t0\t1\t10\t100\t500\t5,5002,2", "1\t0\t2\t-1\t120\t0\t"};
        loadStrengthen(tables);
        mPlayer = makePlayer("Forger", 30, 40);
        mPlayer->setMoney(1000);
        mRole = makeRole(mPlayer, 1, 30);
    }

    Player* mPlayer = nullptr;
    Role* mRole = nullptr;
};

TEST_F(Caskets, UpgradeSpendsMaterialsAcrossStacksThenMoney) {
    // Ten units are needed and the first stack holds five, so the cost has to run on into the
    // second one: 25 held, 15 left.
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 5);
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 20);
    // A casket may not pass the player's level, which is 30 here. Level 30 is refused and level 29
    // can still take its last step.
    mRole->getCasketInfoByPos(Role::EP_Weapon)->mLevel = 30;
    EXPECT_EQ(Err_LevelLimitation, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    mRole->getCasketInfoByPos(Role::EP_Weapon)->mLevel = 29;
    EXPECT_EQ(Err_Ok, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    EXPECT_EQ(30, mRole->getCasketInfoByPos(Role::EP_Weapon)->mLevel);
    EXPECT_EQ(15, mPlayer->getItemNum(Item::IMT_Material, 5001));
    EXPECT_EQ(900, mPlayer->getMoney());

    // Exactly one money record means the refused attempt wrote none. It carries the amount paid,
    // 100, and the balance after it, 900.
    ASSERT_EQ(1u, logsOf(17).size());
    const DbLogRecord money = logsOf(17)[0];
    EXPECT_EQ((std::vector<Engine::Int32>{4, 100, 0, 900}),
              std::vector<Engine::Int32>(money.mParams, money.mParams + 4));
    EXPECT_EQ("upgrade", money.mDescription);
    ASSERT_EQ(1u, logsOf(21).size());
    const DbLogRecord upgrade = logsOf(21)[0];
    // The upgrade record holds the money spent, 100, and the number of material units spent, 10.
    EXPECT_EQ((std::vector<Engine::Int32>{0, 100, 0, 10}),
              std::vector<Engine::Int32>(upgrade.mParams, upgrade.mParams + 4));
    EXPECT_EQ("NULL", upgrade.mExtra);
}

TEST_F(Caskets, UpgradeRefusalsAndSlotsOpenedByLevel) {
    Role::RoleCasketInfo* casket = mRole->getCasketInfoByPos(Role::EP_Weapon);
    // Level 4 is one below the level that opens a slot, so the first successful upgrade further
    // down is the one that opens it.
    casket->mLevel = 4;
    EXPECT_EQ(Err_NotEnoughMaterial, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5001, 30);
    mPlayer->setMoney(99);
    EXPECT_EQ(Err_NotEnoughMoney, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    // Money is checked before anything is taken: being one coin short leaves all 30 units in
    // place.
    EXPECT_EQ(30, mPlayer->getItemNum(Item::IMT_Material, 5001));
    EXPECT_EQ(Err_Unknown, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Count));
    mPlayer->setMoney(1000);
    ASSERT_EQ(Err_Ok, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    EXPECT_TRUE(casket->mStones[1].isValid);
    // A second upgrade, from 5 to 6, shows that passing the opening level again changes no other
    // slot.
    ASSERT_EQ(Err_Ok, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
    for (int slot : {0, 2, 3}) EXPECT_FALSE(casket->mStones[slot].isValid) << slot;
    casket->mLevel = 40;
    // The player goes to 50 so that the level limit cannot answer first; what remains is that
    // level 40 has no upgrade row.
    mPlayer->setLevel(50);
    EXPECT_EQ(Err_Max, mStrengthen.upgrade(mPlayer, mRole, Role::EP_Weapon));
}

TEST_F(Caskets, AdvanceChecksMoneyBeforeMaterialsAndStopsAtTheTopQuality) {
    // Both money and materials are short here, and the money error is the one returned. With 600
    // money the same call gets as far as the materials.
    mPlayer->setMoney(100);
    EXPECT_EQ(Err_NotEnoughMoney, mStrengthen.advance(mPlayer, mRole, Role::EP_Weapon));
    mPlayer->setMoney(600);
    EXPECT_EQ(Err_NotEnoughMaterial, mStrengthen.advance(mPlayer, mRole, Role::EP_Weapon));
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5002, 3);
    // Cost is fully covered at this point, so only the required player level of 10 can refuse.
    mPlayer->setLevel(9);
    EXPECT_EQ(Err_LevelLimitation, mStrengthen.advance(mPlayer, mRole, Role::EP_Weapon));
    mPlayer->setLevel(30);
    ASSERT_EQ(Err_Ok, mStrengthen.advance(mPlayer, mRole, Role::EP_Weapon));
    EXPECT_EQ(2, mRole->getCasketInfoByPos(Role::EP_Weapon)->mQuality);
    // 600 less 500 leaves 100, and three units less two leaves one, so the earlier refusals took
    // nothing.
    EXPECT_EQ(100, mPlayer->getMoney());
    EXPECT_EQ(1, mPlayer->getItemNum(Item::IMT_Material, 5002));
    const DbLogRecord advance = logsOf(22).at(0);
    EXPECT_EQ((std::vector<Engine::Int32>{0, 0, 2, 500}),
              std::vector<Engine::Int32>(advance.mParams, advance.mParams + 4));
    EXPECT_EQ("", advance.mDescription);
    EXPECT_EQ("advance", logsOf(17).at(0).mDescription);

    // The top quality refuses to advance; its coefficient still scales the item worn there.
    EXPECT_EQ(Err_Max, mStrengthen.advance(mPlayer, mRole, Role::EP_Weapon));
    EXPECT_EQ(120, mStrengthen.getQualityCos(1, 0, 2));
    // A position without an advance row, and below it a job without one, answer Err_Unknown, which
    // differs from the Err_Max of a casket that is already at the top.
    EXPECT_EQ(Err_Unknown, mStrengthen.advance(mPlayer, mRole, Role::EP_Clothes));
    Role* other = makeRole(mPlayer, 2, 30);
    EXPECT_EQ(Err_Unknown, mStrengthen.advance(mPlayer, other, Role::EP_Weapon));
}

class StrengthenTables_ : public CharacterWorld {};

TEST_F(StrengthenTables_, LoadKeepsFirstRowsSkipsBadMaterialsAndFailsOnAMissingFile) {
    StrengthenTables tables;
    // The first row mixes two good entries with one of only two parts and an empty one. The short
    // entry is reported and the empty one is passed over. The second row repeats key 1.
    tables.mUpgrade = {"1\t100\t5,5001,10;5,5001;;5,5002,1", "1\t999\t"};
    tables.mTrain = {"1\t1\t100", "1\t2\t200"};
    tables.mTrainExtra = {"0\t0\t5", "0\t0\t6"};
    writeTable("strengthen/role2Train.txt", "x", {});
    // Capture has to start before the load, since the loader reports its complaints on standard
    // output.
    testing::internal::CaptureStdout();
    loadStrengthen(tables);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("material 5,5001 parse failed.")) << out;
    EXPECT_NE(std::string::npos,
              out.find("Load role casket upgrade info failed because of key [1] repeated."))
        << out;
    RoleStrengthen::Info extra;
    ASSERT_TRUE(mStrengthen.getTrainExtraInfo(0, extra));
    // Of two rows with the same key the first one stays, so the value is 5 and not 6.
    EXPECT_EQ(5, extra.mLife);
    EXPECT_EQ(200, mStrengthen.getLevelUpExp(2));
    EXPECT_EQ(100, mStrengthen.getTrainFullExp(1, 1));
    // Job 2 has no training rows, and a lookup for it returns 0.
    EXPECT_EQ(0, mStrengthen.getTrainFullExp(2, 1));

    Engine::ConsoleLogger logger("Test");
    const std::vector<RoleStrengthen::Material> parsed =
        RoleStrengthen::parseMaterials("5,5001,10;;7,1,2;", logger);
    ASSERT_EQ(2u, parsed.size());
    EXPECT_EQ(7, parsed[1].mType);

    RoleStrengthen missing;
    EXPECT_FALSE(missing.loadConfig((mDir.path() + "/nothing/").c_str()));
}

}  // namespace
