#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Timer.h"
#include "Projects/Skirmbroker/support/BrokerProcess.h"
#include "Projects/Skirmbroker/support/Peer.h"
#include "support/BattleTestKit.h"
#include "support/Bytes.h"
#include "support/HostProcess.h"
#include "support/PlayerClient.h"

// A battle placed through the real Skirmbroker on the real Skirmhost by a fake world server,
// and fought by two player clients.

namespace {

constexpr int kMap = 987654;
constexpr int kWorldID = 3;

// The next message of the fake world server with that id, skipping others (pings, other
// events); "" when none came within timeoutMs.
std::string receiveID(Peer& world, int id, int timeoutMs = 5000) {
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + static_cast<Engine::UInt64>(timeoutMs);
    for (Engine::UInt64 now = timer.now(); now < end; now = timer.now()) {
        const std::string m = world.receive(static_cast<int>(end - now));
        if (m.empty()) return m;
        if (static_cast<unsigned char>(m[0]) == id) return m;
    }
    return std::string();
}

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        mBroker.reset(new BrokerProcess());
        ASSERT_TRUE(mBroker->start());
        mBattlePort = mBroker->battlePort();
        mWorldPort = mBroker->worldPort();
        ASSERT_TRUE(mHost.start(mBattlePort));
        ASSERT_TRUE(mHost.waitReady()) << mHost.log();
        ASSERT_TRUE(mWorld.connect(mWorldPort));
        ASSERT_TRUE(mWorld.send(Bytes().u8(1).i32(kWorldID)));
        ASSERT_EQ(Bytes().u8(1).u8(1).str(), receiveID(mWorld, 1));
    }

    // Places a battle: alice (camp 0), bob and carol (camp 1, every hero dead).
    void place(int gameIndex) {
        const std::string desc =
            kit::bytes(kit::game(kMap, 0,
                                 {{kit::player("alice", 0, {kit::role(1, 500)})},
                                  {kit::player("bob", 1, {kit::role(1, 300)}),
                                   kit::player("carol", 1, {kit::role(2, 0)})}}));
        ASSERT_TRUE(mWorld.send(
            Bytes().u8(2).i32(gameIndex).i32(static_cast<int>(desc.size())).text(desc)));
        const std::string placed = receiveID(mWorld, 2);
        ASSERT_EQ(Bytes()
                      .u8(2)
                      .i32(gameIndex)
                      .u8(1)
                      .u8(9)
                      .i32(mHost.servicePort())
                      .text("127.0.0.1")
                      .str(),
                  placed);
    }

    std::unique_ptr<BrokerProcess> mBroker;
    int mBattlePort = 0;
    int mWorldPort = 0;
    HostProcess mHost;
    Peer mWorld;
};

