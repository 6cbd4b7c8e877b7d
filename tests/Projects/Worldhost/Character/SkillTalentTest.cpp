/*
 * Covers strengthening of skills and talents, each with its own fixture, tables and a player whose
 * current role has job 1. Skill upgrades cost energy and advances cost materials, while talents
 * are first invoked with items or gold and then upgraded with items. The ID passed to an advance
 * or upgrade is changed to the successor on success, so later calls in a test continue from the
 * new ID. Money, energy and item effects are checked together with the log records they leave.
 * Each fixture also has a test of how its loader treats odd cells and repeated keys.
 */
#include <gtest/gtest.h>

#include "Projects/Worldhost/Character/SkillStrengthen.h"
#include "Projects/Worldhost/Character/TalentStrengthen.h"
#include "support/CharacterWorld.h"

namespace {

class Skills : public CharacterWorld {
protected:
    void SetUp() override {
        writeTable("s/skillupgrade.txt", "level\tenergy", {"1\t10", "2\t20", "3\t30"});
        // A cost entry of three parts is a material and one of two parts is a resource. The third
        // skill names a successor that the definitions below do not contain, which gives the
        // advance test its undefined case.
        writeTable("s/skilladvance.txt", "id\tnew\tcost",
                   {"101011\t101012\t5,5003,4;1,100", "101021\t101022\t", "101031\t999999\t"});
        ASSERT_TRUE(mStrengthen.loadConfig((mDir.path() + "/s/").c_str()));
        // The limit column of the successor is the level the old skill must have: 3 for 101012 and
        // 1 for 101022.
        ASSERT_TRUE(mSkills.loadTemplates(
            writeTable("s/skillinfo.txt", "id\tname\tpower\ttype\tjob\tlimit\tquality",
                       {"101012\tSlash+\t10\t1\t1\t3\t1", "101022\tKick+\t10\t1\t1\t1\t1"})
                .c_str()));
        mPlayer = makePlayer("Student", 3);
        mRole = makeRole(mPlayer, 1, 3);
    }

    // Hides the fixture base's member of the same name, which is the role strengthening table; in
    // this class the name means the skill table.
    SkillStrengthen mStrengthen;
    Player* mPlayer = nullptr;
    Role* mRole = nullptr;
};

TEST_F(Skills, UpgradeCostsEnergyUpToThePlayersLevel) {
    struct Case {
        Engine::Int32 mLevel;
        Engine::Int32 mEnergy;
        Error mResult;
    };
    // The player is level 3, so a skill at 3 may not rise. Level 0 has no cost row and answers
    // Err_Max. Level 2 costs 20 energy, and 19 is one short.
    const Case cases[] = {
        {3, 1000, Err_LevelLimitation}, {0, 1000, Err_Max}, {2, 19, Err_NotEnoughMaterial}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLevel);
        mPlayer->setEnergy(c.mEnergy);
        Engine::Int32 id = 101011;
        Engine::Int32 level = c.mLevel;
        EXPECT_EQ(c.mResult, mStrengthen.upgrade(mPlayer, id, level));
        EXPECT_EQ(c.mEnergy, mPlayer->getEnergy());
        // ID and level are passed by reference, so a refusal must leave the caller's level alone.
        EXPECT_EQ(c.mLevel, level);
    }
    mPlayer->setEnergy(20);
    Engine::Int32 id = 101011;
    Engine::Int32 level = 2;
    ASSERT_EQ(Err_Ok, mStrengthen.upgrade(mPlayer, id, level));
    EXPECT_EQ(3, level);
    EXPECT_EQ(3, mRole->getSkillLevel(101011));
    EXPECT_EQ(0, mPlayer->getEnergy());
    const DbLogRecord energy = logsOf(32).at(0);
    // The record shows 20 energy spent and a balance of 0.
    EXPECT_EQ((std::vector<Engine::Int32>{5, 20, 0, 0}),
              std::vector<Engine::Int32>(energy.mParams, energy.mParams + 4));
    EXPECT_EQ("upgrade", energy.mDescription);
    const DbLogRecord upgrade = logsOf(34).at(0);
    // The level logged is 2, the one before the upgrade, although the caller's variable already
    // says 3.
    EXPECT_EQ((std::vector<Engine::Int32>{101011, 2, 20, 0}),
              std::vector<Engine::Int32>(upgrade.mParams, upgrade.mParams + 4));
    EXPECT_EQ("", upgrade.mDescription);

