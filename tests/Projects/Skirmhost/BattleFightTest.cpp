#include <gtest/gtest.h>

#include <string>

#include "BattleBot.h"
#include "BotEvents.h"
#include "Engine/Timer.h"
#include "Projects/Skirmbroker/support/BrokerProcess.h"
#include "Projects/Skirmbroker/support/Peer.h"
#include "support/BattleTestKit.h"
#include "support/Bytes.h"
#include "support/HostProcess.h"

// A battle fought end to end: a fake world server places one battle of two camps through the
// real Skirmbroker on the real Skirmhost with the sample battle tables, and battle bots cast
// the sample skills. Every notice of the fight reaches every bot, a kill reaches the world
// server as a revive request, and a roll stops at a wall of the sample arena.

namespace {

constexpr int kWorldID = 4;
constexpr int kGameIndex = 1;
constexpr int kArena = 1;  // sample map: border walls from x = 11.5 on
constexpr float kEastWall = 11.5f;
constexpr float kCellSize = 0.5f;
constexpr int kRequestRevive = 9;           // toward the world server
constexpr int kMonkAttack = 1110001;        // combo in the cast direction
constexpr int kMonkRoll = 1110002;          // 12 units/s for 0.35 s
constexpr int kMonkTimedSpawner = 1110005;  // regeneration for 3 s at its end
constexpr int kMiss = 0;

// The next message of the fake world server with that id, skipping others; "" when none came
// within timeoutMs.
std::string receiveID(Peer& world, int id, int timeoutMs) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        const std::string m = world.receive(static_cast<int>(end - now));
        if (m.empty()) return m;
        if (static_cast<unsigned char>(m[0]) == id) return m;
    }
    return std::string();
}

class BattleFightTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mBroker.start());
        mHost.useSampleBattleTables();
        ASSERT_TRUE(mHost.start(mBroker.battlePort()));
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        // The arena's grid with set spawn points: camp 0 at (8, 0), camp 1 one unit east of
        // it, facing the east wall; no protection.
        mHost.writeMap(kArena, "{\"RefreshPoints\":[[8,0],[9,0]],\"ProtectedTime\":0}");
        ASSERT_TRUE(mWorld.connect(mBroker.worldPort()));
        ASSERT_TRUE(mWorld.send(Bytes().u8(1).i32(kWorldID)));
        ASSERT_EQ(Bytes().u8(1).u8(1).str(), receiveID(mWorld, 1, 5000));

        // Alice hits and heals; bob (150 of 1000 HP) and carol have no hit value, so they
        // always miss; carol can roll.
        BattleGame::RoleDesc alice = kit::role(1, 1000);
        alice.mBattleAttributes[1] = 100;  // damage
        alice.mBattleAttributes[5] = 10;   // hit
        alice.mSkills.push_back({kMonkTimedSpawner, 1});
        BattleGame::RoleDesc bob = kit::role(1, 150);
        bob.mBattleAttributes[1] = 100;
        BattleGame::RoleDesc carol = kit::role(1, 1000);
        carol.mSkills.push_back({kMonkRoll, 1});
        const std::string desc = kit::bytes(
            kit::game(kArena, 0,
                      {{kit::player("alice", 0, {alice})},
                       {kit::player("bob", 1, {bob}), kit::player("carol", 1, {carol})}}));
        ASSERT_TRUE(mWorld.send(
            Bytes().u8(2).i32(kGameIndex).i32(static_cast<int>(desc.size())).text(desc)));
        const std::string placed = receiveID(mWorld, 2, 5000);
        ASSERT_GE(placed.size(), 6u);
        ASSERT_EQ(1, placed[5]) << "the battle was not placed";

        for (BattleBot* b : {&mAlice, &mBob, &mCarol}) {
            ASSERT_TRUE(b->connect(mHost.servicePort()));
            ASSERT_TRUE(b->login()) << b->uuid();
        }
        for (BattleBot* b : {&mAlice, &mBob, &mCarol}) ASSERT_TRUE(b->sendLoaded());
        for (BattleBot* b : {&mAlice, &mBob, &mCarol}) {
            ASSERT_TRUE(b->waitUntil([b] { return b->participants().size() == 3; }, 5000))
                << b->uuid();
        }
        ASSERT_EQ(0, mAlice.playerIndex());
        ASSERT_EQ(1, mBob.playerIndex());
        ASSERT_EQ(2, mCarol.playerIndex());
    }

    // Lets the bots read for ms milliseconds.
    void pause(int ms) {
        for (BattleBot* b : {&mAlice, &mBob, &mCarol}) {
            (void)b->waitUntil([] { return false; }, ms / 3);
        }
    }

    BrokerProcess mBroker;
    HostProcess mHost;
    Peer mWorld;
    BattleBot mAlice{"alice", 1};
    BattleBot mBob{"bob", 2};
    BattleBot mCarol{"carol", 3};
};

