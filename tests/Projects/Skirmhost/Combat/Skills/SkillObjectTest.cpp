/*
 * Runs skill objects through a battle frame by frame and checks where they appear, whom they hit,
 * how they move and when they end. A test sets up a field of foes on the x axis, makes objects
 * from the table below at alice, and advances the game in frames of 20 ms. Releasing an object
 * only marks it; the game drops it on its next frame, and the manager then parks it for reuse. A
 * pointer to a released object can therefore still be read, but a later creation may hand out the
 * same object again.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/support/CombatKit.h"
#include "Projects/Skirmhost/support/ScriptedRandom.h"

// Skill objects in a running battle: placement, spawn conditions, movement, pulses and their
// limits, effects, ends, and the reuse of released objects.

using combat::effectRow;
using combat::hero;
using combat::objectRow;
using combat::skillRow;
using Obj = BattleSkillObjectManager;

namespace {

// Durations, delays and intervals are written in seconds, but EffectDuration is in milliseconds.
// Several rows differ from a neighbour in one column, such as 4 and 5 in DestroyWhenDamageMax, so
// a test can blame a difference on that column.
std::string objectTable() {
    return
        // 1: pulses 40 direct damage after 0.5 s, then every second, for 3 s
        objectRow({{"ID", "1"},
                   {"Duration", "3"},
                   {"Delay", "0.5"},
                   {"Interval", "1"},
                   {"Radius", "5"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"DirectDamage", "40"}}) +
        // 2: every frame, each actor once
        objectRow({{"ID", "2"},
                   {"Duration", "1"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"DirectDamage", "10"},
                   {"NoReaptDamage", "1"}}) +
        // 3: two actors a pulse
        objectRow({{"ID", "3"},
                   {"Duration", "0.1"},
                   {"Interval", "1"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"DirectDamage", "10"},
                   {"DamageNumMax", "2"}}) +
        // 4 and 5: three hitting pulses, then ended or idle
        objectRow({{"ID", "4"},
                   {"Duration", "10"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"DirectDamage", "10"},
                   {"DamageTimeCount", "3"},
                   {"DestroyWhenDamageMax", "1"}}) +
        objectRow({{"ID", "5"},
                   {"Duration", "1"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"DirectDamage", "10"},
                   {"DamageTimeCount", "3"}}) +
        // 6: harmless projectile
        objectRow({{"ID", "6"},
                   {"Duration", "0.5"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"DamageType", "1"},
                   {"MoveFlag", "1"},
                   {"Speed", "10"}}) +
        // 7 and 8: homing, released without a target; re-picked every 0.02 s or every frame
        objectRow({{"ID", "7"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"MoveFlag", "2"},
                   {"DestroyWhenNoTarget", "1"},
                   {"Speed", "10"},
                   {"MoveRadius", "50"},
                   {"MoveUpdateInterval", "0.02"}}) +
        objectRow({{"ID", "8"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"MoveFlag", "2"},
                   {"DestroyWhenNoTarget", "1"},
                   {"Speed", "10"},
                   {"MoveRadius", "50"}}) +
        // 9: random placement within 4
        objectRow({{"ID", "9"},
                   {"TargetLocation", "2"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"MoveRadius", "4"}}) +
        // 10: on the farthest enemy within 6
        objectRow({{"ID", "10"},
                   {"TargetLocation", "1"},
                   {"Duration", "5"},
                   {"Enemy", "1"},
                   {"MoveRadius", "6"}}) +
        // 11: one chance in 100
        objectRow({{"ID", "11"},
                   {"SpawnCondition", "2"},
                   {"SpawnConditionParam", "0"},
                   {"Duration", "5"},
                   {"Self", "1"}}) +
        // 12: an effect for max(500 ms, 2500 ms) = 2 whole seconds
        objectRow({{"ID", "12"},
                   {"Duration", "0.1"},
                   {"Interval", "0.5"},
                   {"Radius", "50"},
                   {"Self", "1"},
                   {"Enemy", "1"},
                   {"EffectID", "1"},
                   {"EffectDuration", "2500"}}) +
        // 13: needs its caster (ends with it)
        objectRow({{"ID", "13"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"RemoveType", "1"},
                   {"DeathSpawnObjectID", "9"}}) +
        // 14: wanders around its birth place; 15: a shield two units before its caster;
        // 16: lives only while its skill is cast
        objectRow({{"ID", "14"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"MoveFlag", "3"},
                   {"Speed", "10"},
                   {"MoveRadius", "3"}}) +
        objectRow({{"ID", "15"},
                   {"Duration", "5"},
                   {"Self", "1"},
                   {"MoveFlag", "4"},
                   {"DirectionOffset", "2"}}) +
        objectRow({{"ID", "16"}, {"Duration", "5"}, {"Self", "1"}, {"RemoveType", "2"}}) +
        objectRow({{"ID", "0"}, {"Duration", "5"}});
}

class SkillObjectTest : public combat::CombatTest {
protected:
    void SetUp() override {
        loadTables(skillRow({{"ID", "1110001"}, {"Class", "1"}}), objectTable(),
                   effectRow(1, 5, ""));
    }

    // Alice of camp 0 at the origin facing +x, and foes of camp 1 at x = 1, 2, ...
    void field(int foes) {
        std::vector<BattleGame::PlayerDesc> camp1;
        for (int i = 0; i < foes; ++i) {
            camp1.push_back(kit::player("foe" + std::to_string(i), 1, {hero(2, 1000)}, 2));
        }
        // The battle has to be started before actorOf can find anybody. Positions are set
        // afterwards, because the expected distances and coordinates depend on them exactly.
        start(kit::game(kNoSuchMap, 0, {{kit::player("alice", 0, {hero(1, 1000)})}, camp1}));
        alice = actorOf("alice");
        alice->setPosition(Vector2(0, 0));
        alice->setOrientation(Vector2(1, 0));
        for (int i = 0; i < foes; ++i) {
            actorOf("foe" + std::to_string(i))->setPosition(Vector2(float(i + 1), 0));
        }
    }
    Actor* foe(int i) { return actorOf("foe" + std::to_string(i)); }

    // Made at the caster (three placement draws, radius 0 unless the row says otherwise).
    BattleSkillObject* make(int objID, std::initializer_list<Engine::Int32> draws = {0, 0, 0}) {
        // The script lives just for the creation, so random numbers needed in later frames do not
        // come from it. A test that wants to steer those sets up its own around the call to
        // frames.
        ScriptedRandom random(draws);
        return mObjects.createObject(alice, 1110001, 1, objID);
    }
    bool live(BattleSkillObject* o) const {
        // A released object stays in the game's set until the next frame, so being in the set does
        // not prove that it is still active.
        return mGame.getSkillObjects().count(o) != 0 && !o->isReleased();
    }

    Actor* alice = nullptr;
};

TEST_F(SkillObjectTest, FirstPulseAfterTheDelayThenWhenTheIntervalIsExceeded) {
    field(1);
    BattleSkillObject* o = make(1);
    ASSERT_NE(nullptr, o);
    std::vector<int> hitFrames;
    for (int frame = 1; frame <= 100; ++frame) {
        // Comparing health around a single frame gives the exact frame of a pulse. The delay is
        // satisfied when it is reached, 25 * 20 = 500 ms, but the interval must be exceeded: 50
        // frames make exactly 1000 ms, so the pulse comes on the 51st.
        const int before = foe(0)->getCurHP();
        frames(1);
        if (foe(0)->getCurHP() != before) hitFrames.push_back(frame);
    }
    // 500 ms accumulated on frame 25; then more than 1000 ms on frame 25 + 51.
    EXPECT_EQ((std::vector<int>{25, 76}), hitFrames);
}

TEST_F(SkillObjectTest, PulseLimitsPerActorPerPulseAndPerLife) {
    field(5);
    // Object 2 pulses on each of these ten frames and all five foes are in its radius, yet each
    // loses 10 once, since the row forbids repeated damage to the same actor.
    make(2);
    frames(10);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(990, foe(i)->getCurHP());  // once each
    // Object 2 is still active here but has already hit everyone, so the new loss comes from
    // object 3. Its limit of two actors a pulse leaves the third foe at 990.
    make(3);
    frames(1);
    EXPECT_EQ(980, foe(0)->getCurHP());  // the first two in index order
    EXPECT_EQ(980, foe(1)->getCurHP());
    EXPECT_EQ(990, foe(2)->getCurHP());

    BattleSkillObject* ends = make(4);
    BattleSkillObject* stays = make(5);
    // Two objects with three pulses of 10 take 60 from 980, which gives 920. On reaching the pulse
    // limit object 4 is released, while object 5 stays without hitting until its own second has
    // run out.
    frames(3);
    EXPECT_EQ(920, foe(0)->getCurHP());  // a pulse a frame: three of each
    EXPECT_TRUE(ends->isReleased());
    EXPECT_FALSE(stays->isReleased());
    frames(30);
    EXPECT_EQ(920, foe(0)->getCurHP());
    EXPECT_TRUE(live(stays));
    // 3 + 30 + 25 = 58 frames are 1160 ms, past the duration of 1000 ms; after the first 33 frames
    // it was still at 660 ms.
    frames(25);
    EXPECT_TRUE(stays->isReleased());
}

TEST_F(SkillObjectTest, HarmlessObjectNeverPulsesButStillMovesAndEnds) {
    field(1);
    BattleSkillObject* o = make(6);
    // The row has a damage type but neither an amount nor an effect, and that makes the object
    // harmless even with a foe inside its radius.
    EXPECT_FALSE(o->isCauseDamage());
    frames(10);
    EXPECT_EQ(1000, foe(0)->getCurHP());
    EXPECT_EQ(0, o->getCurSkillRepeatIndex());
    // 10 units a second over ten frames of 0.02 s are 2 units, along +x because alice faces that
    // way.
    EXPECT_NEAR(2.0f, o->getPosition().mX, 1e-3);
    // Thirty frames in total are 600 ms, beyond the duration of 500 ms. The end does not depend on
    // pulses.
    frames(20);
    EXPECT_TRUE(o->isReleased());
}

TEST_F(SkillObjectTest, HomingObjectWithoutTargetIsReleasedBeforeItsFirstPick) {
    field(1);
    BattleSkillObject* waits = make(7);
    BattleSkillObject* picks = make(8);
    // One frame only equals the 20 ms re-pick interval of object 7, so it has no target yet when
    // the check for a missing one releases it. Object 8 has no interval, picks the foe at once and
    // moves 10 * 0.02 = 0.2 towards it.
    frames(1);
    EXPECT_TRUE(waits->isReleased());
    EXPECT_FALSE(picks->isReleased());
    EXPECT_EQ(foe(0)->getIndex(), picks->getTargetIndex());
    EXPECT_NEAR(0.2f, picks->getPosition().mX, 1e-4);
    // A dead foe is not picked: the next homing object finds nobody.
    foe(0)->onHit(5000, -1, 0, false);
    BattleSkillObject* late = make(8);
    frames(1);
    EXPECT_TRUE(late->isReleased());
}

TEST_F(SkillObjectTest, PlacementAndSpawnConditions) {
    field(3);
    // The first draw modulo 10000 gives the share of the radius 4: 5000 is 2 units, 2500 is 1, and
    // 10000 wraps to 0. The other two give the direction, with the third draw along x and the
    // second along y, so {2500, 1, 0} ends at (0, 1).
    struct Case {
        Engine::Int32 r1, r2, r3;
        Vector2 at;
    } cases[] = {{5000, 0, 7, {2, 0}}, {10000, 3, 4, {0, 0}}, {2500, 1, 0, {0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r1);
        BattleSkillObject* o = make(9, {c.r1, c.r2, c.r3});
        ASSERT_NE(nullptr, o);
        EXPECT_NEAR(c.at.mX, o->getPosition().mX, 1e-5);
        EXPECT_NEAR(c.at.mY, o->getPosition().mY, 1e-5);
        EXPECT_LE(0.0f, o->getPosition().mX);  // never left of or below the caster
        EXPECT_LE(0.0f, o->getPosition().mY);
    }
    // On the farthest enemy in reach; none in reach: no object, no draw.
    BattleSkillObject* onFoe = make(10, {});
    ASSERT_NE(nullptr, onFoe);
    EXPECT_EQ(Vector2(3, 0), onFoe->getPosition());
    alice->setPosition(Vector2(-20, 0));
    EXPECT_EQ(nullptr, make(10, {}));
    // A chance of 0: only the draw 0 makes one.
    EXPECT_EQ(nullptr, make(11, {0, 0, 0, 1}));
    EXPECT_NE(nullptr, make(11, {0, 0, 0, 0}));
    EXPECT_EQ(nullptr, mObjects.createObject(nullptr, 0, 0, 13));  // needs its caster
    EXPECT_EQ(nullptr, make(99, {}));
}

TEST_F(SkillObjectTest, PulsingEffectLastsItsWholeSeconds) {
    field(1);
    make(12);
    frames(1);
    ASSERT_TRUE(foe(0)->hasBattleEffect(1));
    // The longer of the 500 ms interval and the 2500 ms effect duration counts, and 2500 / 1000 is
    // cut to 2 whole seconds.
    EXPECT_EQ(2, foe(0)->getEffects().front().mDesc.mTimeLeft);
}

TEST_F(SkillObjectTest, ReleasedObjectIsReusedOnlyAfterItsGameDroppedIt) {
    field(1);
    BattleSkillObject* o = make(13);
    ASSERT_NE(nullptr, o);
    mObjects.releaseObject(o);
    // Releasing twice must neither spawn the death object again nor park the same object twice.
    mObjects.releaseObject(o);  // a second release does nothing
    // Still unparked, because the game's set holds the object until its next frame. Reusing it
    // earlier would leave one object in the set under two roles.
    EXPECT_EQ(0u, mObjects.parkedCount());
    BattleSkillObject* spawned = nullptr;  // the death spawn
    for (BattleSkillObject* each : mGame.getSkillObjects()) {
        if (each->getID() == 9) spawned = each;
    }
    ASSERT_NE(nullptr, spawned);
    BattleSkillObject* other = make(6);
    // Made while the first object waits to be dropped, so it has to be a different one.
    EXPECT_NE(o, other);
    frames(1);  // the game drops it
    EXPECT_EQ(0u, mGame.getSkillObjects().count(o));
    EXPECT_EQ(1u, mObjects.parkedCount());
    // The parked object comes back at the same address, so from here on o is a new, live object
    // made from row 6.
    EXPECT_EQ(o, make(6));
    // Clearing the battle releases the live objects once and parks every one of them.
    mObjects.releaseObject(other);
    mGame.clear();
    EXPECT_TRUE(mGame.getSkillObjects().empty());
    EXPECT_EQ(3u, mObjects.parkedCount());
}

TEST_F(SkillObjectTest, WanderingFollowingAndCastBoundObjects) {
    field(1);
    BattleSkillObject* wanders = make(14);
    BattleSkillObject* shield = make(15);
    EXPECT_EQ(Vector2(2, 0), shield->getPosition());
    BattleSkillObject* channel = make(16);
    {
        // The wandering object has no re-pick interval and chooses a goal on both frames, so each
        // frame gets its own script. The goal lies at (3, 0), and one frame covers 10 * 0.02 = 0.2
        // of the way.
        ScriptedRandom repick{0, 5};  // towards (5, 0) from the birth place, 3 units out
        frames(1);
    }
    EXPECT_NEAR(0.2f, wanders->getPosition().mX, 1e-5);
    EXPECT_NEAR(0.0f, wanders->getPosition().mY, 1e-5);
    EXPECT_TRUE(channel->isReleased());  // its caster casts nothing
    // The shield is placed again from the caster's current position and facing: (5, 5) plus 2
    // units along +y is (5, 7).
    alice->setPosition(Vector2(5, 5));
    alice->setOrientation(Vector2(0, 1));
    {
        ScriptedRandom repick{0, 5};
        frames(1);
    }
    EXPECT_EQ(Vector2(5, 7), shield->getPosition());
}

TEST_F(SkillObjectTest, CasterBoundObjectEndsWithItsCaster) {
    field(1);
    BattleSkillObject* o = make(13);
    // 5000 damage against 1000 health kills alice with no attacker named. The object notices on
    // the following frame, not within the hit.
    alice->onHit(5000, -1, 0, false);
    frames(1);
    EXPECT_TRUE(o->isReleased());
}

TEST_F(SkillObjectTest, TableSkipsIdsBelowOneAndReadsSecondsAsMilliseconds) {
    // No field is set up here, so alice is null and just the tables loaded by SetUp are read. The
    // table does contain a row with id 0, and it must have been skipped.
    EXPECT_FALSE(mObjects.hasID(0));
    ASSERT_NE(nullptr, mObjects.getDesc(1));
    EXPECT_FLOAT_EQ(500.0f, mObjects.getDesc(1)->mDelay);
    EXPECT_FLOAT_EQ(3000.0f, mObjects.getDesc(1)->mDuration);
    EXPECT_FLOAT_EQ(20.0f, mObjects.getDesc(7)->mMoveUpdateInterval);

    ASSERT_TRUE(mObjects.loadConfig(std::string(getenv("GS_SOURCE_DIR")) +
                                    "/sample/Skirmhost/settings/Battle/skillObjs.txt"));
    // Sets collect the distinct values in use, so the comparisons below fail both when the sample
    // table no longer covers a kind and when it holds a value outside the expected range.
    std::set<int> moves, locations, conditions, damages;
    for (int id = 1; id <= 100; ++id) {
        const Obj::Desc* d = mObjects.getDesc(id);
        // Ids may have gaps, so missing ones are passed over. Rows above 100 are not looked at.
        if (d == nullptr) continue;
        moves.insert(d->mMoveFlag);
        locations.insert(d->mTargetLocation);
        conditions.insert(d->mSpawnCondition);
        damages.insert(d->mDamageType);
    }
    EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4}), moves);
    EXPECT_EQ((std::set<int>{0, 1, 2}), locations);
    EXPECT_EQ((std::set<int>{0, 1, 2}), conditions);
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), damages);
}

}  // namespace
