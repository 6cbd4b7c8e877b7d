/*
 * Pins down the login side's in-memory bookkeeping: a table of client slots found by slot index or
 * by connection id, sessions that lapse by a clock, and the generator of session ids. The slot
 * tests drive a set through start, add, remove and reuse, and watch that the id lookup, the count
 * in use and the end of the used range stay in step. The session tests advance a fake clock by
 * hand, so expiry is checked to the second without waiting. The generator is held to a known block
 * and to the form and uniqueness of its ids.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "Projects/Worldhost/Login/GameClientSet.h"
#include "Projects/Worldhost/Login/SessionIdSource.h"
#include "Projects/Worldhost/Login/SessionManager.h"

namespace {

// Each field checked below is first moved off its cleared value, so a field that clear() skipped
// would show. Server ID and account type are the exceptions: 7 and 20 must come through unchanged.
TEST(GameClient, ClearEmptiesTheSlotButKeepsServerIDAndChannel) {
    GameClient client;
    EXPECT_EQ(-1, client.getClientID());
    EXPECT_EQ(GameClient::S_Disconnected, client.getStatus());
    client.setClientID(4);
    client.setIndex(2);
    client.setPlayerIndex(9);
    client.setServerID(7);
    client.setAccountType(20);
    client.setAccount("acc");
    client.setSessionID("s");
    client.setPingTime(500);
    client.setNeedPing(false);
    client.setLongPing(true);
    client.setStatus(GameClient::S_Playing);
    client.setDeviceType(GameClient::DT_IOS);
    client.clear();
    EXPECT_EQ(-1, client.getClientID());
    EXPECT_EQ(-1, client.getIndex());
    EXPECT_EQ(-1, client.getPlayerIndex());
    EXPECT_STREQ("", client.getAccount());
    EXPECT_EQ("", client.getSessionID());
    EXPECT_EQ(0u, client.getPingTime());
    EXPECT_TRUE(client.isNeedPing());
    EXPECT_FALSE(client.isLongPing());
    EXPECT_EQ(GameClient::S_Disconnected, client.getStatus());
    EXPECT_EQ(GameClient::DT_Unknown, client.getDeviceType());
    EXPECT_EQ(7, client.getServerID());
    EXPECT_EQ(20, client.getAccountType());
}

TEST(GameClient, TextsAreCutToTheFieldAndTerminated) {
    GameClient client;
    // The limits are 63, 1023 and 511 characters, each one short of a power of two, the last place
    // going to the terminator. Longer text is cut, not refused.
    client.setAccount(std::string(100, 'a').c_str());
    EXPECT_EQ(std::string(63, 'a'), client.getAccount());
    client.setDeviceDescription(std::string(2000, 'd').c_str());
    EXPECT_EQ(std::string(1023, 'd'), client.getDeviceDescription());
    client.setExtraLoginData(std::string(600, 'x').c_str());
    EXPECT_EQ(std::string(511, 'x'), client.getExtraLoginData());
    client.setName(nullptr);
    EXPECT_STREQ("", client.getName());
}

TEST(GameClientSet, SlotsAreTakenMappedAndFreed) {
    GameClientSet set;
    // Constructing a set is enough to register it as the instance that getInstance() returns.
    EXPECT_EQ(&set, GameClientSet::getInstance());
    EXPECT_EQ(-1, set.addClient(1)) << "not started";
    // A refused start leaves the set unstarted, so the start with two slots right after it still
    // succeeds.
    EXPECT_FALSE(set.startup(0));
    ASSERT_TRUE(set.startup(2));
    EXPECT_FALSE(set.startup(2)) << "started twice";

    // A negative connection id is refused without using up a slot: the next add still gets slot 0.
    EXPECT_EQ(-1, set.addClient(-1));
    const int a = set.addClient(10);
    const int b = set.addClient(11);
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(-1, set.addClient(12)) << "full";
    ASSERT_NE(nullptr, set.getClientByClientID(11));
    EXPECT_EQ(b, set.getClientByClientID(11)->getIndex());
    EXPECT_EQ(GameClient::S_Disconnected, set.getClient(a)->getStatus());

    set.removeClientByClientID(10);
    EXPECT_EQ(nullptr, set.getClient(a));
    EXPECT_EQ(nullptr, set.getClientByClientID(10));
    EXPECT_EQ(nullptr, set.getClient(-1));
    EXPECT_EQ(nullptr, set.getClient(2));
    set.removeClient(a);  // already free: ignored
    EXPECT_EQ(1, set.getUsed());

    // The freed slot is reused, cleared, for the next connection.
    set.getClient(b)->setAccount("kept");
    EXPECT_EQ(a, set.addClient(12));
    EXPECT_STREQ("", set.getClient(a)->getAccount());
    EXPECT_EQ(12, set.getClient(a)->getClientID());
    EXPECT_STREQ("kept", set.getClient(b)->getAccount());
}

// Connection id 0 is an id like any other; an id added again moves to its new slot, and
// freeing the slot it left does not lose it.
TEST(GameClientSet, AnIdAddedAgainMovesToItsNewSlot) {
    GameClientSet set;
    ASSERT_TRUE(set.startup(3));
    const int zero = set.addClient(0);
    ASSERT_GE(zero, 0);
    ASSERT_NE(nullptr, set.getClientByClientID(0));
    EXPECT_EQ(zero, set.getClientByClientID(0)->getIndex());
    const int first = set.addClient(7);
    const int second = set.addClient(7);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, set.getClientByClientID(7)->getIndex());
    // Three adds, yet two in use: id 0 and id 7. The slot that id 7 left stops counting as soon as
    // the id moves.
    EXPECT_EQ(2, set.getUsed());
    set.removeClient(first);
    ASSERT_NE(nullptr, set.getClientByClientID(7));
    EXPECT_EQ(second, set.getClientByClientID(7)->getIndex());
    set.removeClientByClientID(7);
    EXPECT_EQ(nullptr, set.getClientByClientID(7));
    EXPECT_EQ(nullptr, set.getClient(second));
    EXPECT_EQ(1, set.getUsed());
}

// The end of the slots in use follows the highest one: it falls past the free slots below a
// freed top slot, and not when a lower slot is freed.
TEST(GameClientSet, SlotsEndFollowsTheHighestSlotInUse) {
    GameClientSet set;
    ASSERT_TRUE(set.startup(8));
    EXPECT_EQ(0, set.getSlotsEnd());
    for (int id = 0; id < 4; ++id) ASSERT_EQ(id, set.addClient(100 + id));
    EXPECT_EQ(4, set.getSlotsEnd());
    set.removeClient(1);
    EXPECT_EQ(4, set.getSlotsEnd()) << "a lower slot freed";
    set.removeClient(2);
    set.removeClient(3);
    EXPECT_EQ(1, set.getSlotsEnd()) << "down past the free slots 1 and 2";
    set.removeClient(0);
    EXPECT_EQ(0, set.getSlotsEnd());
    const int again = set.addClient(200);
    EXPECT_EQ(again + 1, set.getSlotsEnd());
    set.clear();
    EXPECT_EQ(0, set.getSlotsEnd());
}

class SessionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSessions.init(100);
        // The lambda reads mNow at each call, so a test moves time just by adding to it; sessions
        // here are valid for 100 seconds.
        mSessions.setClock([this] { return mNow; });
    }
    SessionManager mSessions;
    std::time_t mNow = 1000000;
};

TEST_F(SessionManagerTest, SessionLivesItsValidTimeFromItsLastUse) {
    const std::string id = mSessions.addAccount("acc", 3);
    EXPECT_EQ(32u, id.size());
    EXPECT_NE(id, mSessions.addAccount("acc", 3)) << "each login adds a session";
    Engine::Int32 serverID = 0;
    // 99 seconds is one short of the limit. The update restarts the count, so after 99 more (198
    // since login) the session still holds; one more second makes exactly 100 since the update,
    // and that already counts as expired. The lookup just before did not extend it.
    mNow += 99;
    ASSERT_NE(nullptr, mSessions.getAccount(id.c_str(), serverID));
    EXPECT_STREQ("acc", mSessions.getAccount(id.c_str(), serverID));
    EXPECT_EQ(3, serverID);
    mSessions.updateSession(id.c_str());
    mNow += 99;
    EXPECT_NE(nullptr, mSessions.getAccount(id.c_str(), serverID));
    mNow += 1;
    EXPECT_EQ(nullptr, mSessions.getAccount(id.c_str(), serverID)) << "expired";
    // The one left is the second session of the same account. It is 199 seconds old by now, but a
    // lookup forgets just the session it was asked for.
    EXPECT_EQ(1u, mSessions.getCount()) << "the expired session is forgotten";
    EXPECT_EQ(nullptr, mSessions.getAccount("unknown", serverID));
}

TEST_F(SessionManagerTest, UpdateForgetsExpiredSessionsOnly) {
    const std::string old = mSessions.addAccount("a", 1);
    mNow += 50;
    const std::string fresh = mSessions.addAccount("b", 1);
    mNow += 50;
    // The first session is exactly 100 seconds old here and goes; the second is 50 and stays.
    mSessions.update();
    EXPECT_EQ(1u, mSessions.getCount());
    Engine::Int32 serverID = 0;
    EXPECT_NE(nullptr, mSessions.getAccount(fresh.c_str(), serverID));
}

TEST(SessionIdSource, BlockMatchesTheChaCha20KnownAnswer) {
    // Key 00..1f, block counter 1, nonce 00 00 00 09 00 00 00 4a 00 00 00 00.
    std::array<std::uint32_t, 8> key{};
    // Packs the key bytes lowest first into each word: i = 0 gives 0x03020100 and i = 1 gives
    // 0x07060504. The nonce words follow the same order, so bytes 00 00 00 09 become 0x09000000.
    for (std::uint32_t i = 0; i < 8; ++i)
        key[i] = (4 * i) | ((4 * i + 1) << 8) | ((4 * i + 2) << 16) | ((4 * i + 3) << 24);
    const std::array<std::uint32_t, 3> nonce = {0x09000000, 0x4a000000, 0};
    std::uint8_t out[64];
    SessionIdSource::block(key, 1, nonce, out);
    const std::uint8_t expected[64] = {
        0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd, 0x1f, 0xa3,
        0x20, 0x71, 0xc4, 0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0, 0x68, 0x03, 0x04, 0x22,
        0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e, 0xd2, 0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa,
        0x09, 0x14, 0xc2, 0xd7, 0x05, 0xd9, 0x8b, 0x02, 0xa2, 0xb5, 0x12, 0x9c, 0xd1,
        0xde, 0x16, 0x4e, 0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e};
    EXPECT_EQ(0, std::memcmp(expected, out, sizeof(out)));
}

TEST(SessionIdSource, IdsAreLowerHexDistinctAndDifferPerSource) {
    SessionIdSource first;
    SessionIdSource second;
    std::set<std::string> seen;
    constexpr int kIds = 5000;  // past many blocks
    for (int i = 0; i < kIds; ++i) {
        const std::string id = first.next();
        ASSERT_EQ(32u, id.size());
        ASSERT_EQ(std::string::npos, id.find_first_not_of("0123456789abcdef")) << id;
        seen.insert(id);
        seen.insert(second.next());
    }
    // A set drops duplicates, so one repeated id would leave fewer than 10000 entries.
    EXPECT_EQ(2u * kIds, seen.size()) << "no id repeats, within a source or across two";
}

}  // namespace