TEST_F(BattleFightTest, NoticesReachEveryBotAndAKillAsksTheWorldForARevive) {
    BattleBot* const all[] = {&mAlice, &mBob, &mCarol};

    // Bob's common attack misses alice: every bot sees the miss.
    size_t since[3];
    for (int i = 0; i < 3; ++i) since[i] = all[i]->mark();
    ASSERT_TRUE(mBob.castSkill(kMonkAttack, {-1.0f, 0.0f}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->uuid());
        const auto miss = all[i]->waitFor<bot::DefenseState>(
            5000, [](const bot::DefenseState& d) { return d.casterIndex == 1; }, since[i]);
        ASSERT_TRUE(miss);
        EXPECT_EQ(0, miss->targetIndex);
        EXPECT_EQ(kMiss, miss->state);
    }

    // Alice's timed spawner leaves her regenerating: 50 + 10 % of 1000 a second.
    for (int i = 0; i < 3; ++i) since[i] = all[i]->mark();
    ASSERT_TRUE(mAlice.castSkill(kMonkTimedSpawner, {1.0f, 0.0f}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->uuid());
        const auto heal = all[i]->waitFor<bot::Heal>(5000, {}, since[i]);
        ASSERT_TRUE(heal);
        EXPECT_EQ(0, heal->targetIndex);
        EXPECT_EQ(150, heal->heal);
        EXPECT_EQ(1000, heal->curHP);
    }

    // Alice's combos strike bob until he dies (at most two hits of 95..208).
    for (int i = 0; i < 3; ++i) since[i] = all[i]->mark();
    const auto bobDied = [](const bot::ActorDead& d) { return d.playerIndex == 1; };
    for (int attempt = 0; attempt < 40 && !mBob.waitFor<bot::ActorDead>(200, bobDied, since[1]);
         ++attempt) {
        ASSERT_TRUE(mAlice.castSkill(kMonkAttack, {1.0f, 0.0f}));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->uuid());
        const auto dead = all[i]->waitFor<bot::ActorDead>(5000, bobDied, since[i]);
        ASSERT_TRUE(dead);
        EXPECT_EQ(1, dead->actorClass);
        EXPECT_EQ(0, dead->killByIndex);
        const auto fatal = all[i]->waitFor<bot::Damage>(
            5000, [](const bot::Damage& d) { return d.targetIndex == 1 && d.curHP == 0; },
            since[i]);
        ASSERT_TRUE(fatal);
        EXPECT_EQ(0, fatal->casterIndex);
        EXPECT_GT(fatal->damage, 0);
        // The dead participant leaves every client's picture.
        EXPECT_TRUE(all[i]->waitFor<bot::RemovePlayer>(
            5000, [](const bot::RemovePlayer& r) { return r.playerIndex == 1; }, since[i]));
    }

    // The world server is asked whether bob may be revived, naming his killer.
    const std::string ask = receiveID(mWorld, kRequestRevive, 5000);
    ASSERT_GE(ask.size(), 21u);
    EXPECT_EQ(kGameIndex, Bytes::readI32(ask, 1));
    EXPECT_EQ(11, Bytes::readI32(ask, 5));  // seconds left
    ASSERT_EQ(3, Bytes::readI32(ask, 9));
    ASSERT_EQ(10, Bytes::readI32(ask, 13));
    EXPECT_EQ("bobname-alice", ask.substr(21, 13));

    for (BattleBot* b : all) EXPECT_EQ(0u, b->count<bot::Malformed>()) << b->uuid();
    mHost.stop();
    EXPECT_EQ(std::string::npos, mHost.log().find("runtime error")) << mHost.log();
    EXPECT_EQ(std::string::npos, mHost.log().find("Sanitizer")) << mHost.log();
}

TEST_F(BattleFightTest, ARollStopsAtTheWall) {
    // From x = 9 a free roll east would end near x = 13.2, past the wall at 11.5.
    BattleBot* const all[] = {&mAlice, &mBob, &mCarol};
    size_t since[3];
    for (int i = 0; i < 3; ++i) since[i] = all[i]->mark();
    ASSERT_TRUE(mCarol.castSkill(kMonkRoll, {1.0f, 0.0f}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->uuid());
        const auto cast = all[i]->waitFor<bot::CastSkill>(
            5000, [](const bot::CastSkill& c) { return c.playerIndex == 2; }, since[i]);
        ASSERT_TRUE(cast);
        EXPECT_EQ(kMonkRoll, cast->skillID);
    }
    EXPECT_EQ(0u, mCarol.count<bot::CastSkillResult>());  // sent only for a refused cast
    pause(1200);                                          // the dash lasts 0.35 s of a 0.6 s cast

    // A stop reports where the server has her: against the wall, not through it.
    for (int i = 0; i < 3; ++i) since[i] = all[i]->mark();
    ASSERT_TRUE(mCarol.stopMove());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(all[i]->uuid());
        const auto stop = all[i]->waitFor<bot::StopMove>(
            5000, [](const bot::StopMove& s) { return s.playerIndex == 2; }, since[i]);
        ASSERT_TRUE(stop);
        EXPECT_LT(stop->at.x, kEastWall);
        EXPECT_GE(stop->at.x, kEastWall - 2 * kCellSize);
        EXPECT_NEAR(0.0f, stop->at.y, 0.01f);
    }
}

}  // namespace
