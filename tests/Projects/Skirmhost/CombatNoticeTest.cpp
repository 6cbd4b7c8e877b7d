#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Timer.h"
#include "support/BattleTestKit.h"
#include "support/FakeBroker.h"
#include "support/HostProcess.h"
#include "support/Messages.h"
#include "support/PlayerClient.h"

// Combat through the real Skirmhost program with the sample battle tables: casts from player
// clients turn into damage, heal, miss and death notices at every client, and a death into a
// revive request toward the broker.

namespace {

constexpr int kMap = 987655;
constexpr int kCastSkill = 6;
constexpr int kGameLoaded = 2;
constexpr int kNotifyDamage = 14;
constexpr int kNotifyHeal = 15;
constexpr int kNotifyDefenseState = 16;
constexpr int kNotifyActorDead = 18;
constexpr int kRequestRevive = 9;  // toward the broker
constexpr int kMonkAttack = 1110001;
constexpr int kMonkTimedSpawner = 1110005;  // regeneration for 3 s at its end

std::string cast(int skillID) {
    return Bytes().u8(kCastSkill).i32(skillID).f32(0).f32(0).f32(1).f32(0);
}

// Everything one client receives within a bounded time, by message id.
class Inbox {
public:
    explicit Inbox(PlayerClient& client) : mClient(client) {}
    // Reads until `count` messages of `id` arrived or `timeoutMs` passed.
    const std::vector<std::string>& waitFor(int id, size_t count, int timeoutMs) {
        Engine::Timer timer;
        const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
        for (Engine::UInt64 now = timer.now(); mById[id].size() < count && now < end;
             now = timer.now()) {
            const std::string m = mClient.receive(static_cast<int>(end - now));
            if (!m.empty()) mById[static_cast<unsigned char>(m[0])].push_back(m);
        }
        return mById[id];
    }

private:
    PlayerClient& mClient;
    std::map<int, std::vector<std::string>> mById;
};

class CombatNoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mBroker.listen());
        mHost.useSampleBattleTables();
        ASSERT_TRUE(mHost.start(mBroker.port()));
        mBroker.acceptLogin();
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        mHost.writeMap(kMap, "{\"ProtectedTime\":0}");
        // Alice hits and heals; bob (150 of 1000 HP) has no hit value, so he always misses.
        BattleGame::RoleDesc alice = kit::role(1, 1000);
        alice.mBattleAttributes[1] = 100;  // damage
        alice.mBattleAttributes[5] = 10;   // hit
        alice.mSkills.push_back({kMonkTimedSpawner, 1});
        BattleGame::RoleDesc bob = kit::role(1, 150);
        bob.mBattleAttributes[1] = 100;
        const BattleGame::GameDesc desc = kit::game(
            kMap, 0, {{kit::player("alice", 0, {alice})}, {kit::player("bob", 1, {bob})}});
        ASSERT_TRUE(mBroker.send(bs2c::start(1, 1, kit::bytes(desc))));
        ASSERT_EQ(14u, mBroker.receive().size());
        mAlice = join("alice");
        mBob = join("bob");
    }

    std::unique_ptr<PlayerClient> join(const std::string& uuid) {
        std::unique_ptr<PlayerClient> c(new PlayerClient());
        EXPECT_TRUE(c->connect(mHost.servicePort()));
        EXPECT_TRUE(c->send(PlayerClient::login(uuid)));
        EXPECT_FALSE(c->receiveID(1).empty());
        EXPECT_TRUE(c->send(std::string(1, static_cast<char>(kGameLoaded))));
        return c;
    }

    // Whether the broker received a message of `id` within the bounded wait.
    bool brokerReceives(int id, int timeoutMs) {
        Engine::Timer timer;
        const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
        for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
            const std::string m = mBroker.receive(static_cast<int>(end - now));
            if (!m.empty() && static_cast<unsigned char>(m[0]) == id) return true;
        }
        return false;
    }

    FakeBroker mBroker;
    HostProcess mHost;
    std::unique_ptr<PlayerClient> mAlice;
    std::unique_ptr<PlayerClient> mBob;
};

TEST_F(CombatNoticeTest, MissHealDamageAndDeathReachEveryClient) {
    Inbox alice(*mAlice);
    Inbox bob(*mBob);

    // Bob's common attack misses: both see the miss, naming bob as attacker.
    ASSERT_TRUE(mBob->send(cast(kMonkAttack)));
    for (Inbox* inbox : {&alice, &bob}) {
        const auto& misses = inbox->waitFor(kNotifyDefenseState, 1, 3000);
        ASSERT_EQ(1u, misses.size());
        EXPECT_EQ(1, Bytes::readI32(misses[0], 1));
        EXPECT_EQ(0, Bytes::readI32(misses[0], 5));
        EXPECT_EQ(0, misses[0][9]);  // a miss
    }

    // Alice's timed spawner leaves her regenerating: 50 + 10 % of 1000 a second.
    ASSERT_TRUE(mAlice->send(cast(kMonkTimedSpawner)));
    for (Inbox* inbox : {&alice, &bob}) {
        const auto& heals = inbox->waitFor(kNotifyHeal, 1, 4000);
        ASSERT_FALSE(heals.empty());
        EXPECT_EQ(0, Bytes::readI32(heals[0], 5));
        EXPECT_EQ(150, Bytes::readI32(heals[0], 13));
        EXPECT_EQ(1000, Bytes::readI32(heals[0], 17));
    }

    // Alice's combo kills bob (at most two hits of 95..208).
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + 8000;
    while (bob.waitFor(kNotifyActorDead, 1, 200).empty() && timer.now() < end) {
        ASSERT_TRUE(mAlice->send(cast(kMonkAttack)));
    }
    for (Inbox* inbox : {&alice, &bob}) {
        const auto& dead = inbox->waitFor(kNotifyActorDead, 1, 3000);
        ASSERT_EQ(1u, dead.size());
        EXPECT_EQ(1, Bytes::readI32(dead[0], 1));  // bob's participant
        EXPECT_EQ(1, Bytes::readI32(dead[0], 5));  // his monk
        EXPECT_EQ(0, Bytes::readI32(dead[0], 9));  // killed by alice's
        const auto& hits = inbox->waitFor(kNotifyDamage, 1, 3000);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(0, Bytes::readI32(hits.back(), 1));
        EXPECT_EQ(1, Bytes::readI32(hits.back(), 5));
        // The spawner's burst may have hit him too; the combo struck as well.
        bool combo = false;
        for (const std::string& hit : hits) combo = combo || Bytes::readI32(hit, 9) == kMonkAttack;
        EXPECT_TRUE(combo);
        EXPECT_EQ(0, Bytes::readI32(hits.back(), 17));  // HP after the last hit
    }
    EXPECT_TRUE(brokerReceives(kRequestRevive, 5000));
    // The program ran clean under the sanitizers.
    mHost.stop();
    EXPECT_EQ(std::string::npos, mHost.log().find("runtime error")) << mHost.log();
    EXPECT_EQ(std::string::npos, mHost.log().find("Sanitizer")) << mHost.log();
}

}  // namespace
