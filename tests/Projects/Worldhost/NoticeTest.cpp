#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Net/Client.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/LiveShutdownWorld.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/GameListener.h"
#include "support/WorldhostProbe.h"

namespace {

constexpr int kWaitMs = 5000;
// Listener sizes of the game-client listener.
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
constexpr Engine::Int32 kClientBufferSize = 65536;

// A world server with a compressed game listener on an ephemeral port of 127.0.0.1 and one
// game client connected to it.
class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorldhostProbe probe(mApp);
        ASSERT_TRUE(mListener.start(probe, 2, kMaxPackSize, kMaxSendSize, kMaxRecvSize));
        mClient.reset(new Engine::Net::Client(kClientBufferSize, kClientBufferSize, true));
        mConnectionID = mListener.connect(*mClient, kWaitMs);
        ASSERT_GE(mConnectionID, 0);
    }

    // The next message the client receives, empty when none comes in time.
    std::string receive() { return GameListener::receive(*mClient, kWaitMs); }

    // The listener outlives the world server.
    GameListener mListener;
    Worldhost mApp;
    std::unique_ptr<Engine::Net::Client> mClient;
    // The test client's connection.
    Engine::Int32 mConnectionID = -1;
};

TEST_F(NoticeTest, ShutdownNoticeIsOneByte158) {
    LiveShutdownWorld world(mApp);
    world.sendShutdownNotice(mConnectionID);
    EXPECT_EQ(std::string(1, static_cast<char>(158)), receive());
    // A send to a connection that does not exist is ignored.
    world.sendShutdownNotice(mConnectionID + 100);
    // The shutdown closes the listener it finds.
    mApp.onShutdown();
}

// An orderly stop tells each player on line and takes him off line before his save: the
// world names the connection he is bound to, and none for a player off line or an empty slot.
TEST_F(NoticeTest, AnOrderlyStopFindsThePlayersOnLine) {
    PlayerSet* players = PlayerSet::getInstance();
    ASSERT_TRUE(players->initPlayers(4));
    const Engine::Int32 online = players->addBlankPlayer(1, "uuid-on", "acc-on", "Online");
    const Engine::Int32 offline = players->addBlankPlayer(1, "uuid-off", "acc-off", "Offline");
    ASSERT_GE(online, 0);
    ASSERT_GE(offline, 0);
    players->getPlayer(online)->setClientID(mConnectionID);
    LiveShutdownWorld world(mApp);
    EXPECT_EQ(mConnectionID, world.getPlayerClientID(online));
    EXPECT_EQ(-1, world.getPlayerClientID(offline));
    EXPECT_EQ(-1, world.getPlayerClientID(3));
    world.takePlayerOffline(online);
    EXPECT_EQ(-1, world.getPlayerClientID(online));
    mApp.onShutdown();
}

TEST_F(NoticeTest, GiftNotificationCarriesTheFlag) {
    mApp.notifyPlayerHasGift(mConnectionID, true);
    EXPECT_EQ(std::string("\x46\x01", 2), receive());
    mApp.notifyPlayerHasGift(mConnectionID, false);
    EXPECT_EQ(std::string("\x46\x00", 2), receive());
    mApp.notifyPlayerHasGift(-1, true);
}

}  // namespace
