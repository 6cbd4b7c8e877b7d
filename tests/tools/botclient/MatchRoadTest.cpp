#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/support/SampleWorld.h"
#include "Projects/Worldhost/support/WorldPeers.h"
#include "Projects/Worldhost/support/WorldhostProcess.h"
#include "support/ProgramProcess.h"
#include "support/ScratchDir.h"
#include "tools/botclient/BotMatch.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr int kMessageWaitMs = 60000;
// The world's start-up loads every table and script: seconds under the sanitizers.
constexpr int kStartMs = 120000;
constexpr Engine::Int32 kPvP = 0;
constexpr Engine::Int32 kPvE = 1;

Engine::UInt8 idOf(const std::string& message) {
    return message.empty() ? 0 : static_cast<Engine::UInt8>(message[0]);
}

// Two bots on the real Worldhost (sample tables and scripts, the tests' MariaDB and its
// peers), each reading its match messages in order.
class BotMatchRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        startSampleWorld(mPeers, mDir, mWorld, kStartMs);
    }

    // The bot's next match message from those not read yet that holds for wanted, skipping the
    // others; "" when none comes in time.
    std::string next(BotPool& bots, Engine::Int32 bot,
                     const std::function<bool(const std::string&)>& wanted) {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kMessageWaitMs);
        do {
            const std::vector<std::string> received = bots.matchMessages(bot);
            while (mSeen[bot] < received.size()) {
                const std::string& message = received[mSeen[bot]++];
                if (wanted(message)) return message;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        return std::string();
    }
    std::string next(BotPool& bots, Engine::Int32 bot, Engine::UInt8 id) {
        return next(bots, bot, [id](const std::string& message) { return idOf(message) == id; });
    }

    WorldPeers mPeers;
    ScratchDir mDir;
    ProgramProcess mWorld{"Worldhost"};
    size_t mSeen[2] = {0, 0};
};

TEST_F(BotMatchRoadTest, TwoBotsAreMatchedRelayTheirFightAndMeetInATwoSeatRoom) {
    BotConfig config;
    config.mPort = static_cast<Engine::UInt16>(mPeers.servicePort());
    config.mServerID = 3;
    config.mHMKey = "hmkey";
    config.mAccountPrefix = "matchroad";
    BotPool bots(config);
    ASSERT_TRUE(bots.connect(2));
    ASSERT_TRUE(bots.start());
    bots.login();
    bots.create();
    ASSERT_TRUE(bots.waitUntilPlaying(2, 60000)) << mWorld.output();
    const std::string names[2] = {"matchroad0", "matchroad1"};

    // The sample scripts grant no PvE entries: refused.
    bots.sendScriptMessage(0, BotMatch::joinSearch(kPvE));
    BotMatch::Search search;
    ASSERT_TRUE(BotMatch::parseSearch(next(bots, 0, S2C_JoinSearch), search)) << mWorld.output();
    EXPECT_EQ(19, search.mResult);
    EXPECT_EQ(-1, search.mRoom);

    // Both search a PvP fight and are paired: the same room and host; each notice carries
    // the other bot.
    BotMatch::Search matched[2];
    for (Engine::Int32 bot : {0, 1}) bots.sendScriptMessage(bot, BotMatch::joinSearch(kPvP));
    for (Engine::Int32 bot : {0, 1}) {
        ASSERT_TRUE(BotMatch::parseSearch(next(bots, bot, S2C_JoinSearch), search));
        EXPECT_EQ(0, search.mResult);
        EXPECT_EQ(60, search.mTime);
        const std::string notice = next(bots, bot, [](const std::string& message) {
            BotMatch::Search found;
            return BotMatch::parseSearch(message, found) && found.mResult == 1;
        });
        ASSERT_TRUE(BotMatch::parseSearch(notice, matched[bot])) << mWorld.output();
        EXPECT_EQ(1, matched[bot].mPlayers);
        EXPECT_EQ(names[1 - bot], matched[bot].mFirstName);
    }
    const Engine::Int32 room = matched[0].mRoom;
    ASSERT_GE(room, 0);
    EXPECT_EQ(room, matched[1].mRoom);
    EXPECT_EQ(matched[0].mHost, matched[1].mHost);
    // The host's notice names the other player.
    const Engine::Int32 host = matched[0].mFirstIndex != matched[0].mHost ? 0 : 1;
    const Engine::Int32 guest = 1 - host;
    EXPECT_EQ(matched[guest].mFirstIndex, matched[0].mHost);

    // The host's payload reaches the guest whole, the guest's the host.
    const std::string payload(100, 's');
    bots.sendScriptMessage(host, BotMatch::synchronize(kPvP, room, payload));
    const std::string relayed = next(bots, guest, S2C_Synchronize);
    EXPECT_EQ(117u, relayed.size());
    BotMatch::Relay relay;
    ASSERT_TRUE(BotMatch::parseRelay(relayed, relay));
    EXPECT_EQ(payload, relay.mPayload);
    EXPECT_EQ(matched[0].mHost, relay.mHost);
    bots.sendScriptMessage(guest, BotMatch::synchronize(kPvP, room, "back"));
    ASSERT_TRUE(BotMatch::parseRelay(next(bots, host, S2C_Synchronize), relay));
    EXPECT_EQ("back", relay.mPayload);

    // The guest ends the match: both are told, with the guest's name and result.
    bots.sendScriptMessage(guest, BotMatch::endSyn(kPvP, room, 3));
    for (Engine::Int32 bot : {0, 1}) {
        BotMatch::End end;
        ASSERT_TRUE(BotMatch::parseEnd(next(bots, bot, S2C_EndSyn), end)) << bot;
        EXPECT_EQ(3, end.mResult);
        EXPECT_FALSE(end.mIsHost);
        EXPECT_EQ(names[guest], end.mName);
    }

    // A two-seat room: bot 0 opens it, bot 1 finds it in the list, takes the other seat and
    // starts it; both get the start with both players.
    bots.sendScriptMessage(0, BotMatch::createRoom());
    const std::string created = next(bots, 0, S2C_CreateRoom);
    ASSERT_EQ(6u, created.size());
    EXPECT_EQ(1, created[1]);
    Engine::Int32 seatRoom = 0;
    std::memcpy(&seatRoom, created.data() + 2, sizeof(seatRoom));
    bots.sendScriptMessage(1, BotMatch::getRoomList());
    Engine::Int32 count = 0;
    std::string creator;
    ASSERT_TRUE(BotMatch::parseRoomList(next(bots, 1, S2C_GetRoomList), count, creator));
    EXPECT_EQ(1, count);
    EXPECT_EQ(names[0], creator);
    bots.sendScriptMessage(1, BotMatch::joinRoom(seatRoom));
    EXPECT_EQ(std::string({static_cast<char>(S2C_JoinRoom), 1}), next(bots, 1, S2C_JoinRoom));
    bots.sendScriptMessage(1, BotMatch::startSyn(seatRoom));
    for (Engine::Int32 bot : {1, 0}) {
        const std::string start = next(bots, bot, S2C_StartSyn);
        ASSERT_GT(start.size(), 6u) << bot;
        EXPECT_EQ(1, start[5]);
    }
    bots.stop();
}

}  // namespace