    mPlayer->setEnergy(100);
    id = 109999;
    level = 1;
    EXPECT_EQ(Err_NotExist, mStrengthen.upgrade(mPlayer, id, level));
    // Level 1 would cost 10, so an unchanged 100 shows that the unknown skill was found out before
    // the charge.
    EXPECT_EQ(100, mPlayer->getEnergy());
}

TEST_F(Skills, AdvanceReplacesTheSkillAndKeepsItsLevel) {
    Engine::Int32 id = 101011;
    EXPECT_EQ(Err_LevelLimitation, mStrengthen.advance(mPlayer, id, 1));  // needs level 3
    // Adding the skill again at level 3 lifts the stored level to what the advance demands.
    mRole->addSkill(101011, 3);
    EXPECT_EQ(Err_NotEnoughMaterial, mStrengthen.advance(mPlayer, id, 3));
    // Four units are needed. The stack of one is used up and the stack of five gives three,
    // leaving two.
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5003, 1);
    giveItem(mPlayer, Item::IMT_Material, Item::IST_Material, 5003, 5);
    ASSERT_EQ(Err_Ok, mStrengthen.advance(mPlayer, id, 3));
    EXPECT_EQ(101012, id);
    EXPECT_FALSE(mRole->hasSkill(101011));
    EXPECT_EQ(3, mRole->getSkillLevel(101012));
    // The first stack went whole, the second paid the rest; the resource cost is not charged.
    EXPECT_EQ(2, mPlayer->getItemNum(Item::IMT_Material, 5003));
    // The first bag slot held the smaller stack and is now empty.
    EXPECT_EQ(-1, mPlayer->getItem(0));
    const DbLogRecord advance = logsOf(35).at(0);
    // The record names the new skill, its kept level 3 and the four units spent.
    EXPECT_EQ((std::vector<Engine::Int32>{101012, 3, 0, 4}),
              std::vector<Engine::Int32>(advance.mParams, advance.mParams + 4));
    EXPECT_EQ("advance", advance.mDescription);

    id = 101031;
    EXPECT_EQ(Err_NotExist, mStrengthen.advance(mPlayer, id, 1));  // successor not defined
    // Neither this ID nor 101099 below has an advance row, yet the answers differ: Err_Max here
    // and Err_NotExist there.
    id = 101041;
    EXPECT_EQ(Err_Max, mStrengthen.advance(mPlayer, id, 1));
    id = 101099;
    EXPECT_EQ(Err_NotExist, mStrengthen.advance(mPlayer, id, 1));
    // Without a current role the same ID no longer gets as far as Err_NotExist.
    mPlayer->setCurRole(-1);
    EXPECT_EQ(Err_Unknown, mStrengthen.advance(mPlayer, id, 1));
}

TEST_F(Skills, TablesLoadCostsByEntryLengthAndMergeDefinitions) {
    const SkillStrengthen::AdvanceInfo* row = mStrengthen.getAdvanceInfo(101011);
    ASSERT_NE(nullptr, row);
    ASSERT_EQ(1u, row->mMaterial.size());
    ASSERT_EQ(1u, row->mRes.size());
    EXPECT_EQ(100, row->mRes[0].mNum);
    writeTable("t/skillupgrade.txt", "level\tenergy", {"1\t10"});
    // An entry of four parts fits neither kind and is dropped. In the two-part entry the text x
    // reads as resource 0, and the row still loads.
    writeTable("t/skilladvance.txt", "id\tnew\tcost", {"1\t2\t1,2,3,4;x,7"});
    SkillStrengthen other;
    ASSERT_TRUE(other.loadConfig((mDir.path() + "/t/").c_str()));
    EXPECT_TRUE(other.getAdvanceInfo(1)->mMaterial.empty());
    EXPECT_EQ(0, other.getAdvanceInfo(1)->mRes.at(0).mResID);
    writeTable("t/skillupgrade.txt", "level\tenergy", {"1\t10", "1\t20"});
    // A repeated level fails the load, but the row read before it stays usable with its cost of
    // 10.
    EXPECT_FALSE(other.loadConfig((mDir.path() + "/t/").c_str()));
    EXPECT_EQ(10, other.getUpgradeCost(1));

    const Skill* kept = mSkills.getSkill(101012);
    // A file that repeats an ID is refused as a whole: the skill loaded earlier keeps its power of
    // 10 and takes neither 99 nor 98.
    EXPECT_FALSE(mSkills.loadTemplates(
        writeTable("s/again.txt", "id\tname\tpower", {"101012\tA\t99", "101012\tB\t98"}).c_str()));
    EXPECT_EQ(10, kept->getPowerCos());
    ASSERT_TRUE(mSkills.loadTemplates(
        writeTable("s/again.txt", "id\tname\tpower", {"101012\tNew\t99"}).c_str()));
    // A good file updates the existing object in place, so pointers handed out earlier stay valid
    // and see the new values. Skills absent from the new file remain, as 101022 shows.
    EXPECT_EQ(kept, mSkills.getSkill(101012));
    EXPECT_EQ(99, kept->getPowerCos());
    EXPECT_STREQ("New", kept->getName());
    EXPECT_NE(nullptr, mSkills.getSkill(101022));
}

