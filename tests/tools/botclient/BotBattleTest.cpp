/*
 * Checks that battle messages reach a bot whole and read back to the values sent. One test joins a
 * listener and a one-bot pool, sends several messages in a single frame and compares what the pool
 * stored with what went out. The other works on bytes alone, with messages cut, lengthened or
 * given a negative length. Both build their input from helpers that put a fixed record in front of
 * its text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "tools/botclient/BotBattle.h"
#include "tools/botclient/BotPool.h"

namespace {

constexpr int kWaitMs = 10000;

// Copies the record's memory as it stands, so T must be a plain record that holds its values
// directly, without pointers or strings.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The host's length travels in an Int8, so a host here may have at most 127 characters.
std::string start(Engine::Int32 camp, const std::string& host, Engine::Int32 port) {
    return bytesOf(S2CBattleGameStart{S2C_BattleGameStart, camp,
                                      static_cast<Engine::Int8>(host.size()), port}) +
           host;
}

// The two texts follow without a separator; only the lengths in the record divide them. "Killer"
// and "Lanterns" arrive as 14 joined characters, split at 6.
std::string offer(Engine::Int32 price, Engine::Int32 seconds, const std::string& name,
                  const std::string& guild) {
    return bytesOf(S2CShowBattleGameRevive{S2C_ShowBattleGameRevive, price, seconds,
                                           static_cast<Engine::Int32>(name.size()),
                                           static_cast<Engine::Int32>(guild.size())}) +
           name + guild;
}

// Written by the listener's callback while the test polls it, hence atomic; -1 means that no bot
// has connected yet.
std::atomic<Engine::Int32> gConnection{-1};

void onListenerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gConnection = connectionID;
}

// Battle messages packed into one frame with a message of another kind between them are
// split by their own lengths, kept in order, and read back.
TEST(BotBattleMessages, BattleMessagesPackedIntoOneFrameAreSplitAndRead) {
    // The variable is global, so an id left from an earlier run would end the wait below at once.
    gConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    // The connection id is needed to address the frame, and it is known only after the callback
    // has run.
    for (int waited = 0; gConnection < 0 && waited < kWaitMs; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(gConnection, 0);

    // The order matters: the reads at the end of the test pick the messages by index.
    const std::vector<std::string> battle = {
        start(1, "10.0.0.8", 9000),
        offer(20, 11, "Killer", "Lanterns"),
        bytesOf(S2CBattleGameRevive{S2C_BattleGameRevive, 0}),
        bytesOf(S2CQuitBattleGame{S2C_QuitBattleGame, 1}),
        bytesOf(S2CBattleGameOver{S2C_BattleGameOver, 1, 0}),
    };
    // The scene message sits between the second and third battle messages. If its length were
    // misjudged, everything after it would be cut at the wrong byte.
    std::string packed = battle[0] + battle[1] + bytesOf(S2CLeaveScene{S2C_LeaveScene, 1});
    for (size_t i = 2; i < battle.size(); ++i) packed += battle[i];
    ASSERT_EQ(
        0, server.packData(gConnection, packed.data(), static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gConnection));
    // Waits for the last message of the frame, so the earlier ones have been stored by then.
    ASSERT_NE("", pool.waitForBattleMessage(
                      0, 0,
                      [](const std::string& m) {
                          return static_cast<Engine::UInt8>(m[0]) == S2C_BattleGameOver;
                      },
                      kWaitMs));
    const std::vector<std::string> received = pool.battleMessages(0);
    // Comparing the whole vectors checks count, order and bytes at once; the scene message must
    // show up only in its own list.
    EXPECT_EQ(battle, received);
    EXPECT_EQ(1u, pool.sceneMessages(0).size());
    EXPECT_EQ(0, pool.stats().mBadFrames);
    pool.stop();
    // Fatal on a mismatch, because the indexing below would otherwise run past the end.
    ASSERT_EQ(battle.size(), received.size());

    BotBattle::Start where;
    ASSERT_TRUE(BotBattle::readStart(received[0], where));
    EXPECT_EQ(1, where.mCampID);
    EXPECT_EQ("10.0.0.8", where.mHost);
    EXPECT_EQ(9000, where.mPort);
    BotBattle::ReviveOffer revive;
    ASSERT_TRUE(BotBattle::readReviveOffer(received[1], revive));
    EXPECT_EQ(20, revive.mPrice);
    EXPECT_EQ(11, revive.mTimeLeft);
    EXPECT_EQ("Killer", revive.mKillerName);
    EXPECT_EQ("Lanterns", revive.mKillerGuildName);
    // Starts at a value no message here carries, so the expected 0 must really have been read.
    Engine::Int8 result = -1;
    ASSERT_TRUE(BotBattle::readResult(received[2], S2C_BattleGameRevive, result));
    EXPECT_EQ(0, result);
    ASSERT_TRUE(BotBattle::readResult(received[3], S2C_QuitBattleGame, result));
    EXPECT_EQ(1, result);
    BotBattle::Over over;
    ASSERT_TRUE(BotBattle::readOver(received[4], over));
    EXPECT_EQ(1, over.mCampID);
    EXPECT_EQ(0, over.mResult);
}

// Lengths that run past the bytes at hand or are negative take the rest, and such messages do
// not read.
TEST(BotBattleMessages, CutOrNegativeLengthsTakeTheRestAndDoNotRead) {
    const std::string whole = start(0, "host", 1);
    // The header still announces four characters of host, but only three follow.
    const std::string cut = whole.substr(0, whole.size() - 1);
    std::string negative = offer(1, 2, "ab", "c");
    const Engine::Int32 minus = -5;
    // Offset 9 is the name length: one byte of id, four of price and four of seconds come before
    // it. The true value 2 becomes -5.
    std::memcpy(&negative[9], &minus, sizeof(minus));
    struct Case {
        const char* what;
        std::string bytes;
        Engine::Int32 length;
    };
    // A length equal to the bytes given means "take the rest", the answer for the cut and negative
    // cases. The first case must stop before "tail", and a message of another kind gives 0.
    const Case cases[] = {
        {"a whole start", whole + "tail", static_cast<Engine::Int32>(whole.size())},
        {"a start cut short", cut, static_cast<Engine::Int32>(cut.size())},
        {"a start header cut short", whole.substr(0, 4), 4},
        {"a negative name length", negative, static_cast<Engine::Int32>(negative.size())},
        {"another id", bytesOf(S2CLeaveScene{S2C_LeaveScene, 1}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.length, BotBattle::messageLength(c.bytes.data(),
                                                     static_cast<Engine::Int32>(c.bytes.size())))
            << c.what;
    }
    BotBattle::Start where;
    // The reader wants the exact size: one byte missing and one byte extra are both refused.
    EXPECT_FALSE(BotBattle::readStart(cut, where));
    EXPECT_FALSE(BotBattle::readStart(whole + "x", where));
    BotBattle::ReviveOffer revive;
    EXPECT_FALSE(BotBattle::readReviveOffer(negative, revive));
    Engine::Int8 result = 0;
    // The record is whole, but its id is not the one asked for.
    EXPECT_FALSE(BotBattle::readResult(bytesOf(S2CQuitBattleGame{S2C_QuitBattleGame, 1}),
                                       S2C_BattleGameRevive, result));
    EXPECT_EQ(BotBattle::quitMessage(), std::string(1, static_cast<char>(C2S_QuitBattleGame)));
    EXPECT_EQ(BotBattle::reviveMessage(), std::string(1, static_cast<char>(C2S_BattleGameRevive)));
}

}  // namespace
