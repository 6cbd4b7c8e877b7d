/*
 * Drives the combat skill code from table rows up to finished casts. A fixture loads small skill,
 * object and effect tables, and the tests then read rows back, call damage and arc functions
 * directly, or cast skills and step the game by frames before looking at actors and spawned
 * objects. Where damage depends on chance, scripted draws fix the result to exact numbers. Tests
 * that need the sample table load it over the fixture's own. The last test needs no game and
 * checks only how parameter texts become maps and numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillAttack.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObject.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectAnim.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillGenObjectOnFoe.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillRoll.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/support/CombatKit.h"
#include "Projects/Skirmhost/support/ScriptedRandom.h"

// The skill table, damage application, the cast state machine and the five skill kinds.

using combat::hero;
using combat::objectRow;
using combat::skillRow;

namespace {

constexpr float kPi = 3.14159265358979f;

// Angles run from the +X axis, which is also the facing and sweep direction used in the tests. So
// 0 degrees is straight ahead, and 180 degrees at distance 2.5 lands at about (-2.5, 0), directly
// behind.
Vector2 atDegrees(float degrees, float distance) {
    const float r = degrees * kPi / 180.0f;
    return Vector2(std::cos(r) * distance, std::sin(r) * distance);
}

// A lasting object that does nothing, to see where and when skills place objects.
std::string marker(int id) {
    return objectRow({{"ID", std::to_string(id)}, {"Duration", "10"}, {"Self", "1"}});
}

// The ids here are hard-coded in the tests, in brawl()'s skill list and in kindObjects(), so a
// changed id must be changed there too. 1110001 serves as a common attack, which can miss. The
// 4001 to 4003 rows are ordinary skills, used through applyDamage and never cast.
std::string kindSkills() {
    return skillRow({{"ID", "1110001"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"Params", "range1=3,angle1=90"}}) +
           skillRow({{"ID", "1210001"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"Params", "range1=3,angle1=90"}}) +
           skillRow({{"ID", "1310001"}, {"Class", "1"}, {"AnimID", "901"}, {"AnimRepeat", "1"}}) +
           // timed spawner: every second segment, four ids
           skillRow({{"ID", "3001"},
                     {"Class", "23"},
                     {"AnimID", "902"},
                     {"AnimRepeat", "4"},
                     {"Params", "num=4,id1=11,id2=12,id3=13,id4=14,delta=2,gen=1"}}) +
           // spawner on enemies: three objects in its first segment, remains in its third
           skillRow({{"ID", "3002"},
                     {"Class", "4"},
                     {"AnimID", "902"},
                     {"AnimRepeat", "3"},
                     {"Params", "radius=10,cnt=3,sklObj1=21,sklObj2=22,sklObj3=23,remainObj=24"}}) +
           // roll, untouchable, with an effect on its end
           skillRow({{"ID", "3003"},
                     {"Class", "2"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"Params", "speed=10,inv=1,effect=1,duration=4"}}) +
           // spawner handing its damage settings to its objects
           skillRow({{"ID", "3004"},
                     {"Class", "21"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"DamageType", "1"},
                     {"Percent", "150"},
                     {"Extra", "20"},
                     {"Params", "num=2,id1=11,id2=0"}}) +
           // spawner on enemies without ids, combo without hit records
           skillRow({{"ID", "3005"},
                     {"Class", "4"},
                     {"AnimID", "902"},
                     {"AnimRepeat", "3"},
                     {"Params", "radius=10,cnt=3"}}) +
           skillRow({{"ID", "3006"}, {"Class", "1"}, {"AnimID", "902"}, {"AnimRepeat", "0"}}) +
           // damage rules
           skillRow({{"ID", "4001"}, {"Class", "1"}, {"DamageType", "1"}, {"Percent", "100"}}) +
           skillRow({{"ID", "4002"}, {"Class", "1"}, {"DamageType", "1"}, {"Percent", "80"}}) +
           skillRow({{"ID", "4003"}, {"Class", "1"}, {"DamageType", "5"}});
}

// Covers the object ids that the skill rows name: 11 to 14 for the timed spawner, 21 to 23 for the
// spawner on enemies and 24 for its remains. Keep the list in step with kindSkills().
std::string kindObjects() {
    std::string rows;
    for (int id : {11, 12, 13, 14, 21, 22, 23, 24}) rows += marker(id);
    return rows;
}

// Effect id 1 is the one the roll row 3003 asks for with effect=1.
std::string kindEffects() { return combat::effectRow(1, 6, ""); }  // hold

// Tests start their game with brawl() when positions or casts matter, or with the inherited duel()
// when only attributes and damage do. The tables are loaded before either, and a later successful
// loadConfig replaces the whole skill table instead of adding to it.
class SkillTest : public combat::CombatTest {
protected:
    void SetUp() override { loadTables(kindSkills(), kindObjects(), kindEffects()); }

    // Alice (camp 0) against three foes of camp 1 at the given spots.
    void brawl(Vector2 a, Vector2 b, Vector2 c) {
        // Only skills pushed here are handed to alice for casting, so a new row that a test casts
        // has to join this list as well as kindSkills().
        BattleGame::RoleDesc h = hero(1, 1000, {{BattleAttribute::T_Hit, 10}});
        for (int id : {3001, 3002, 3003, 3004, 3005, 3006}) h.mSkills.push_back({id, 1});
        start(kit::game(kNoSuchMap, 0,
                        {{kit::player("alice", 0, {h})},
                         {kit::player("foe-a", 1, {hero(2, 1000)}, 2),
                          kit::player("foe-b", 1, {hero(2, 1000)}, 2),
                          kit::player("foe-c", 1, {hero(2, 1000)}, 2)}}));
        // The lookups and positions must follow start(), which creates the actors. Facing +X makes
        // alice's orientation agree with atDegrees().
        alice = actorOf("alice");
        alice->setPosition(Vector2(0, 0));
        alice->setOrientation(Vector2(1, 0));
        actorOf("foe-a")->setPosition(a);
        actorOf("foe-b")->setPosition(b);
        actorOf("foe-c")->setPosition(c);
    }

    // Keeps one position per id: a second object with the same id overwrites the first. It suits
    // tests whose objects have distinct ids, while the remains, which all share id 24, have to be
    // counted one by one.
    std::map<int, Vector2> objectsByID() const {
        std::map<int, Vector2> out;
        for (BattleSkillObject* o : mGame.getSkillObjects()) out[o->getID()] = o->getPosition();
        return out;
    }

    // Null until brawl() has run; tests built on duel() look their actors up themselves.
    Actor* alice = nullptr;
};

TEST_F(SkillTest, TableRowsAcceptedRefusedAndMerged) {
    // Ids 0, 7 and 8 survive, hence a size of 3. The two rows for id 7 become one entry.
    const std::string rows =
        skillRow({{"ID", "-1"}, {"Class", "1"}}) + "\t1\n" +  // id -1 and an empty id: skipped
        skillRow({{"ID", "0"}, {"Class", "1"}}) +
        skillRow({{"ID", "7"}, {"Class", "2"}, {"Level", "3"}, {"Params", "a=1,b=2=3,,c="}}) +
        skillRow({{"ID", "7"}, {"Class", "21"}, {"Level", "4"}, {"Params", "c=9,num=1,id1=5"}}) +
        skillRow({{"ID", "8"},
                  {"Class", "99"},
                  {"Percent", "150"},
                  {"OffsetCam", "2.7"},
                  {"Hostile", "2"},
                  {"Passive", "3"}});
    ASSERT_TRUE(mSkills.loadConfig(mDir.write("t.txt", combat::skillHeader() + rows)));
    EXPECT_EQ(3u, mSkills.size());
    EXPECT_FALSE(mSkills.hasID(-1));
    EXPECT_NE(nullptr, mSkills.getSkill(0));

    // The later row wins for class, level and repeated keys, while keys it doesn't mention stay:
    // a=1 survives, and c goes from empty to 9. The piece b=2=3 splits into three parts and is
    // dropped, as is the empty piece. The factory follows the later class, 21.
    const BattleSkill::Desc* merged = mSkills.getSkill(7);
    ASSERT_NE(nullptr, merged);
    EXPECT_EQ(21, merged->mClass);
    EXPECT_EQ(4, merged->mLevel);
    const std::map<std::string, std::string> params{
        {"a", "1"}, {"c", "9"}, {"num", "1"}, {"id1", "5"}};
    EXPECT_EQ(params, merged->mParams);
    EXPECT_NE(nullptr, dynamic_cast<BattleSkillGenObjectFactory*>(mSkills.getFactory(7)));

    // An unknown class doesn't lose the row: its data stays readable, but there is no factory and
    // createSkill returns null, which callers have to expect. Percent 150 is stored as the factor
    // 1.5 and 2.7 is cut to 2. The flags are read differently: 2 leaves Hostile false, while 3
    // turns Passive on.
    const BattleSkill::Desc* kept = mSkills.getSkill(8);
    ASSERT_NE(nullptr, kept);
    EXPECT_FLOAT_EQ(1.5f, kept->mDamagePercent);
    EXPECT_EQ(2, kept->mOffsetCam);
    EXPECT_FALSE(kept->mHostile);
    EXPECT_TRUE(kept->mPassiveSkill);
    EXPECT_EQ(nullptr, mSkills.getFactory(8));
    EXPECT_EQ(nullptr, mSkills.createSkill(8, Vector2(1, 0)));

    EXPECT_FALSE(mSkills.loadConfig(mDir.file("missing.txt")));
    EXPECT_EQ(3u, mSkills.size());  // the old table stays
}

TEST_F(SkillTest, SampleTableHasEveryKindForEveryClass) {
    // GS_SOURCE_DIR must be set in the environment and point at the source root before the test
    // program runs.
    const std::string path =
        std::string(getenv("GS_SOURCE_DIR")) + "/sample/Skirmhost/settings/Battle/skills.txt";
    ASSERT_TRUE(mSkills.loadConfig(path));
    for (int c = 1; c <= 3; ++c) {
        SCOPED_TRACE(c);
        // For c = 1 the base is 1110000, so its five skills are 1110001 to 1110005 and the first
        // uses animation 101. For c = 3 they start at 1310001.
        const int base = c * 100000 + 1010000;
        EXPECT_NE(nullptr, dynamic_cast<BattleSkillAttackFactory*>(mSkills.getFactory(base + 1)));
        EXPECT_NE(nullptr, dynamic_cast<BattleSkillRollFactory*>(mSkills.getFactory(base + 2)));
        EXPECT_NE(nullptr,
                  dynamic_cast<BattleSkillGenObjectOnFoeFactory*>(mSkills.getFactory(base + 3)));
        EXPECT_NE(nullptr,
                  dynamic_cast<BattleSkillGenObjectFactory*>(mSkills.getFactory(base + 4)));
        EXPECT_NE(nullptr,
                  dynamic_cast<BattleSkillGenObjectAnimFactory*>(mSkills.getFactory(base + 5)));
        EXPECT_EQ(c * 100 + 1, mSkills.getSkill(base + 1)->mAnimID);
    }
    const auto* combo = dynamic_cast<BattleSkillAttackFactory*>(mSkills.getFactory(1110001));
    ASSERT_EQ(3u, combo->getAttackDesc().size());
    EXPECT_EQ(999999999, combo->getAttackDesc()[0].mMaxDamage);
    EXPECT_EQ(120, combo->getAttackDesc()[2].mAngle);
}

TEST_F(SkillTest, CommonAttackGoldenNumbersWithSetDraws) {
    ASSERT_TRUE(mSkills.loadConfig(std::string(getenv("GS_SOURCE_DIR")) +
                                   "/sample/Skirmhost/settings/Battle/skills.txt"));
    duel(hero(2, 1000, {{BattleAttribute::T_Damage, 100}, {BattleAttribute::T_Hit, 10}}),
         hero(1, 1000));
    Actor* a = actorOf("alice");
    Actor* b = actorOf("bob");
    // With 100 damage the last draw adds to a base of 95 percent: 0 gives 95 and 9 gives 104. A
    // critical doubles the result, so draw 5 gives 100 * 2 = 200 and draw 0 gives 95 * 2 = 190. A
    // critical draw of 2499 still counts as critical, 9999 does not.
    struct Case {
        int critDraw, damageDraw, damage;
        bool critical;
    } cases[] = {
        {9999, 0, 95, false}, {9999, 9, 104, false}, {0, 5, 200, true}, {2499, 0, 190, true}};
    int hp = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        // Draws are consumed in order: the hit draw of a common attack, then critical, then
        // damage. Adding or reordering a random call in applyDamage shifts these numbers, and the
        // check on left() catches a draw that is no longer taken.
        ScriptedRandom draws{0, c.critDraw, c.damageDraw};
        EXPECT_EQ(c.damage, mSkills.applyDamage(1210001, 1, a->getIndex(), a->getAttrContainer(), b,
                                                1.0f, 0));
        // Damage adds up on the same target across the cases: 1000 falls to 905, 801, 601 and 411,
        // so bob stays alive throughout.
        hp -= c.damage;
        EXPECT_EQ(hp, b->getCurHP());
        EXPECT_EQ(0u, draws.left());
        const std::string notice = mOut.messagesTo(11, S2C_NotifyDamage).back();
        EXPECT_EQ(c.critical, notice[21] != 0);
    }
}

// Writes each event as text into one shared list, so a single comparison checks the order between
// different triggers as well as their arguments.
class EventOrder : public BattleEventHandler {
public:
    void onHitByCommonAttackTrigger(Actor*, Actor*, Engine::Int32 d, Engine::Int32, bool c,
                                    bool) override {
        seen.push_back("common " + std::to_string(d) + (c ? " critical" : ""));
    }
    void onHitCriticalTrigger(Actor*, Actor*, Engine::Int32 d) override {
        seen.push_back("critical " + std::to_string(d));
    }
    void onSkillDamageActorTrigger(Actor*, Engine::Int32 id, Engine::Int32 level,
                                   Engine::Int32 caster) override {
        seen.push_back("skill " + std::to_string(id) + " " + std::to_string(level) + " " +
                       std::to_string(caster));
    }
    std::vector<std::string> seen;
};

TEST_F(SkillTest, DamageRulesMissesFloorsCapsAndEvents) {
    duel(hero(1, 1000, {{BattleAttribute::T_Damage, 100}}), hero(1, 1000));
    Actor* a = actorOf("alice");
    Actor* b = actorOf("bob");
    EventOrder events;
    mBus.registerHandler(&events);
    // A common attack without hit misses: a miss notice, no damage, no event.
    EXPECT_EQ(0, mSkills.applyDamage(1110001, 1, a->getIndex(), a->getAttrContainer(), b, 1, 0));
    // Byte 0 of a notice is its message id, so the first integer starts at offset 1. It names the
    // attacker, alice with index 0, and the state byte sits at offset 9.
    const auto misses = mOut.messagesTo(11, S2C_NotifyDefenseState);
    ASSERT_EQ(1u, misses.size());
    EXPECT_EQ(0, kit::i32At(misses[0], 1));
    EXPECT_EQ(Actor::DS_Miss, misses[0][9]);
    EXPECT_TRUE(events.seen.empty());
    // A physical skill of 0 computed damage deals 1; with a maximum of 50 a computed 80 deals 50.
    BattleAttrContainer weak;
    // The empty attributes hold no hit value either, yet the skill lands: the miss rule applies to
    // common attacks. No draws are scripted because zero damage ends at the floor of 1 whatever is
    // drawn.
    EXPECT_EQ(1, mSkills.applyDamage(4001, 1, a->getIndex(), weak, b, 1.0f, 0));
    {
        // Two draws are enough, as this skill takes no hit draw. Draw 5 makes 95 + 5 = 100
        // percent, so 80 percent of 100 gives 80 before the cap. A cap argument of 0, as in the
        // other calls, means no limit.
        ScriptedRandom draws{9999, 5};  // not critical; percent 0
        EXPECT_EQ(50,
                  mSkills.applyDamage(4002, 1, a->getIndex(), a->getAttrContainer(), b, 1.0f, 50));
    }
    EXPECT_EQ(0, mSkills.applyDamage(4003, 1, a->getIndex(), weak, b, 1.0f, 0));  // unknown type
    EXPECT_EQ(0, mSkills.applyDamage(5555, 1, a->getIndex(), weak, b, 1.0f, 0));  // unknown skill
    // Only the floor hit and the capped hit count: 1000 - 1 - 50 = 949. The miss and the two
    // unknown cases leave the HP alone.
    EXPECT_EQ(949, b->getCurHP());
    // A critical common hit: the common event, then the critical one.
    a->getAttrContainer().getAttr(BattleAttribute::T_Hit)->setValue(10);
    // Drops whatever the earlier calls recorded, so the list below holds the events of one hit.
    events.seen.clear();
    {
        ScriptedRandom draws{0, 0, 5};
        EXPECT_EQ(200,
                  mSkills.applyDamage(1110001, 3, a->getIndex(), a->getAttrContainer(), b, 1, 0));
    }
    // The general skill event comes last and carries the id, the level 3 passed in and the
    // caster's index 0. A common attack raises it too, after its own events.
    const std::vector<std::string> order{"common 200 critical", "critical 200",
                                         "skill 1110001 3 0"};
    EXPECT_EQ(order, events.seen);
    mBus.unregisterHandler(&events);
}

// The angle off the direction is cut to whole degrees and then doubled before it is compared with
// the opening. 45.9 becomes 45, and 2 * 45 = 90 still fits into 90; 46 gives 92 and falls outside.
TEST_F(SkillTest, ArcOpeningIsTwiceTheTruncatedAngle) {
    const Vector2 apex(0, 0);
    const Vector2 dir(1, 0);
    EXPECT_TRUE(BattleSkill::isTargetInArc(atDegrees(45.9f, 2), apex, dir, 3, 90));
    EXPECT_FALSE(BattleSkill::isTargetInArc(atDegrees(46.0f, 2), apex, dir, 3, 90));
    EXPECT_FALSE(BattleSkill::isTargetInArc(atDegrees(0.0f, 3.5f), apex, dir, 3, 90));

    // The foe at 46 degrees is the nearest of the three, so the first sweep shows that angle
    // decides before distance does. The one at 180 degrees is reached only by the full circle.
    brawl(atDegrees(45.9f, 2), atDegrees(46.0f, 1), atDegrees(180.0f, 2.5f));
    BattleSkillAttack sweep;
    sweep.setCaster(alice);
    std::vector<Actor*> found;
    ASSERT_TRUE(sweep.doArcCollisionDetection(apex, dir, 3, 90, found));
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(actorOf("foe-a"), found[0]);
    // The same vector is reused, so it is emptied to keep the first sweep's hit out of the count.
    found.clear();
    // A full circle takes every living actor within reach (radius + its size), nearest first.
    ASSERT_TRUE(sweep.doArcCollisionDetection(apex, dir, 3, 360, found));
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(actorOf("foe-b"), found[0]);
    EXPECT_EQ(actorOf("foe-a"), found[1]);
    EXPECT_EQ(actorOf("foe-c"), found[2]);
}

// The time count goes up only when a cast really starts: once from the begun state, not again
// while casting, and not after end(), which is final. No caster or table row is needed for these
// steps.
TEST_F(SkillTest, CastStateMachineIgnoresStepsOutOfOrder) {
    BattleSkillAttack skill;
    skill.begin();
    EXPECT_EQ(BattleSkill::S_CastBegin, skill.getState());
    skill.endCast();  // not casting: nothing
    EXPECT_EQ(BattleSkill::S_CastBegin, skill.getState());
    skill.beginCast();
    EXPECT_EQ(1, skill.getCurSkillTimeCount());
    skill.beginCast();  // already casting: nothing
    EXPECT_EQ(1, skill.getCurSkillTimeCount());
    skill.endCast();
    skill.end();
    skill.beginCast();
    EXPECT_EQ(BattleSkill::S_End, skill.getState());
    EXPECT_EQ(1, skill.getCurSkillTimeCount());
}

TEST_F(SkillTest, TimedSpawnerWithDeltaTwoMakesTheSecondAndFourthIds) {
    // The foes stand at least 20 units away, well clear of the caster.
    brawl(Vector2(20, 0), Vector2(30, 0), Vector2(40, 0));
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(3001, Vector2(1, 0)));
    // Long enough for all four segments. With delta=2 the first and third make nothing, and the
    // others take the id of their own number, id2=12 and id4=14, not the next unused one.
    frames(60);
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    const auto made = objectsByID();
    ASSERT_EQ(2u, made.size());
    EXPECT_EQ(1u, made.count(12));
    EXPECT_EQ(1u, made.count(14));
}

TEST_F(SkillTest, SpawnerOnEnemiesPlacesFromTheSecondRecordedEnemyThenItsRemains) {
    // The foes are recorded as a, b, c. Placement starts one further on and wraps round: object 21
    // goes to b, 22 to c and 23 back to a.
    const Vector2 a(2, 0), b(0, 3), c(-4, 0);
    brawl(a, b, c);
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(3002, Vector2(1, 0)));
    frames(6);  // first cast start
    // The caster can be neither hurt nor engaged while this skill runs; the damage flag has to be
    // back once the cast is over.
    EXPECT_FALSE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_CanBeEngaged));
    auto made = objectsByID();
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ(b, made[21]);
    EXPECT_EQ(c, made[22]);
    EXPECT_EQ(a, made[23]);
    frames(60);
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_TRUE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    int remains = 0;
    for (BattleSkillObject* o : mGame.getSkillObjects()) remains += o->getID() == 24;
    EXPECT_EQ(3, remains);  // one on every recorded enemy
}

TEST_F(SkillTest, RowsWithoutIdsOrHitRecordsMakeNothing) {
    // All three foes are within the row's radius of 10, so an empty object list comes from the
    // absent ids and not from a lack of targets.
    brawl(Vector2(2, 0), Vector2(0, 3), Vector2(-4, 0));
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(3005, Vector2(1, 0)));
    frames(60);
    // A combo without segments has no timeline to run.
    EXPECT_EQ(Actor::CR_Unknown, alice->castSkill(3006, Vector2(1, 0)));
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_TRUE(mGame.getSkillObjects().empty());
    EXPECT_EQ(1000, actorOf("foe-a")->getCurHP());
}

TEST_F(SkillTest, RollDashesUntouchableAndAppliesItsEffectAtTheEnd) {
    brawl(Vector2(20, 0), Vector2(30, 0), Vector2(40, 0));
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(3003, Vector2(0, 5)));
    frames(3);
    EXPECT_FALSE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    // Calls the hit directly, past hit and damage rules, so only the untouchable state can keep
    // the HP at 1000.
    alice->onHit(100, actorOf("foe-a")->getIndex(), 0, false);
    EXPECT_EQ(1000, alice->getCurHP());
    frames(8);  // cast start at 0.1 s ... cast end at 0.2 s: 0.1 s at 10 units/s
    EXPECT_FALSE(alice->isDirectMoving());
    // The direction (0, 5) gives only the heading: 0.1 s * 10 units/s is 1 unit, where an unscaled
    // vector would carry her five times as far. The tolerance leaves room for movement in whole
    // frames.
    EXPECT_NEAR(1.0f, alice->getPosition().mY, 0.25f);
    EXPECT_EQ(0.0f, alice->getPosition().mX);
    // Lets the skill run past its cast end to its real end, where she becomes vulnerable again and
    // receives the effect.
    frames(10);
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_TRUE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    EXPECT_TRUE(alice->hasBattleEffect(1));
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_CanMove));  // held by it
}

TEST_F(SkillTest, SpawnerHandsTheRowsDamageSettingsToItsObjects) {
    brawl(Vector2(20, 0), Vector2(30, 0), Vector2(40, 0));
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(3004, Vector2(1, 0)));
    frames(8);
    ASSERT_EQ(1u, mGame.getSkillObjects().size());  // id 0 is not kept
    // The size assertion above must come first, since begin() of an empty collection can't be
    // dereferenced.
    BattleSkillObject* o = *mGame.getSkillObjects().begin();
    EXPECT_EQ(11, o->getID());
    EXPECT_EQ(3004, o->getSkillID());
    // Percent 150 arrives as the factor 1.5, the same form the table keeps, while Extra stays a
    // plain 20.
    EXPECT_FLOAT_EQ(1.5f, o->getSkillDamagePercent());
    EXPECT_EQ(20, o->getSkillDamageExtra());
}

}  // namespace

namespace {

TEST(BattleParamsTest, SkillAndEffectParameterTexts) {
    using Params = std::map<std::string, std::string>;
    // Both parsers skip empty pieces and pieces without "=", let a later duplicate win, as x=2
    // does over x=1, and keep spaces, so " y" is a different key from "y". They part on b=2=3: the
    // skill parser drops it, the effect parser stores b as 2.
    struct Case {
        const char* text;
        Params skill;   // "=" must split a piece into exactly two parts
        Params effect;  // at least two parts: the first two are taken
    } cases[] = {
        {"a=1,b=2=3,,c=", {{"a", "1"}, {"c", ""}}, {{"a", "1"}, {"b", "2"}, {"c", ""}}},
        {"dmg=20,,delta=3,junk", {{"dmg", "20"}, {"delta", "3"}}, {{"dmg", "20"}, {"delta", "3"}}},
        {"x=1,x=2, y=3", {{"x", "2"}, {" y", "3"}}, {{"x", "2"}, {" y", "3"}}},
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Params skill;
        Params effect;
        BattleParams::parseSkillParams(c.text, skill);
        BattleParams::parseEffectParams(c.text, effect);
        EXPECT_EQ(c.skill, skill);
        EXPECT_EQ(c.effect, effect);
    }
    // Reading stops at the first character that doesn't fit, so trailing text is ignored and text
    // without leading digits gives 0. A number too large for 32 bits is held at the maximum
    // instead of wrapping round.
    EXPECT_EQ(12, BattleParams::toInt("12abc"));
    EXPECT_EQ(0, BattleParams::toInt("abc"));
    EXPECT_EQ(2147483647, BattleParams::toInt("99999999999"));
    EXPECT_FLOAT_EQ(0.25f, BattleParams::toFloat("0.25s"));
}

}  // namespace