class Talents : public CharacterWorld {
protected:
    void SetUp() override {
        // The first talent lists two material entries for one upgrade. The second has successor 0,
        // which ends its line, and the third has a successor but no material.
        writeTable("t/talent.txt", "id\tname\tpower\ttype\tjob\tlimit\tlevel\tnew\tmaterial",
                   {"2010101\tA\t1\t1\t1\t1\t1\t2010102\t6,6001,1;6,6001,2",
                    "2010102\tA\t1\t1\t1\t1\t2\t0\t", "2010301\tC\t1\t1\t1\t1\t1\t2010302\t"});
        writeTable("t/talentinvoke.txt", "id\tx\tmaterial\tgold",
                   {"2010201\t0\t6,6002,3\t150", "2010401\t0\t\t10"});
        ASSERT_TRUE(mStrengthen.loadConfig((mDir.path() + "/t/").c_str()));
        mPlayer = makePlayer("Gifted", 10);
        mRole = makeRole(mPlayer, 1, 10);
    }

    // Hides the base fixture's member of that name with the talent table.
    TalentStrengthen mStrengthen;
    Player* mPlayer = nullptr;
    Role* mRole = nullptr;
};

TEST_F(Talents, InvokeWithAnItemOrGold) {
    // The role already has 2010101, and a later stage of the same talent counts as a repetition.
    // The same rule refuses 2010402 once 2010401 has been invoked.
    EXPECT_EQ(Err_Repetition, mStrengthen.invoke(mPlayer, 2010102, TalentStrengthen::PT_Item));
    EXPECT_EQ(Err_NotExist, mStrengthen.invoke(mPlayer, 2010501, TalentStrengthen::PT_Item));
    EXPECT_EQ(Err_NotEnoughMaterial,
              mStrengthen.invoke(mPlayer, 2010201, TalentStrengthen::PT_Item));
    giveItem(mPlayer, Item::IMT_Talent, Item::IST_Book, 6002, 2);
    giveItem(mPlayer, Item::IMT_Talent, Item::IST_Book, 6002, 2);
    // An unknown kind of payment is refused without touching the items: four were given, and one
    // is left after the successful call takes its three.
    EXPECT_EQ(Err_Unknown, mStrengthen.invoke(mPlayer, 2010201, 3));
    ASSERT_EQ(Err_Ok, mStrengthen.invoke(mPlayer, 2010201, TalentStrengthen::PT_Item));
    EXPECT_EQ(Role::TS_UnUse, mRole->getTalentStatus(2010201));
    EXPECT_EQ(1, mPlayer->getItemNum(Item::IMT_Talent, 6002));
    const DbLogRecord item = logsOf(36).at(0);
    // With an item as payment the second value is the item's ID; with gold it is the amount, as in
    // the last check of this test.
    EXPECT_EQ((std::vector<Engine::Int32>{2010201, 6002, 0, 0}),
              std::vector<Engine::Int32>(item.mParams, item.mParams + 4));

    // A row without material costs no item.
    ASSERT_EQ(Err_Ok, mStrengthen.invoke(mPlayer, 2010401, TalentStrengthen::PT_Item));
    EXPECT_EQ(Err_Repetition, mStrengthen.invoke(mPlayer, 2010402, TalentStrengthen::PT_GoldMoney));

    // A second player is needed because the first one already has talent 2010201.
    Player* rich = makePlayer("Rich", 10);
    makeRole(rich, 1, 10);
    rich->setGoldMoney(149);
    EXPECT_EQ(Err_NotEnoughGoldMoney,
              mStrengthen.invoke(rich, 2010201, TalentStrengthen::PT_GoldMoney));
    EXPECT_EQ(Err_NotExist, mStrengthen.invoke(rich, 2010501, TalentStrengthen::PT_GoldMoney));
    rich->setGoldMoney(160);
    ASSERT_EQ(Err_Ok, mStrengthen.invoke(rich, 2010201, TalentStrengthen::PT_GoldMoney));
    EXPECT_EQ(10, rich->getGoldMoney());
    const DbLogRecord gold = logsOf(18).at(0);
    EXPECT_EQ((std::vector<Engine::Int32>{21, 150, 0, 10}),
              std::vector<Engine::Int32>(gold.mParams, gold.mParams + 4));
    // This is the third record: the two item invocations of the first player come before it.
    const DbLogRecord paid = logsOf(36).at(2);
    EXPECT_EQ((std::vector<Engine::Int32>{2010201, 150, 0, 0}),
              std::vector<Engine::Int32>(paid.mParams, paid.mParams + 4));
}

