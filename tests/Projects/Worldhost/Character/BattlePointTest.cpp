/*
 * Checks how a role's battle point and final attributes are put together from base values,
 * training, equipment, stones, suits, science buffs, skills and talents. Tests write small tables
 * to a scratch folder, load them into the fixture's table objects, build a role and force a
 * computation with getBattlePoint(true). The final values read afterwards come from that
 * computation, so it has to run first. Further tests cover the attribute names, the weight table
 * and the role templates behind those sums.
 */
#include <gtest/gtest.h>

#include "Projects/Worldhost/Character/MagicAttribute.h"
#include "support/CharacterWorld.h"

namespace {

// Training rows of job 1: job, level, exp, Life, Attack, Defence, Critical, AntiCritical,
// Hit, Dodge.
const std::vector<std::string> kTrainRows = {
    "1\t10\t100\t100\t20\t15\t5\t4\t3\t2", "1\t11\t100\t110\t22\t16\t6\t5\t4\t3",
    "1\t12\t100\t120\t24\t18\t7\t6\t5\t4", "1\t15\t100\t150\t30\t22\t9\t8\t7\t6",
    "1\t19\t100\t190\t38\t28\t12\t11\t9\t8"};

// One hero with every layer filled, computed by hand.
class GoldenBattlePoint : public CharacterWorld {
protected:
    // Tables are loaded before the role is built on them. A failed ASSERT here stops the setup,
    // and the test body is then not run.
    void SetUp() override {
        StrengthenTables tables;
        tables.mTrain = kTrainRows;
        tables.mTrainExtra = {"10\t0\t200\t30\t25\t10\t9\t8\t7"};
        tables.mAdvance = {"1\t0\t2\t20\t110\t0\t"};
        loadStrengthen(tables);
        ASSERT_TRUE(mPower.loadConfig(writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo",
                                                 {"1\t10\t100\t80\t50\t50\t40\t40"})
                                          .c_str()));
        ASSERT_TRUE(mSkills.loadTemplates(writeTable("skillinfo.txt", "id\tname\tpower",
                                                     {"101011\tSlash\t12", "101021\tKick\t20"})
                                              .c_str()));
        ASSERT_TRUE(mTalents.loadTemplates(
            writeTable("talent.txt", "id\tname\tpower", {"2010101\tIron\t45", "2010201\tStone\t99"})
                .c_str()));
        // The weapon is the one piece of suit 5 worn, so the first row counts (30 power, 10
        // percent attack) and the two-piece row must not.
        mCatalogue.addItemSuitInfo(ItemTemplateSet::SuitInfo{5, 1, 30, Role::MA_Attack, 10});
        mCatalogue.addItemSuitInfo(ItemTemplateSet::SuitInfo{5, 2, 50, Role::MA_Life, 5});

        mPlayer = makePlayer("Golden", 30);
        mRole = makeRole(mPlayer, 1, 10);
        const Engine::Int32 base[] = {1000, 200, 150, 50, 40, 30, 20};
        for (Engine::Int32 i = 0; i < Role::MA_Count; ++i) mRole->setAttribute(i, base[i]);
        // Each track stands at a different level, so a value read from the wrong training row
        // shows up in the totals. The lowest track, 10, selects the extra row.
        const std::pair<Role::RoleTrainAttr, Engine::Int32> tracks[] = {{Role::RTA_Life, 12},
                                                                        {Role::RTA_Attack, 10},
                                                                        {Role::RTA_Defence, 15},
                                                                        {Role::RTA_Critical, 11},
                                                                        {Role::RTA_Dodge, 19}};
        for (const auto& track : tracks) mRole->setTrainInfo(track.first, {track.second, 0});

        Item* weapon = giveItem(mPlayer, Item::IMT_Weapon, Item::IST_HandWeapon, 1001);
        weapon->setSuitID(5);
        weapon->setItemAttribute({{Role::MA_Attack, {100, 10, 95}}});
        ASSERT_EQ(Err_Ok, mRole->setEquipment(weapon));
        Role::RoleCasketInfo* casket = mRole->getCasketInfoByPos(Role::EP_Weapon);
        casket->mLevel = 3;
        casket->mQuality = 2;
        // The stone slot is invoked first, then the stone is set into it.
        mRole->invokeStone(Role::EP_Weapon, 0);
        Item* stone = giveItem(mPlayer, Item::IMT_Stone, Item::IST_Stone_COMM, 7001);
        stone->setItemAttribute({{Role::MA_Life, {50, 0, 0}}});
        ASSERT_EQ(Err_Ok, mRole->setStone(stone, Role::EP_Weapon, 0));
        mPlayer->setScienceBuff(Role::MA_Defence, 7);

