#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Engine/Net/Client.h"
#include "Engine/Net/Server.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/LiveShutdownWorld.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/WorldhostProbe.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPollMs = 5;
// Listener sizes of the game-client listener.
constexpr Engine::Int32 kMaxPackSize = 204800;
constexpr Engine::Int32 kMaxSendSize = 102400;
constexpr Engine::Int32 kMaxRecvSize = 10240;
constexpr Engine::Int32 kClientBufferSize = 65536;

std::atomic<Engine::Int32> gConnectionID{-1};

void onServerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gConnectionID = connectionID;
}

// A world server with a compressed game listener on an ephemeral port of 127.0.0.1 and one
// game client connected to it.
class NoticeTest : public ::testing::Test {
protected:
    void SetUp() override {
        gConnectionID = -1;
        std::unique_ptr<Engine::Net::Server> server(
            new Engine::Net::Server(2, kMaxPackSize, kMaxSendSize, kMaxRecvSize, false, true));
        server->setCallback(nullptr, onServerEvent);
        ASSERT_TRUE(server->startService(0));
        const Engine::UInt16 port = server->getListenPort();
        WorldhostProbe(mApp).setServer(std::move(server));
        mClient.reset(new Engine::Net::Client(kClientBufferSize, kClientBufferSize, true));
        ASSERT_TRUE(mClient->connectTo("127.0.0.1", port));
        for (int waited = 0; gConnectionID < 0 && waited < kWaitMs; waited += kPollMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        ASSERT_GE(gConnectionID.load(), 0);
    }

    // The next message the client receives, empty when none comes in time.
    std::string receive() {
        for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
            Engine::Int32 length = 0;
            const char* data = mClient->recvData(length);
            if (data != nullptr && length > 0)
                return std::string(data, static_cast<size_t>(length));
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
        return std::string();
    }

    Worldhost mApp;
    std::unique_ptr<Engine::Net::Client> mClient;
};

TEST_F(NoticeTest, ShutdownNoticeIsOneByte158) {
    LiveShutdownWorld world(mApp);
    world.sendShutdownNotice(gConnectionID);
    EXPECT_EQ(std::string(1, static_cast<char>(158)), receive());
    // A send to a connection that does not exist is ignored.
    world.sendShutdownNotice(gConnectionID + 100);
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
    players->getPlayer(online)->setClientID(gConnectionID);
    LiveShutdownWorld world(mApp);
    EXPECT_EQ(gConnectionID.load(), world.getPlayerClientID(online));
    EXPECT_EQ(-1, world.getPlayerClientID(offline));
    EXPECT_EQ(-1, world.getPlayerClientID(3));
    world.takePlayerOffline(online);
    EXPECT_EQ(-1, world.getPlayerClientID(online));
    mApp.onShutdown();
}

TEST_F(NoticeTest, GiftNotificationCarriesTheFlag) {
    mApp.notifyPlayerHasGift(gConnectionID, true);
    EXPECT_EQ(std::string("\x46\x01", 2), receive());
    mApp.notifyPlayerHasGift(gConnectionID, false);
    EXPECT_EQ(std::string("\x46\x00", 2), receive());
    mApp.notifyPlayerHasGift(-1, true);
}

}  // namespace
