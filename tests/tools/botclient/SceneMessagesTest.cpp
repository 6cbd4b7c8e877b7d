/*
 * Checks both directions of the bots' scene traffic: the request bytes that BotScene builds and
 * the server records that it parses. The helpers turn the Worldhost's own record types into raw
 * bytes, so the parsers are held to the layout the server uses. The last test sends such records
 * through a real Engine::Net::Server to a one-bot BotPool, which must split them again and keep
 * their order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "tools/botclient/BotPool.h"
#include "tools/botclient/SceneMessages.h"

namespace {

constexpr int kWaitMs = 10000;

// Copies the record's memory as it stands, so T must be a plain record without pointers, laid out
// as it is sent.
template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

MapPlayerInfo info(Engine::Int32 index, const std::string& name, Engine::Int32 x, Engine::Int32 y) {
    // Zeroing the record first ends both names: the copies below bring no terminator of their own,
    // and at most 63 bytes of name are taken.
    MapPlayerInfo player{};
    player.mIndex = index;
    std::memcpy(player.mName, name.data(), std::min<size_t>(name.size(), 63));
    std::memcpy(player.mGuildName, "Lanterns", 8);
    player.mJob = 3;
    player.mTitle = 5;
    player.mWeaponID = 10000001;
    player.mWrapID = 20000701;
    player.mClothesID = 20000101;
    player.mMapX = x;
    player.mMapY = y;
    return player;
}

// The header's 16-bit count is taken from players, so a snapshot whose count disagrees with its
// bytes has to be damaged afterwards by the caller.
std::string snapshot(Engine::Int8 result, Engine::Int32 scene, Engine::Int32 index,
                     const std::vector<MapPlayerInfo>& players) {
    const S2CEnterScene header{S2C_EnterScene, result, scene, index,
                               static_cast<Engine::Int16>(players.size())};
    std::string message = bytesOf(header);
    for (const MapPlayerInfo& player : players) message += bytesOf(player);
    return message;
}

TEST(BotSceneMessages, RequestsAreTheClientRecords) {
    // Numbers go out with the low byte first: 10001 is 0x2711, hence 11 27 00 00 after the id. The
    // explicit lengths keep the zero bytes, at which a plain C string would end.
    EXPECT_EQ(std::string("\x2c\x11\x27\x00\x00", 5), BotScene::enterScene(10001));
    EXPECT_EQ(std::string("\x2d", 1), BotScene::leaveScene());
    // The position is sent twice: the id and four 32-bit numbers make 17 bytes.
    EXPECT_EQ(
        std::string("\x0e\x05\x00\x00\x00\x06\x00\x00\x00\x05\x00\x00\x00\x06\x00\x00\x00", 17),
        BotScene::moveTo(5, 6));
}

TEST(BotSceneMessages, SnapshotsAndLineNoticesAreRead) {
    BotScene::EnterScene scene;
    const std::string longName(63, 'n');
    ASSERT_TRUE(BotScene::parseEnterScene(
        snapshot(1, 10001, 7, {info(2, "Bob", 10, 20), info(5, longName, 30, 40)}), scene));
    EXPECT_EQ(1, scene.mResult);
    EXPECT_EQ(10001, scene.mSceneID);
    EXPECT_EQ(7, scene.mSceneIndex);
    ASSERT_EQ(2u, scene.mPlayers.size());
    EXPECT_EQ(2, scene.mPlayers[0].mIndex);
    EXPECT_EQ("Bob", scene.mPlayers[0].mName);
    EXPECT_EQ("Lanterns", scene.mPlayers[0].mGuildName);
    EXPECT_EQ(3, scene.mPlayers[0].mJob);
    EXPECT_EQ(5, scene.mPlayers[0].mTitle);
    EXPECT_EQ(10000001, scene.mPlayers[0].mWeaponID);
    EXPECT_EQ(20000701, scene.mPlayers[0].mWrapID);
    EXPECT_EQ(20000101, scene.mPlayers[0].mClothesID);
    EXPECT_EQ(10, scene.mPlayers[0].mX);
    EXPECT_EQ(20, scene.mPlayers[0].mY);
    EXPECT_EQ(longName, scene.mPlayers[1].mName);
    EXPECT_EQ(40, scene.mPlayers[1].mY);

    // A result other than 1 is still a readable message. Using the same scene again also shows
    // that the two players read before are cleared.
    ASSERT_TRUE(BotScene::parseEnterScene(snapshot(12, 20105, -1, {}), scene));
    EXPECT_EQ(12, scene.mResult);
    EXPECT_EQ(-1, scene.mSceneIndex);
    EXPECT_TRUE(scene.mPlayers.empty());

    // A count that does not match the bytes, a negative count or another id: not read.
    std::string cut = snapshot(1, 10001, 7, {info(2, "Bob", 1, 1)});
    cut.pop_back();
    std::string negative = snapshot(1, 10001, 7, {});
    // Bytes 10 and 11 hold the count, behind the two one-byte fields and the two 32-bit ones; both
    // at 0xff make it -1.
    negative[10] = '\xff';
    negative[11] = '\xff';
    for (const std::string& bad : {cut, negative, std::string("\x2d\x01", 2), std::string()}) {
        // The marker 99 shows that a failed parse leaves the caller's scene ID as it was.
        scene.mSceneID = 99;
        EXPECT_FALSE(BotScene::parseEnterScene(bad, scene));
        EXPECT_EQ(99, scene.mSceneID);
    }

    BotScene::LinePlayer arrival;
    const S2CPlayerMoveIn moveIn{S2C_PlayerMoveIn, info(9, "Carol", 3, 4)};
    ASSERT_TRUE(BotScene::parseMoveIn(bytesOf(moveIn), arrival));
    EXPECT_EQ(9, arrival.mIndex);
    EXPECT_EQ("Carol", arrival.mName);
    EXPECT_FALSE(BotScene::parseMoveIn(bytesOf(moveIn).substr(0, 100), arrival));

    Engine::Int32 index = 0, x = 0, y = 0, ok = -1;
    ASSERT_TRUE(BotScene::parseMoveOut(bytesOf(S2CPlayerMoveOut{S2C_PlayerMoveOut, 9}), index));
    EXPECT_EQ(9, index);
    ASSERT_TRUE(
        BotScene::parseWalk(bytesOf(S2CPlayerMoveTo{S2C_PlayerMoveTo, 4, 1999, 999}), index, x, y));
    EXPECT_EQ(4, index);
    EXPECT_EQ(1999, x);
    EXPECT_EQ(999, y);
    ASSERT_TRUE(BotScene::parseMoveAnswer(bytesOf(S2CMoveTo{S2C_MoveTo, 0}), ok));
    EXPECT_EQ(0, ok);
    EXPECT_FALSE(BotScene::parseMoveAnswer(bytesOf(S2CLeaveScene{S2C_LeaveScene, 1}), ok));
}

// The connection the server reported last, or -1 before there is one. It is atomic because the
// server's callback sets it while the test thread polls it.
std::atomic<Engine::Int32> gConnection{-1};

void onListenerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gConnection = connectionID;
}

TEST(BotSceneMessages, SceneMessagesPackedIntoOneFrameAreSplitAndKeptInOrder) {
    // The global outlives a test run, so an ID left by an earlier repetition must not pass for the
    // new connection.
    gConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    // Port 0 lets the system choose a free port, so the number can be asked for only once the
    // service has started.
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    for (int waited = 0; gConnection < 0 && waited < kWaitMs; waited += 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(gConnection, 0);

    const std::vector<std::string> messages = {
        bytesOf(S2CLeaveScene{S2C_LeaveScene, 1}),
        snapshot(1, 10000, -1, {info(2, "Bob", 10, 20)}),
        bytesOf(S2CPlayerMoveIn{S2C_PlayerMoveIn, info(3, "Carol", 1, 2)}),
        bytesOf(S2CPlayerMoveTo{S2C_PlayerMoveTo, 3, 5, 6}),
        bytesOf(S2CMoveTo{S2C_MoveTo, 1}),
        bytesOf(S2CNotifyScene{S2C_NotifyScene, 2, 20105, 9}),
        bytesOf(S2CPlayerMoveOut{S2C_PlayerMoveOut, 3}),
    };
    // All seven messages go into a single packData call, so the pool has to find each boundary
    // from the ids and, for the snapshot, from its player count.
    std::string packed;
    for (const std::string& message : messages) packed += message;
    ASSERT_EQ(
        0, server.packData(gConnection, packed.data(), static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gConnection));
    // Indexes start at 0, so waiting for number 6 means that all seven messages are there before
    // the lists are compared.
    ASSERT_NE("", pool.waitForSceneMessage(0, messages.size() - 1, kWaitMs));
    EXPECT_EQ(messages, pool.sceneMessages(0));
    EXPECT_EQ(0, pool.stats().mBadFrames);
    pool.stop();
}

}  // namespace