        // The loop walks a copy of the skill map, because delSkill changes the original while
        // iterating. Clearing the default skills leaves just the two added below in the sum.
        for (const auto& skill : Role::SkillMap(mRole->getAllSkill())) mRole->delSkill(skill.first);
        mRole->addSkill(101011, 3);
        mRole->addSkill(101021, 1);
        mRole->addTalent(2010101, Role::TS_Use);
        // An unequipped talent: its power of 99 must stay out of the result.
        mRole->addTalent(2010201, Role::TS_UnUse);
    }

    Player* mPlayer = nullptr;
    Role* mRole = nullptr;
};

TEST_F(GoldenBattlePoint, EveryLayerAddsUpToTheHandComputedValues) {
    // Weighted finals, each cut to a whole number: 137 + 389 + 163 + 33 + 30 + 16 + 14 = 782. Suit
    // power adds 30, the skills 12 x 3 + 20 x 1 = 56 and the equipped talent 45, which gives 913.
    EXPECT_EQ(913, mRole->getBattlePoint(true));
    EXPECT_EQ(104, mRole->getItemAttack());
    EXPECT_EQ(50, mRole->getStoneLife());
    EXPECT_EQ(7, mRole->getSciDefence());
    // Life is 1000 + 120 + 200 + 50 = 1370. Attack is 200 + 20 + 30 + 104 = 354, raised 10 percent
    // by the suit to 389. Defence is 150 + 22 + 25 + 7 = 204. The Critical track also supplies Hit
    // (30 + 4 + 8 = 42), and the Dodge track also supplies AntiCritical (40 + 11 + 9 = 60).
    const Engine::Int32 finals[] = {1370, 389, 204, 66, 60, 42, 35};
    for (Engine::Int32 i = 0; i < Role::MA_Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(finals[i], mRole->getFinal(i));
    }
    // The cache answers until the next forced computation.
    mRole->setAttack(0);
    // Passing false returns the stored result, so the attack of 0 set just before does not show
    // yet.
    EXPECT_EQ(913, mRole->getBattlePoint(false));
    EXPECT_EQ(389, mRole->getFinalAttack());
}

TEST_F(GoldenBattlePoint, SharedValuesRaiseFinalValuesButNotTheBattlePoint) {
    mRole->SetOtherRoleSharedAttr(Role::J_Beauty, Role::MA_Attack, 11);
    mRole->SetOtherRoleSharedAttr(Role::J_Monk, Role::MA_Attack, 500);  // its own job: ignored
    EXPECT_EQ(913, mRole->getBattlePoint(true));
    // The shared 11 is added after the suit percentage: 389 + 11 = 400, whereas raising 354 + 11
    // by 10 percent would give 401.
    EXPECT_EQ(400, mRole->getFinalAttack());
    EXPECT_EQ(389, mRole->getFinalIgnoreSharedAttack());
}

class BattlePoint : public CharacterWorld {};

// One extra row per ten levels, each with a life of its level plus one, so the final life reveals
// which row was used.
TEST_F(BattlePoint, TrainExtraRowIsTheLowestTrackRoundedDownToTen) {
    StrengthenTables tables;
    for (int level = 0; level <= 150; level += 10)
        tables.mTrainExtra.push_back(std::to_string(level) + "\t0\t" + std::to_string(level + 1));
    loadStrengthen(tables);
    struct Case {
        std::vector<Engine::Int32> mTracks;  // empty: the role has no track
        Engine::Int32 mExtraLife;
    };
    // A lowest track of 1 picks row 0 and gives 1; 19 rounds down to row 10 and gives 11. Without
    // tracks nothing lowers the level, and the top row, 150, answers with 151.
    const Case cases[] = {{{1, 1, 1, 1, 1}, 1}, {{19, 20, 25, 30, 40}, 11}, {{}, 151}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mExtraLife);
        Role* role = bareRole(1001);
        ASSERT_NE(nullptr, role);
        role->setJob(Role::J_Monk);
        for (size_t t = 0; t < c.mTracks.size(); ++t)
            role->setTrainInfo(static_cast<Engine::Int32>(t), {c.mTracks[t], 0});
        role->getBattlePoint(true);
        EXPECT_EQ(c.mExtraLife, role->getFinalLife());
    }
}