TEST_F(EndToEndTest, TwoPlayersFightThroughTheBrokerAndTheWorldHearsEverything) {
    place(1);
    PlayerClient alice;
    PlayerClient bob;
    PlayerClient carol;
    for (PlayerClient* c : {&alice, &bob, &carol}) ASSERT_TRUE(c->connect(mHost.servicePort()));
    ASSERT_TRUE(alice.send(PlayerClient::login("alice")));
    ASSERT_EQ(Bytes().u8(1).u8(1).i32(0).i32(0).str(), alice.receiveID(1));
    ASSERT_TRUE(bob.send(PlayerClient::login("bob")));
    ASSERT_EQ(Bytes().u8(1).u8(1).i32(1).i32(1).str(), bob.receiveID(1));
    ASSERT_TRUE(carol.send(PlayerClient::login("carol")));
    ASSERT_EQ(Bytes().u8(1).u8(1).i32(2).i32(1).str(), carol.receiveID(1));
    for (PlayerClient* c : {&alice, &bob, &carol}) ASSERT_TRUE(c->send(std::string(1, '\x02')));

    // Everybody loaded: the battle starts and every client learns every participant.
    ASSERT_FALSE(alice.receiveID(3).empty());
    const std::string seen = alice.receiveID(10);
    ASSERT_GE(seen.size(), 21u);
    ASSERT_FALSE(bob.receiveID(3).empty());
    std::string bobSees;
    for (int i = 0; i < 3 && (bobSees.empty() || Bytes::readI32(bobSees, 1) != 0); ++i) {
        bobSees = bob.receiveID(10);
    }
    ASSERT_FALSE(bobSees.empty());
    EXPECT_EQ(0, Bytes::readI32(bobSees, 1));  // bob sees alice

    // The dead participant is reported to the world once, with its revive request.
    const std::string revive = receiveID(mWorld, 9);
    ASSERT_EQ(Bytes().u8(9).i32(1).i32(11).i32(5).i32(0).i32(0).text("carol").str(), revive);
    EXPECT_EQ(Bytes().u8(8).i32(1).i32(5).text("carol").str(), receiveID(mWorld, 8));

    // Alice walks; bob sees it.
    ASSERT_TRUE(alice.send(Bytes().u8(3).f32(0).f32(0).f32(6).f32(8)));
    const std::string walk = bob.receiveID(5);
    ASSERT_EQ(25u, walk.size());
    EXPECT_EQ(0, Bytes::readI32(walk, 1));

    // Contest data reaches the clients and the world once a second.
    EXPECT_EQ(17u, alice.receiveID(17).size());
    const std::string sync = receiveID(mWorld, 5);
    ASSERT_GT(sync.size(), 9u);
    EXPECT_NE(std::string::npos, sync.find("\"UUID\":\"alice\""));
    EXPECT_EQ('\n', sync.back());

    // The world grants the revive.
    ASSERT_TRUE(mWorld.send(Bytes().u8(7).i32(1).i32(5).u8(1).text("carol")));
    EXPECT_EQ(Bytes().u8(11).i32(1).u8(1).i32(5).text("carol").str(), receiveID(mWorld, 11));
    const std::string revived = carol.receiveID(13);
    ASSERT_EQ(5u, revived.size());
    EXPECT_EQ(3, Bytes::readI32(revived, 1));

    // The world ends the battle: it hears the game over and the players lose their links.
    ASSERT_TRUE(mWorld.send(Bytes().u8(3).i32(1)));
    EXPECT_EQ(Bytes().u8(4).i32(1).i32(0).str(), receiveID(mWorld, 4));
    EXPECT_TRUE(mHost.waitForLog("Game 0 removed."));
    for (PlayerClient* c : {&alice, &bob, &carol}) {
        for (int i = 0; i < 200 && !c->isClosed(); ++i) c->receive(20);
        EXPECT_TRUE(c->isClosed());
    }
}

TEST_F(EndToEndTest, BrokerRestartWhileABattleRunsIsSurvived) {
    place(1);
    mBroker.reset();
    mBroker.reset(new BrokerProcess());
    ASSERT_TRUE(mBroker->start("WHHostport = " + std::to_string(mWorldPort) +
                               "\nSHHostport = " + std::to_string(mBattlePort) + "\n"));
    EXPECT_TRUE(mHost.waitForLog("Connected to battle manager server.", 15000)) << mHost.log();
    Engine::Timer timer;
    const Engine::UInt64 end = timer.now() + 15000;
    while (mHost.countInLog("Logined to battle manager server.") < 2 && timer.now() < end) {
        timer.sleep(20);
    }
    EXPECT_EQ(2, mHost.countInLog("Logined to battle manager server."));

    // The new broker places battles on it again.
    Peer world;
    ASSERT_TRUE(world.connect(mWorldPort));
    ASSERT_TRUE(world.send(Bytes().u8(1).i32(kWorldID)));
    ASSERT_EQ(Bytes().u8(1).u8(1).str(), receiveID(world, 1));
    const std::string desc =
        kit::bytes(kit::game(kMap, 0, {{kit::player("zoe", 0, {kit::role(1, 5)})}}));
    ASSERT_TRUE(world.send(Bytes().u8(2).i32(2).i32(static_cast<int>(desc.size())).text(desc)));
    const std::string placed = receiveID(world, 2);
    ASSERT_GE(placed.size(), 6u);
    EXPECT_EQ(1, placed[5]);
    EXPECT_EQ(std::string::npos, mHost.log().find("ERROR: AddressSanitizer"));
}

}  // namespace
