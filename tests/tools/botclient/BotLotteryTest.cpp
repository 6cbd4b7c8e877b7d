/*
 * Checks that the bot cuts a lottery price message out of a shared frame at its exact length and
 * keeps a draw answer with the records behind it. A real server on a free port sends both to one
 * connected bot, and the test compares the bytes the pool stored with those sent.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "Engine/Net/Server.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "tools/botclient/BotPool.h"

namespace {

// With a 2 ms pause this allows 5000 checks.
constexpr int kWaitMs = 10000;
constexpr int kPollMs = 2;

Engine::Int32 gConnection = -1;

void onListenerEvent(void*, Engine::Int32 connectionID, Engine::Int32 event) {
    if (event == Engine::Net::SE_Connected) gConnection = connectionID;
}

template <typename Done>
bool waitUntil(Done done) {
    for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return false;
}

template <typename T>
std::string bytesOf(const T& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

// The prices ride in one frame between two pings and are cut at their 65 bytes; a draw
// answer takes the rest of its frame, records and all.
TEST(BotLottery, PricesAreCutAtTheirLengthAndADrawAnswerKeepsItsRecords) {
    // Cleared before the server starts, so that the wait below ends only on this test's
    // connection.
    gConnection = -1;
    Engine::Net::Server server(4, 65536, 65536, 65536, false, true);
    server.setCallback(nullptr, onListenerEvent);
    ASSERT_TRUE(server.startService(0));
    BotConfig config;
    config.mPort = server.getListenPort();
    BotPool pool(config);
    ASSERT_TRUE(pool.connect(1));
    ASSERT_TRUE(pool.start());
    ASSERT_TRUE(waitUntil([] { return gConnection >= 0; }));

    S2CLotteryBase prices{};
    prices.mProtocol = S2C_LotteryBase;
    prices.mItemOneCostMoney = 10000;
    prices.mItemMoneyFreeCount = 5;
    prices.mItemGoldHitCount = 3;
    prices.mItemMoneyFreeCD = -1700000000;
    prices.mPetGoldFreeCD = 86400;
    // The single zero bytes are the pings. The second one is the real check: a cut longer than the
    // prices would swallow it, and a shorter one would leave price bytes in its place.
    const std::string packed = std::string(1, '\0') + bytesOf(prices) + std::string(1, '\0');
    ASSERT_EQ(
        0, server.packData(gConnection, packed.data(), static_cast<Engine::Int32>(packed.size())));
    ASSERT_EQ(0, server.sendData(gConnection));
    const S2CLottery header{S2C_Lottery, 1, 1, 1};
    const ItemBase record{5, 55010001, 5, 12};
    // Sent in its own frame, since anything packed behind a draw answer would be taken as part of
    // it.
    const std::string answer = bytesOf(header) + bytesOf(record) + bytesOf(record);
    ASSERT_EQ(0, server.sendDataDirect(gConnection, answer.data(),
                                       static_cast<Engine::Int32>(answer.size())));

    // The second argument picks the stored message in order of arrival: 0 is the prices, 1 the
    // draw.
    ASSERT_EQ(bytesOf(prices), pool.waitForLotteryMessage(0, 0, kWaitMs));
    ASSERT_EQ(answer, pool.waitForLotteryMessage(0, 1, kWaitMs));
    // Two answered pings prove that the bytes on both sides of the prices were read as messages of
    // their own.
    EXPECT_TRUE(waitUntil([&] { return pool.stats().mPingsAnswered == 2; }));
    EXPECT_EQ(0, pool.stats().mBadFrames);
    // Pings are not stored among the lottery messages.
    EXPECT_EQ(2u, pool.lotteryMessages(0).size());
    pool.stop();
}

}  // namespace