TEST_F(BattlePoint, WeightsTruncateEachTermAlone) {
    // Life and attack weigh 10 percent each and the other weights are 0, so two terms make up the
    // whole result.
    ASSERT_TRUE(mPower.loadConfig(
        writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo", {"1\t10\t10\t0\t0\t0\t0\t0"})
            .c_str()));
    Role* role = makeRole(makePlayer("Weights", 10), 1, 1);
    for (const auto& skill : Role::SkillMap(role->getAllSkill())) role->delSkill(skill.first);
    role->setLife(155);
    role->setAttack(155);
    // 15.5 + 15.5 would round to 31 together; each term keeps 15.
    EXPECT_EQ(30, role->getBattlePoint(true));
}

TEST_F(BattlePoint, SuitRowsApplyUpToThePiecesWornOnTopOfEachOther) {
    mCatalogue.addItemSuitInfo(ItemTemplateSet::SuitInfo{9, 2, 100, Role::MA_Life, 10});
    mCatalogue.addItemSuitInfo(ItemTemplateSet::SuitInfo{9, 4, 200, Role::MA_Life, 10});
    // The attribute of -1 means none, so the 50 beside it must have no effect.
    mCatalogue.addItemSuitInfo(ItemTemplateSet::SuitInfo{8, 1, 7, -1, 50});
    const Item::ItemSubType pieces[] = {Item::IST_Clothes, Item::IST_Pants, Item::IST_Shoe,
                                        Item::IST_Cuff};
    struct Case {
        Engine::Int32 mWorn;
        Engine::Int32 mBattlePoint;
        Engine::Int32 mLife;
    };
    // No weight table is loaded, so the battle point is suit power alone. One piece reaches no
    // row; two add 100 and raise life to 1100; four add 100 + 200 and raise it again, to 1210. The
    // second 10 percent works on the already raised 1100, not on 1000.
    const Case cases[] = {{1, 0, 1000}, {2, 100, 1100}, {4, 300, 1210}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWorn);
        Player* player = makePlayer("Suit" + std::to_string(c.mWorn), 10);
        Role* role = makeRole(player, 1, 1);
        for (const auto& skill : Role::SkillMap(role->getAllSkill())) role->delSkill(skill.first);
        role->setLife(1000);
        for (Engine::Int32 i = 0; i < c.mWorn; ++i) {
            Item* item = giveItem(player, Item::IMT_Armor, pieces[i], 2000 + i);
            item->setSuitID(9);
            ASSERT_EQ(Err_Ok, role->setEquipment(item));
        }
        EXPECT_EQ(c.mBattlePoint, role->getBattlePoint(true));
        EXPECT_EQ(c.mLife, role->getFinalLife());
    }
    // A row without an attribute adds its power alone.
    Player* player = makePlayer("NoAttribute", 10);
    Role* role = makeRole(player, 1, 1);
    for (const auto& skill : Role::SkillMap(role->getAllSkill())) role->delSkill(skill.first);
    role->setLife(1000);
    Item* item = giveItem(player, Item::IMT_Armor, Item::IST_Belt, 3000);
    item->setSuitID(8);
    ASSERT_EQ(Err_Ok, role->setEquipment(item));
    EXPECT_EQ(7, role->getBattlePoint(true));
    EXPECT_EQ(1000, role->getFinalLife());
}

TEST_F(BattlePoint, SkillsAtLevelMinusOneAndOwnedTalentsAddNothing) {
    ASSERT_TRUE(mSkills.loadTemplates(
        writeTable("skills.txt", "id\tname\tpower", {"101011\tA\t12"}).c_str()));
    ASSERT_TRUE(mTalents.loadTemplates(
        writeTable("talents.txt", "id\tname\tpower", {"2010101\tB\t45"}).c_str()));
    Role* role = makeRole(makePlayer("Idle", 10), 1, 1);
    // Level times power would give -12 here; the expected 0 shows that such a skill is left out
    // instead.
    role->addSkill(101011, -1);
    EXPECT_EQ(0, role->getBattlePoint(true));  // the default talent is owned, not equipped
    // Equipping works without addTalent, because a new role of this job already owns the talent.
    EXPECT_EQ(Err_Ok, role->equipTalent(2010101));
    EXPECT_EQ(45, role->getBattlePoint(true));
}