TEST_F(Talents, UpgradeMovesTheStatusToTheSuccessor) {
    // The talent has an upgrade row, so what refuses it is that the role does not have it.
    Engine::Int32 notOwned = 2010301;
    EXPECT_EQ(Err_Unknown, mStrengthen.upgrade(mPlayer, notOwned));
    // Equipping first gives the talent the status in use, which the successor must take over;
    // otherwise an upgrade would silently unequip it.
    EXPECT_EQ(Err_Ok, mRole->equipTalent(2010101));
    Engine::Int32 id = 2010101;
    EXPECT_EQ(Err_NotEnoughMaterial, mStrengthen.upgrade(mPlayer, id));
    // Two units are exactly the count of the cell's second entry. The first entry's count of one
    // is not added, or three would be needed.
    giveItem(mPlayer, Item::IMT_Talent, Item::IST_Book, 6001, 2);
    ASSERT_EQ(Err_Ok, mStrengthen.upgrade(mPlayer, id));
    EXPECT_EQ(2010102, id);
    EXPECT_EQ(Role::TS_Use, mRole->getTalentStatus(2010102));
    EXPECT_FALSE(mRole->hasTalent(2010101));
    EXPECT_EQ(0, mPlayer->getItemNum(Item::IMT_Talent, 6001));  // the last entry of the cell
    const DbLogRecord upgrade = logsOf(37).at(0);
    // The record holds the new ID, the item spent, the old ID and the new ID again.
    EXPECT_EQ((std::vector<Engine::Int32>{2010102, 6001, 2010101, 2010102}),
              std::vector<Engine::Int32>(upgrade.mParams, upgrade.mParams + 4));
    // Successor 0: no upgrade row.
    EXPECT_EQ(Err_Max, mStrengthen.upgrade(mPlayer, id));
}

TEST_F(Talents, LoadRefusesMalformedMaterialsAndRepeats) {
    struct Case {
        const char* mTalentRow;
        const char* mInvokeRow;
        const char* mLine;
    };
    // Each row spoils one of the two files and keeps the other well formed, so the message can
    // only come from the intended fault. The repeated keys are written as two rows inside one
    // string with a line break. A material of two parts fails the whole load here.
    const Case cases[] = {
        {"1\ta\t0\t0\t0\t0\t0\t2\t6,1", "5\t0\t6,1,1\t1",
         "Load Talent upgrade info failed because of mMaterial [1] parse fail."},
        {"1\ta\t0\t0\t0\t0\t0\t2\t6,1,1", "5\t0\t6,1\t1",
         "Load Talent invoke info failed because of mMaterial [5] parse fail."},
        {"1\ta\t0\t0\t0\t0\t0\t2\t6,1,1\n1\ta\t0\t0\t0\t0\t0\t3\t6,1,1", "5\t0\t6,1,1\t1",
         "Load Talent advance info failed because of key [1] repeated."},
        {"1\ta\t0\t0\t0\t0\t0\t2\t6,1,1", "5\t0\t6,1,1\t1\n5\t0\t6,1,1\t1",
         "Load Talent invoke info failed because of key [5] repeated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mLine);
        writeTable("bad/talent.txt", "h", {c.mTalentRow});
        writeTable("bad/talentinvoke.txt", "h", {c.mInvokeRow});
        TalentStrengthen table;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(table.loadConfig((mDir.path() + "/bad/").c_str()));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(std::string::npos, out.find(c.mLine)) << out;
    }
    // This asks the table loaded by the fixture, not the refused ones above.
    EXPECT_EQ(nullptr, mStrengthen.getUpgradeInfo(2010102));  // successor 0: skipped
}

}  // namespace
