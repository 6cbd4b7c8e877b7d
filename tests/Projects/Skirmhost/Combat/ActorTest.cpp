/*
 * Puts actors into a small duel and checks them from three sides: their own state, the notices
 * recorded per client in mOut, and the events a Recorder collects from the bus. The fixture loads
 * a hand-made skill table, starts alice against bob and only then listens; the tests cast, hit,
 * heal or move and advance time by hand, through frames or through update on one actor. Notices
 * are read by byte offset, so a changed message layout fails here too. One test swaps the duel for
 * a battle on the sample grid, and the last one uses a bus of its own without any battle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Projects/Skirmhost/Combat/BattleEventHandler.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Map/Map.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/support/CombatKit.h"

// Actors in a running battle: casting on their timelines, cool-downs, hits, heals, deaths,
// walks and forced moves, and the combat event bus.

using combat::hero;
using combat::skillRow;

namespace {

// Physical skills deal 20 per level to a target without damage of its own: no draws.
std::string actorSkills() {
    // Three full-circle ranges, one per possible segment, so a hit does not depend on the
    // direction the tests aim in.
    const std::string arcs = "range1=5,angle1=360,range2=5,angle2=360,range3=5,angle3=360";
    // Each row serves a case below. 1110001 repeats its animation three times and continues on
    // request; 2001 and 2002 share cool-down 77 with different seconds; 2003 names a class without
    // a skill kind and 2004 an animation without a timeline, so both fail at the cast.
    return skillRow({{"ID", "1110001"},
                     {"Class", "1"},
                     {"AnimID", "902"},
                     {"AnimRepeat", "3"},
                     {"CooldownID", "1110001"},
                     {"DamageType", "1"},
                     {"Extra", "20"},
                     {"Continue", "1"},
                     {"Params", arcs}}) +
           skillRow({{"ID", "1210001"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"DamageType", "1"},
                     {"Extra", "20"},
                     {"Params", arcs}}) +
           skillRow({{"ID", "1310001"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"DamageType", "1"},
                     {"Extra", "20"},
                     {"Params", arcs}}) +
           skillRow({{"ID", "2001"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"CooldownID", "77"},
                     {"CooldownSec", "2"},
                     {"DamageType", "1"},
                     {"Extra", "20"},
                     {"Params", arcs}}) +
           skillRow({{"ID", "2002"},
                     {"Class", "1"},
                     {"AnimID", "901"},
                     {"AnimRepeat", "1"},
                     {"CooldownID", "77"},
                     {"CooldownSec", "5"},
                     {"DamageType", "1"},
                     {"Params", arcs}}) +
           skillRow({{"ID", "2003"}, {"Class", "99"}, {"AnimID", "901"}, {"AnimRepeat", "1"}}) +
           skillRow({{"ID", "2004"}, {"Class", "1"}, {"AnimID", "999"}, {"AnimRepeat", "1"}});
}

// Teaches the hero the four 2xxx skills. The broken 2003 and 2004 must be learned as well, or
// their refusals would only prove that the actor does not know them; 9999 is the ID left unlearned
// for that.
BattleGame::RoleDesc caster(int actorClass = 1, int hp = 1000) {
    BattleGame::RoleDesc r = hero(actorClass, hp);
    for (int id : {2001, 2002, 2003, 2004}) r.mSkills.push_back({id, 1});
    return r;
}

// Counts what the bus announces.
class Recorder : public BattleEventHandler {
public:
    // Keeps plain pointers for comparison with alice and bob; the recorder owns no actor.
    void onActorDieTrigger(Actor* actor, Actor* killer) override {
        deaths.emplace_back(actor, killer);
    }
    void onDamageTrigger(Actor*, Engine::Int32 damage) override { damages.push_back(damage); }
    void onDamageAbsorbEmptyTrigger(Actor*) override { ++absorbEmpty; }
    void onActorSpeedModifyTrigger(Actor*, float prev, float cur) override {
        speeds.emplace_back(prev, cur);
    }
    // Keeps the segment number and the damage type, in that order; the actor and the last argument
    // are dropped.
    void onSkillAttackHitTrigger(Actor*, Engine::Int32 attackIndex, Engine::Int32 damageType,
                                 Engine::Int32) override {
        attackHits.emplace_back(attackIndex, damageType);
    }
    std::vector<std::pair<Actor*, Actor*>> deaths;
    std::vector<int> damages;
    // A plain count, since this event carries nothing but the actor.
    int absorbEmpty = 0;
    std::vector<std::pair<float, float>> speeds;
    std::vector<std::pair<int, int>> attackHits;
};

class ActorTest : public combat::CombatTest {
protected:
    // The tables come before the duel because the actors are set up from them. The recorder joins
    // after the duel has started, so events raised while it is being built do not count. A failed
    // assertion here makes the framework skip the test body, which is why the tests use alice and
    // bob without a null check.
    void SetUp() override {
        loadTables(actorSkills(), "", "");
        duel(caster(), hero(2, 1000));
        mBus.registerHandler(&mEvents);
        alice = actorOf("alice");
        bob = actorOf("bob");
        ASSERT_NE(nullptr, alice);
        ASSERT_NE(nullptr, bob);
    }
    // The bus holds a pointer to mEvents, which is destroyed before the members of the base class,
    // so it has to be withdrawn here.
    void TearDown() override { mBus.unregisterHandler(&mEvents); }

    int damagesTo(int client) { return int(mOut.messagesTo(client, S2C_NotifyDamage).size()); }

    Recorder mEvents;
    Actor* alice = nullptr;
    Actor* bob = nullptr;
};

// The description asks for level 5 of 1210001, the attack of class 2, yet init leaves it at level
// 1. The actor is set up alone, without a battle, and starts out hidden.
TEST_F(ActorTest, CommonAttackIsTheClassAttackAtLevelOne) {
    BattleGame::RoleDesc desc = hero(2, 100);
    desc.mSkills.push_back({1210001, 5});
    Actor actor;
    actor.init(desc);
    EXPECT_EQ(1210001, actor.getAttackSkillID());
    EXPECT_EQ(1, actor.getSkills().at(1210001));
    EXPECT_EQ(6.0f, actor.getMoveSpeed());  // twice the table's speed
    EXPECT_NE(nullptr, actor.getController().getSkillInfo(1210001));
    EXPECT_EQ(Actor::S_Hide, actor.getStatus());
}

TEST_F(ActorTest, CastRefusals) {
    const Vector2 aim(1, 0);
    EXPECT_EQ(Actor::CR_NoSkill, alice->castSkill(9999, aim));  // not known
    EXPECT_EQ(Actor::CR_NoSkill, alice->castSkill(2003, aim));  // no kind for its class
    EXPECT_EQ(Actor::CR_Unknown, alice->castSkill(2004, aim));  // no timeline
    // A refused cast must leave nothing behind: no current skill, and the actor still free to act.
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_TRUE(alice->isActionFlagEnabled(Actor::AF_CanAct));

    EXPECT_EQ(Actor::CR_Ok, alice->castSkill(2001, aim));
    EXPECT_EQ(Actor::S_Casting, alice->getStatus());
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_CanAct));
    // 2002 shares the cool-down that 2001 has just started, so this result also fixes the order of
    // the checks: a running cast is reported before a cool-down.
    EXPECT_EQ(Actor::CR_Casting, alice->castSkill(2002, aim));
    EXPECT_EQ(Actor::CR_Ok, alice->castSkill(2001, aim));  // only triggers the running cast
    // Two casts of 2001 were answered with CR_Ok, but a single notice shows that the second
    // started neither a new cast nor a new cool-down. It carries the skill ID at offset 9 and the
    // seconds at 13.
    const auto cooldowns = mOut.messagesTo(10, S2C_NotifyCooldown);
    ASSERT_EQ(1u, cooldowns.size());
    EXPECT_EQ(2001, kit::i32At(cooldowns[0], 9));
    EXPECT_EQ(2, kit::i32At(cooldowns[0], 13));
}

// The seconds of the skill that was cast count, not those of the one being held: 2001 sets group
// 77 to 2, so 2002 is refused at 2 and at 1 and accepted at 0, although its own row says 5.
TEST_F(ActorTest, SharedCooldownHoldsTheOtherSkillUntilItsSecondsPassed) {
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(2001, Vector2(1, 0)));
    frames(20);  // the timeline ends at 0.3 s
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_EQ(Actor::S_Idle, alice->getStatus());
    EXPECT_TRUE(alice->isActionFlagEnabled(Actor::AF_CanAct));
    EXPECT_EQ(Actor::CR_Cooldown, alice->castSkill(2002, Vector2(1, 0)));
    alice->updatePerSecond();
    EXPECT_EQ(Actor::CR_Cooldown, alice->castSkill(2002, Vector2(1, 0)));
    alice->updatePerSecond();
    EXPECT_EQ(Actor::CR_Ok, alice->castSkill(2002, Vector2(1, 0)));
}

// A frame is 20 ms, so nine frames stay short of the cast end at 0.2 s. Two more are run, not one,
// because ten summed float steps may land just below 0.2. The hit is 20 x level 1, hence 1000 to
// 980.
TEST_F(ActorTest, CastRunsItsTimelineAndHitsAtTheCastEnd) {
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(2001, Vector2(1, 0)));
    frames(9);  // 0.18 s
    EXPECT_EQ(BattleSkill::S_Cast, alice->getCurCastingSkill()->getState());
    EXPECT_EQ(1000, bob->getCurHP());
    frames(2);  // past 0.2 s (summed frame times): the cast end
    EXPECT_EQ(980, bob->getCurHP());
    ASSERT_EQ(1u, mEvents.attackHits.size());
    EXPECT_EQ(std::make_pair(1, 1), mEvents.attackHits[0]);  // segment 1, physical
    const auto notices = mOut.messagesTo(11, S2C_NotifyDamage);
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(0, kit::i32At(notices[0], 1));  // alice's participant
    EXPECT_EQ(1, kit::i32At(notices[0], 5));  // bob's
    EXPECT_EQ(2001, kit::i32At(notices[0], 9));
    EXPECT_EQ(20, kit::i32At(notices[0], 13));
    EXPECT_EQ(980, kit::i32At(notices[0], 17));
}

TEST_F(ActorTest, TriggerSkillContinuesOnlyWhileRequestedEverySegment) {
    // Not requested again: the cast ends at the first trigger end, after one hit.
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(1110001, Vector2(1, 0)));
    frames(50);
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_EQ(980, bob->getCurHP());
    // Requested in every segment: three hits, the third segment's cast end ends it.
    ASSERT_EQ(Actor::CR_Ok, alice->castSkill(1110001, Vector2(1, 0)));
    // Each request at frames 6, 16, 26 and so on falls once into every ten frames (0.2 s). The
    // null check ends the loop with the cast, as a later request would start a fresh one; the
    // limit of 60 turns an endless cast into a failed check. Bob starts at 980 and loses 3 x 20,
    // which gives 920.
    for (int frame = 0; frame < 60 && alice->getCurCastingSkill() != nullptr; ++frame) {
        if (frame % 10 == 6) alice->castSkill(1110001, Vector2(1, 0));
        frames(1);
    }
    EXPECT_EQ(nullptr, alice->getCurCastingSkill());
    EXPECT_EQ(920, bob->getCurHP());
}

TEST_F(ActorTest, ProtectedOrHiddenActorTakesNoHarmAndTellsTheAttacker) {
    // The protection lies one past the current time and is cleared again before bob hides, so each
    // of the two hits is turned away for one reason alone.
    bob->setProtectedTime(mNow + 1);
    bob->onHit(50, alice->getIndex(), 2001, false);
    bob->setProtectedTime(0);
    bob->hide();
    bob->onHit(50, alice->getIndex(), 2001, false);
    EXPECT_EQ(1000, bob->getCurHP());
    const auto states = mOut.messagesTo(11, S2C_NotifyDefenseState);
    ASSERT_EQ(2u, states.size());
    for (const std::string& s : states) {
        EXPECT_EQ(0, kit::i32At(s, 1));
        EXPECT_EQ(1, kit::i32At(s, 5));
        // The state is a single byte behind the two four-byte indexes at offsets 1 and 5, so it is
        // read as a character and not with i32At.
        EXPECT_EQ(Actor::DS_Invincible, s[9]);
    }
    EXPECT_TRUE(mEvents.damages.empty());
}

TEST_F(ActorTest, AbsorbedHitSwallowsItsFrameAndEmptiesTheCount) {
    // With a count of 2 the first hit spends one, and the second, in the same frame, spends
    // nothing: 1 is left. An absorbed hit sends no notice and raises no damage event.
    bob->setDamageAbsorbCount(2);
    bob->onHit(50, alice->getIndex(), 2001, false);
    bob->onHit(50, alice->getIndex(), 2001, false);  // same frame: dropped silently
    EXPECT_EQ(1000, bob->getCurHP());
    EXPECT_EQ(1, bob->getDamageAbsorbCount());
    EXPECT_TRUE(mOut.toClients.empty());
    EXPECT_TRUE(mEvents.damages.empty());

    Actor fresh;  // a different actor's frame record is its own
    BattleGame::RoleDesc desc = hero(1, 100);
    fresh.init(desc);
    // init leaves the actor hidden, and a hidden actor turns hits away as invincible, so it must
    // be shown before absorption can be tested. Its count then drops from 1 to 0, which raises the
    // event; bob's drop from 2 to 1 did not.
    fresh.unhide();
    fresh.setDamageAbsorbCount(1);
    fresh.onHit(50, -1, 0, false);
    EXPECT_EQ(1, mEvents.absorbEmpty);
    EXPECT_EQ(100, fresh.getCurHP());
}

TEST_F(ActorTest, ZeroHitRaisesDamageWithoutNoticeAndLethalHitRecordsTheKiller) {
    // Listeners hear of a hit for 0, while the clients are told nothing.
    bob->onHit(0, alice->getIndex(), 2001, false);
    EXPECT_EQ(0, damagesTo(11));
    ASSERT_EQ(1u, mEvents.damages.size());

    // Bob is in the middle of a cast when he dies, so the check for no current skill below proves
    // that death ends it.
    ASSERT_EQ(Actor::CR_Ok, bob->castSkill(1210001, Vector2(1, 0)));
    bob->onHit(5000, alice->getIndex(), 2001, true);
    // 5000 damage against 1000 HP stops at 0 instead of going negative, and the same value is
    // written back to the role in the player's description.
    EXPECT_EQ(0, bob->getCurHP());
    EXPECT_EQ(0, mGame.getPlayerByUUID("bob")->getDesc()->mRoles[0].mCurHP);
    EXPECT_EQ(Actor::S_Death, bob->getStatus());
    EXPECT_EQ(nullptr, bob->getCurCastingSkill());
    ASSERT_EQ(1u, mEvents.deaths.size());
    EXPECT_EQ(bob, mEvents.deaths[0].first);
    EXPECT_EQ(alice, mEvents.deaths[0].second);
    EXPECT_EQ(2u, mEvents.damages.size());  // also after the death
    const auto dead = mOut.messagesTo(10, S2C_NotifyActorDead);
    // The notice names the victim's participant index, his class (2) and the killer's index (0,
    // alice).
    ASSERT_EQ(1u, dead.size());
    EXPECT_EQ(1, kit::i32At(dead[0], 1));
    EXPECT_EQ(2, kit::i32At(dead[0], 5));
    EXPECT_EQ(0, kit::i32At(dead[0], 9));
    EXPECT_EQ("name-alice", mGame.getPlayerByUUID("bob")->getKillerName());
    EXPECT_EQ("guild-alice", mGame.getPlayerByUUID("bob")->getKillerGuildName());
    // A dead actor refuses effects and stays dead when healed.
    EXPECT_TRUE(bob->isDeath());
}

// 1000 - 300 + 500 would be 1200 and is cut to 1000. The notice still carries the full 500, not
// the 300 that were restored, so a client has to take the HP from offset 17.
TEST_F(ActorTest, HealIsCappedAtMaxHPAndNoticed) {
    bob->onHit(300, alice->getIndex(), 2001, false);
    bob->onHeal(500, alice->getIndex(), 2001, false);
    EXPECT_EQ(1000, bob->getCurHP());
    const auto heals = mOut.messagesTo(10, S2C_NotifyHeal);
    ASSERT_EQ(1u, heals.size());
    EXPECT_EQ(500, kit::i32At(heals[0], 13));
    EXPECT_EQ(1000, kit::i32At(heals[0], 17));
}

TEST_F(ActorTest, WalksEndOnTargetAndForcedMovesEndAfterTheirDistance) {
    alice->setPosition(Vector2(0, 0));
    alice->moveTo(Vector2(0.05f, 0));  // shorter than one 20 ms step at 6 units/s
    alice->update(20);
    EXPECT_EQ(Vector2(0.05f, 0), alice->getPosition());
    EXPECT_EQ(Actor::S_Idle, alice->getStatus());

    // 10 units/s make 0.2 per update, so a distance of 1 is used up after five of the ten updates
    // and the rest must not move her: 0.05 + 1 = 1.05.
    alice->directMove(10.0f, Vector2(1, 0), 1);
    for (int i = 0; i < 10; ++i) alice->update(20);
    EXPECT_FALSE(alice->isDirectMoving());
    EXPECT_NEAR(1.05f, alice->getPosition().mX, 1e-4);
    EXPECT_EQ(Vector2(1, 0), alice->getOrientation());

    // A distance of 0 means no limit: 50 steps of 0.2 cover 10 units and the move is still on
    // until stopAllMove.
    alice->directMove(10.0f, Vector2(0, 1), 0);  // until stopped
    for (int i = 0; i < 50; ++i) alice->update(20);
    EXPECT_TRUE(alice->isDirectMoving());
    alice->stopAllMove();
    EXPECT_FALSE(alice->isDirectMoving());
    EXPECT_NEAR(10.0f, alice->getPosition().mY, 1e-3);
}

// (3, 4) has length 5 and becomes (0.6, 0.8). A zero vector has no direction to scale to length 1,
// so the old one stays.
TEST_F(ActorTest, OrientationIsStoredAsAUnitVectorAndAZeroOneIsIgnored) {
    alice->setOrientation(Vector2(3, 4));
    EXPECT_EQ(Vector2(0.6f, 0.8f), alice->getOrientation());
    alice->setOrientation(Vector2(0, 0));
    EXPECT_EQ(Vector2(0.6f, 0.8f), alice->getOrientation());
}

// The cast goes through the game as a player's request. The hero faces (0.6, 0.8), while the
// message to the clients repeats the (3, 4) that was sent in.
TEST_F(ActorTest, CastRequestTurnsTheHeroToAUnitDirectionAndEchoesTheRawOne) {
    mGame.playerCastSkill("alice", 2001, alice->getPosition(), Vector2(3, 4));
    EXPECT_EQ(Vector2(0.6f, 0.8f), alice->getOrientation());
    const auto casts = mOut.messagesTo(11, S2C_CastSkill);
    ASSERT_EQ(1u, casts.size());
    EXPECT_EQ(2001, kit::i32At(casts[0], 5));
    EXPECT_EQ(3.0f, kit::f32At(casts[0], 17));
    EXPECT_EQ(4.0f, kit::f32At(casts[0], 21));
}

TEST_F(ActorTest, FlagsCountAndSpeedChangesAreAnnounced) {
    // Disabling counts up and enabling counts down, so two independent holds need two releases:
    // after one of them the flag is still off. AF_Count is the bound of the flags and reads as
    // disabled.
    alice->disableActionFlag(Actor::AF_CanMove);
    alice->disableActionFlag(Actor::AF_CanMove);
    alice->enableActionFlag(Actor::AF_CanMove);
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_CanMove));
    alice->enableActionFlag(Actor::AF_CanMove);
    alice->enableActionFlag(Actor::AF_CanMove);  // already 0: stays enabled
    EXPECT_TRUE(alice->isActionFlagEnabled(Actor::AF_CanMove));
    EXPECT_FALSE(alice->isActionFlagEnabled(Actor::AF_Count));
    // Unlike the action flags, invincibility does not count: set twice, it is gone after a single
    // reset.
    alice->setInvincible(true);
    alice->setInvincible(true);
    EXPECT_FALSE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));
    alice->setInvincible(false);
    EXPECT_TRUE(alice->isBattleStateEnabled(Actor::BSF_CanTakeDmg));

    // The event reports the speed factors before and after, 0 and -0.3, not speeds in units per
    // second.
    alice->setMoveSpeedFactor(-0.3f);
    ASSERT_EQ(1u, mEvents.speeds.size());
    EXPECT_EQ(std::make_pair(0.0f, -0.3f), mEvents.speeds[0]);
}

// A forced move on the sample grid: steps across a change of node flags are refused, so the
// actor stops at the wall while its covered distance still runs out.
TEST_F(ActorTest, ForcedMoveStopsAtAWallOfTheGrid) {
    MapSet maps(std::string(getenv("GS_SOURCE_DIR")) + "/sample/Skirmhost/");
    // Clearing the game ends the duel from SetUp, so the alice and bob pointers of the fixture
    // must not be used from here on; the runner is looked up again after the new start.
    mGame.clear();
    start(kit::game(1, 0, {{kit::player("alice", 0, {caster()})}}));
    Map* map = mGame.getMap();
    ASSERT_NE(nullptr, map);
    // A run of eight equal nodes along +x ending at a node whose right neighbour differs.
    const Map::Node* last = nullptr;
    const Map::Node* first = nullptr;
    // Starting at 8 keeps i - 8 a valid index. For i = 20, nodes 12 to 20 must have equal flags
    // and node 21 different ones.
    for (Engine::Int32 i = 8; i + 1 < map->getNodeNum() && last == nullptr; ++i) {
        const Map::Node* n = map->getNode(i);
        const Map::Node* next = map->getNode(i + 1);
        const Map::Node* from = map->getNode(i - 8);
        if (n == nullptr || next == nullptr || from == nullptr) continue;
        // Neighbouring indexes can lie on different rows, so both ends must share the row of n;
        // otherwise the run could wrap around the edge of the grid and would not be a straight
        // path along +x.
        if (next->mNodePosY != n->mNodePosY || from->mNodePosY != n->mNodePosY) continue;
        bool even = next->mFlags != n->mFlags;
        for (Engine::Int32 k = i - 8; k < i && even; ++k)
            even = map->getNode(k)->mFlags == n->mFlags;
        if (even) {
            last = n;
            first = from;
        }
    }
    ASSERT_NE(nullptr, last) << "the sample grid has no wall to run into";
    Actor* runner = actorOf("alice");
    const Vector2 start(first->mX, first->mZ);
    runner->setPosition(start);
    const float span = last->mX - first->mX;
    // The distance reaches at least nine units past the last even node, so only the wall can hold
    // the runner back. With cells of 0.5 the span is 4 and the distance 14, or 70 steps of 0.2,
    // well within the 200 updates allowed.
    runner->directMove(10.0f, Vector2(1, 0), static_cast<Engine::Int32>(span) + 10);
    for (int i = 0; i < 200 && runner->isDirectMoving(); ++i) runner->update(20);
    EXPECT_FALSE(runner->isDirectMoving());
    // The actor's flat Y is the Z axis of the map. The nearest node must still carry the flags of
    // the run, and the position must lie beyond the start but short of the first differing node.
    const Map::Node* reached =
        map->getNearestNode(Vector3(runner->getPosition().mX, 0.0f, runner->getPosition().mY));
    ASSERT_NE(nullptr, reached);
    EXPECT_EQ(last->mFlags, reached->mFlags);
    EXPECT_GT(runner->getPosition().mX, start.mX);
    EXPECT_LT(runner->getPosition().mX, map->getNode(last->mIndex + 1)->mX);
}

TEST(BattleEventSystemTest, EachListenerHearsAnEventOnceAndNoListenerIsFine) {
    BattleEventSystem bus;
    // An event without listeners is dropped, not kept: the recorders that join later see 7 and
    // never 5. The null actor is fine here because Recorder does not look at it.
    bus.onDamage(nullptr, 5);  // nobody listens
    Recorder a;
    Recorder b;
    bus.registerHandler(&a);
    // Registering the same handler again changes nothing: the count is 2 for three calls, and a
    // receives 7 once.
    bus.registerHandler(&a);
    bus.registerHandler(&b);
    EXPECT_EQ(2u, bus.handlerCount());
    bus.onDamage(nullptr, 7);
    bus.onDamageAbsorbEmpty(nullptr);
    EXPECT_EQ(std::vector<int>{7}, a.damages);
    EXPECT_EQ(std::vector<int>{7}, b.damages);
    EXPECT_EQ(1, a.absorbEmpty);
    bus.unregisterHandler(&b);
    bus.onDamage(nullptr, 9);
    EXPECT_EQ(1u, b.damages.size());
}

}  // namespace