TEST(MagicAttributeNames, NamesAndWeightIndexes) {
    // Names must match exactly: the spelling "Defence" and the lower-case "life" are both unknown.
    EXPECT_EQ(MA_Defense, convertMagicAttribute("Defense"));
    EXPECT_EQ(MA_Unknown, convertMagicAttribute("Defence"));
    EXPECT_EQ(MA_Unknown, convertMagicAttribute("life"));
    EXPECT_EQ(MA_AddShieldCDPer, convertMagicAttribute("AddShieldCDPer"));
    EXPECT_STREQ("AddLife", convertMagicAttribute(MA_AddLife));
    // A value without a name gives an empty string, not a null pointer.
    EXPECT_STREQ("", convertMagicAttribute(static_cast<MagicAttribute>(33)));
    // The first form compares the attribute and its number, the "Only" form just the attribute.
    EXPECT_TRUE(isAttributeTypeSame({{1, 2}}, {{1, 2}}));
    EXPECT_FALSE(isAttributeTypeSame({{1, 2}}, {{1, 3}}));
    EXPECT_TRUE(isAttributeTypeSameOnly({{1, 2}}, {{1, 3}}));
}

class PowerTable : public CharacterWorld {};

TEST_F(PowerTable, WeightIndexesOneToSevenAndLoadErrors) {
    // The weights of job 2 equal their own index, so a shifted column would be noticed at once.
    ASSERT_TRUE(mPower.loadConfig(
        writeTable("powercos.txt", "job\tl\ta\td\tc\tac\th\tdo", {"2\t1\t2\t3\t4\t5\t6\t7"})
            .c_str()));
    for (Engine::Int32 index = 0; index <= 8; ++index) {
        SCOPED_TRACE(index);
        // Indexes outside 1 to 7 give 0 rather than an error.
        EXPECT_EQ(index >= 1 && index <= 7 ? index : 0, mPower.getPowerCos(2, index));
    }
    // A job without a row weighs 0 as well.
    EXPECT_EQ(0, mPower.getPowerCos(1, 1));
    // A fresh object, so the first failure comes from the job repeated in the file and not from
    // the earlier load.
    Power again;
    EXPECT_FALSE(again.loadConfig(writeTable("twice.txt", "job", {"2\t1", "2\t1"}).c_str()));
    EXPECT_FALSE(again.loadConfig(mDir.file("missing.txt").c_str()));
}

class RoleTemplates : public CharacterWorld {};

TEST_F(RoleTemplates, ThreeFilesAnyJobAMissingFileIsSkippedARepeatFails) {
    RoleTemplateSet templates;
    writeTable("a/role1.txt", "id", {"1001\t1\t1\t100\t20\t15\t5\t4\t3\t2\t1\t1\t1\t1"});
    writeTable("a/role3.txt", "id", {"2005\t2\t5\t900"});
    // role2.txt is absent, yet loading succeeds, while isConfigReady reports false for the same
    // folder. The job 2 row sits in role3.txt, so the file's number does not bind the job.
    ASSERT_TRUE(templates.loadTemplates((mDir.path() + "/a/").c_str()));
    ASSERT_NE(nullptr, templates.getTemplate(2005));
    EXPECT_EQ(900, templates.getTemplate(2005)->getLife());
    // Columns missing at the end of a short row are read as 0.
    EXPECT_EQ(0, templates.getTemplate(2005)->getAttack());
    EXPECT_STREQ("", templates.getTemplate(1001)->getName());
    EXPECT_FALSE(templates.isConfigReady((mDir.path() + "/a/").c_str()));

    // A new role takes its template's values and its job's defaults.
    Role* fresh = mRoles.getRole(mRoles.addRole(2005, nullptr));
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(Role::J_Beauty, fresh->getJob());
    EXPECT_EQ(5, fresh->getLevel());
    EXPECT_EQ(900, fresh->getLife());
    // Defaults follow the job from the template: four skills as "id,level;" pairs, each at level
    // 1.
    EXPECT_EQ("102011,1;102021,1;102031,1;102041,1;", fresh->getSkillStr());
    EXPECT_EQ("2020101,0;", fresh->getTalentStr());
    EXPECT_EQ(1, fresh->getTrainDodgeLv());
    EXPECT_EQ(8u, fresh->getCasketInfo().size());

    Role* role = makeRole(nullptr, 1, 1);
    // Applying a template to an existing role replaces its id as well as its values.
    role->updateTemplate(templates.getTemplate(1001));
    EXPECT_EQ(1001, role->getID());
    EXPECT_EQ(20, role->getAttack());
    EXPECT_EQ(1, role->getShieldCD());

    RoleTemplateSet twice;
    writeTable("b/role1.txt", "id", {"1001\t1\t1"});
    writeTable("b/role2.txt", "id", {"1001\t1\t1"});
    // An id repeated across files fails the load, but the first row read stays available. A caller
    // has to check the result, as the presence of templates does not prove success.
    EXPECT_FALSE(twice.loadTemplates((mDir.path() + "/b/").c_str()));
    EXPECT_NE(nullptr, twice.getTemplate(1001));
}

}  // namespace
