#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Public/GProtocols.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Worldhost.h"
#include "support/ScratchDir.h"

namespace {

constexpr int kWaitMs = 5000;
constexpr int kPollMs = 5;
constexpr Engine::Int32 kBufferSize = 65536;

std::atomic<Engine::Int32> gBrokerConnection{-1};

void onBrokerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gBrokerConnection = connectionID;
}

TEST(SkirmbrokerClient, ConnectsAndLogsInWithTheServerIDOnce) {
    gBrokerConnection = -1;
    // A fake broker on an ephemeral port of 127.0.0.1.
    Engine::Net::Server broker(4, kBufferSize, kBufferSize, kBufferSize, false, false);
    broker.setCallback(nullptr, onBrokerEvent);
    ASSERT_TRUE(broker.startService(0));

    Worldhost handler;
    Skirmbroker client;
    EXPECT_EQ(&client, Skirmbroker::getInstance());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(client.startup(42, "127.0.0.1", broker.getListenPort(), &handler));
    EXPECT_FALSE(client.startup(42, "127.0.0.1", broker.getListenPort(), &handler));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Connecting to battle manager..."));
    EXPECT_NE(std::string::npos, out.find("Connected to battle manager."));

    std::string login;
    for (int waited = 0; waited < kWaitMs && login.empty(); waited += kPollMs) {
        if (gBrokerConnection >= 0) {
            Engine::Int32 length = 0;
            const char* data = broker.recvData(gBrokerConnection, length);
            if (data != nullptr) login.assign(data, static_cast<size_t>(length));
        }
        if (login.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    ASSERT_EQ(sizeof(GC2SLogin), login.size());
    GC2SLogin record;
    std::memcpy(&record, login.data(), sizeof(record));
    const int protocol = record.mProtocol;  // packed fields are read by value
    const int serverID = record.mServerID;
    EXPECT_EQ(GC2S_Login, protocol);
    EXPECT_EQ(42, serverID);
}

TEST(SkirmbrokerClient, UnreachableBrokerFailsWithAnErrorLine) {
    // A port that was just free: nothing listens there.
    Engine::UInt16 port = 0;
    {
        Engine::Net::Server probe(1, kBufferSize, kBufferSize, kBufferSize, false, false);
        ASSERT_TRUE(probe.startService(0));
        port = probe.getListenPort();
    }
    Skirmbroker client;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(client.startup(1, "127.0.0.1", port, nullptr));
    EXPECT_NE(std::string::npos,
              testing::internal::GetCapturedStdout().find("Connecting to battle manager failed."));
}

TEST(SkirmbrokerClient, ReadsTheBattleGameSettings) {
    ScratchDir dir;
    Engine::ConfigFile cfg;
    ASSERT_TRUE(
        cfg.load(dir.write("guildbattle.config", "[BattleGame]\nPetAttrPercent = 30\n").c_str()));
    Skirmbroker client;
    client.loadConfig(cfg);
    EXPECT_EQ(30, client.getPetAttrPercent());
    EXPECT_EQ(Skirmbroker::kDefaultGuildBattleBuy, client.getGuildBattleBuy());
}

}  // namespace
