/*
 * Pins the byte layout of the packed battle message structs and the results of the BattleProtocol
 * helpers that join two ids into one key, read a message into a struct and add up announced
 * lengths. The tests share no state and work on values in memory. Expected offsets and totals are
 * written as literals, so a field that is moved, widened or padded fails here even when the code
 * on both ends still agrees with itself.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Projects/Public/BattleProtocolData.h"

namespace {

// An offset moves when a field in front of it changes size or gains padding, so one late field
// also guards those before it. For example, mHostnameLength at 6 and mHostport at 7 in
// GS2CStartGame leave exactly one byte for the length.
TEST(BattleProtocolData, FieldOffsetsFollowTheWireLayout) {
    struct Case {
        const char* field;
        size_t offset;
        size_t expected;
    } cases[] = {
        {"GS2CStartGame.mHostnameLength", offsetof(GS2CStartGame, mHostnameLength), 6},
        {"GS2CStartGame.mHostport", offsetof(GS2CStartGame, mHostport), 7},
        {"GS2CPlayerRevive.mUUIDLength", offsetof(GS2CPlayerRevive, mUUIDLength), 6},
        {"GS2CPlayerBuff.mResult", offsetof(GS2CPlayerBuff, mResult), 13},
        {"GS2CPlayerQuitGame.mResult", offsetof(GS2CPlayerQuitGame, mResult), 10},
        {"GS2CActorDead.mKillerUUIDLength", offsetof(GS2CActorDead, mKillerUUIDLength), 13},
        {"BC2SPlayerRevive.mUUIDLength", offsetof(BC2SPlayerRevive, mUUIDLength), 10},
        {"BC2SPlayerBuff.mUUIDLength", offsetof(BC2SPlayerBuff, mUUIDLength), 14},
        {"BC2SPlayerQuitGame.mActorInfoNum", offsetof(BC2SPlayerQuitGame, mActorInfoNum), 13},
        {"BC2SPlayerRequestRevive.mKillerGuildNameLength",
         offsetof(BC2SPlayerRequestRevive, mKillerGuildNameLength), 21},
        {"BS2CPlayerBuff.mDuration", offsetof(BS2CPlayerBuff, mDuration), 21},
        {"BS2CPlayerJoinGame.mDataLength", offsetof(BS2CPlayerJoinGame, mDataLength), 13},
        {"GC2SPlayerBuff.mDuration", offsetof(GC2SPlayerBuff, mDuration), 17},
        {"ActorInfo.mHPRatio", offsetof(ActorInfo, mHPRatio), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(c.offset, c.expected);
    }
}

TEST(BattleProtocolData, BattleKeyRoundTripsNegativeAndLargeIds) {
    // Negative low halves matter most: if -1 were sign-extended into 64 bits while being joined,
    // its set upper bits would overwrite the high id. The last pair covers both ends of the 32-bit
    // range.
    const Engine::Int32 ids[][2] = {
        {0, 0}, {1, 2}, {-1, -1}, {7, -5}, {2147483647, -2147483647 - 1}};
    for (const auto& p : ids) {
        SCOPED_TRACE(testing::Message() << p[0] << "," << p[1]);
        Engine::Int64 key = BattleProtocol::combineInteger(p[0], p[1]);
        EXPECT_EQ(BattleProtocol::extractHighID(key), p[0]);
        EXPECT_EQ(BattleProtocol::extractLowID(key), p[1]);
    }
    // Fixes which argument goes where, which a round trip alone cannot show: the first lands in
    // the upper 32 bits, giving 4294967298 for (1, 2).
    EXPECT_EQ(BattleProtocol::combineInteger(1, 2), (Engine::Int64(1) << 32) | 2);
}

TEST(BattleProtocolData, ReadHeaderRefusesShortMessages) {
    // One type byte followed by three little-endian 32-bit numbers, 3, 9 and 1, which makes 1 + 3
    // * 4 = 13 bytes. A length of 12 is therefore one byte short.
    const char bytes[13] = {BC2S_GameOver, 3, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0};
    BC2SGameOver rec{};
    EXPECT_FALSE(BattleProtocol::readHeader(bytes, 12, rec));
    EXPECT_FALSE(BattleProtocol::readHeader(nullptr, 13, rec));
    ASSERT_TRUE(BattleProtocol::readHeader(bytes, 13, rec));
    // Packed fields are copied out before comparing: gtest binds references to its arguments.
    const Engine::Int32 world = rec.mWorldhostID, index = rec.mGameIndex, result = rec.mResult;
    EXPECT_EQ(world, 3);
    EXPECT_EQ(index, 9);
    EXPECT_EQ(result, 1);
}

TEST(BattleProtocolData, AnnouncedLengthRefusesNegativeParts) {
    EXPECT_EQ(BattleProtocol::announcedLength(15, {4, 10}), 29);
    EXPECT_EQ(BattleProtocol::announcedLength(9, {}), 9);
    // A plain sum would give 21 + 3 - 1 + 2 = 25, a believable length, so the negative part has to
    // be caught by itself.
    EXPECT_EQ(BattleProtocol::announcedLength(21, {3, -1, 2}), -1);
    // Two huge lengths must not wrap a 32-bit sum into a small positive total.
    EXPECT_GT(BattleProtocol::announcedLength(21, {2147483647, 2147483647}), 65532);
}

}  // namespace
