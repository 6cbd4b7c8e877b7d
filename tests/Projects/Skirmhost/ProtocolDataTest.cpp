/*
 * Compares the raw memory of the protocol records with byte strings built field by field, then
 * exercises the slot handling of BattleClientSet and GameSet. The record test is one table, in
 * which a row holds a filled record and the bytes expected for it. The pool tests run as
 * sequences: each step relies on the slots that the steps before it took or freed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Projects/Skirmhost/BattleClientSet.h"
#include "Projects/Skirmhost/GameSet.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "support/Bytes.h"

// The player protocol's records against their bytes on the wire, and the two fixed pools.

namespace {

// Copies the record's memory as it stands, so padding between fields would show up too. C2SLogin
// must give 1 + 4 = 5 bytes; with its 32-bit field aligned to four it would give 8 and fail. The
// explicit length keeps zero bytes in the string.
template <typename Record>
std::string bytesOf(const Record& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof(r));
}

TEST(ProtocolDataTest, RecordsLayOutAsTheWireHasThem) {
    // Neighbouring fields of one type mostly hold different values, so that swapping two of them
    // changes the bytes. A new record needs its row here, with the fields in wire order.
    const struct {
        const char* name;
        std::string record;
        std::string wire;
    } cases[] = {
        {"C2SLogin", bytesOf(C2SLogin{1, 7}), Bytes().u8(1).i32(7)},
        {"C2SGameLoaded", bytesOf(C2SGameLoaded{2}), Bytes().u8(2)},
        {"C2SMoveTo", bytesOf(C2SMoveTo{3, 1.5f, -2, 3, 4}),
         Bytes().u8(3).f32(1.5f).f32(-2).f32(3).f32(4)},
        {"C2SStopMove", bytesOf(C2SStopMove{4, 1, 2}), Bytes().u8(4).f32(1).f32(2)},
        {"C2SSwitchActor", bytesOf(C2SSwitchActor{5, 3}), Bytes().u8(5).i32(3)},
        {"C2SCastSkill", bytesOf(C2SCastSkill{6, 1210001, 1, 2, 0, 1}),
         Bytes().u8(6).i32(1210001).f32(1).f32(2).f32(0).f32(1)},
        {"S2CLogin", bytesOf(S2CLogin{1, 1, 4, 2}), Bytes().u8(1).u8(1).i32(4).i32(2)},
        {"S2CGameInit", bytesOf(S2CGameInit{2, 9, 3, 2}), Bytes().u8(2).i32(9).i32(3).i32(2)},
        {"ModelInfo", bytesOf(ModelInfo{3, 5}), Bytes().i32(3).i32(5)},
        {"S2CGameStart", bytesOf(S2CGameStart{3}), Bytes().u8(3)},
        {"S2CGameOver", bytesOf(S2CGameOver{4}), Bytes().u8(4)},
        {"S2CMoveTo", bytesOf(S2CMoveTo{5, 2, 1, 3, 4, 5, 6}),
         Bytes().u8(5).i32(2).f32(1).f32(3).f32(4).f32(5).f32(6)},
        {"S2CStopMove", bytesOf(S2CStopMove{6, 2, 3, 4}), Bytes().u8(6).i32(2).f32(3).f32(4)},
        {"S2CSwitchActor", bytesOf(S2CSwitchActor{7, 2, 3}), Bytes().u8(7).i32(2).i32(3)},
        {"S2CCastSkill", bytesOf(S2CCastSkill{8, 2, 77, 1, 2, 3, 4}),
         Bytes().u8(8).i32(2).i32(77).f32(1).f32(2).f32(3).f32(4)},
        {"S2CCastSkillResult", bytesOf(S2CCastSkillResult{9, 5}), Bytes().u8(9).u8(5)},
        {"S2CCreatePlayer", bytesOf(S2CCreatePlayer{10, 1, 2, 3, 0, 1}),
         Bytes().u8(10).i32(1).f32(2).f32(3).f32(0).f32(1)},
        {"S2CRemovePlayer", bytesOf(S2CRemovePlayer{11, 4}), Bytes().u8(11).i32(4)},
        {"S2CPlayerQuit", bytesOf(S2CPlayerQuit{12, 4}), Bytes().u8(12).i32(4)},
        {"S2CPlayerRevive", bytesOf(S2CPlayerRevive{13, 4}), Bytes().u8(13).i32(4)},
        {"S2CNotifyDamage", bytesOf(S2CNotifyDamage{14, 1, 2, 3, 40, 50, 1}),
         Bytes().u8(14).i32(1).i32(2).i32(3).i32(40).i32(50).u8(1)},
        {"S2CNotifyHeal", bytesOf(S2CNotifyHeal{15, 1, 2, 3, 40, 50, 0}),
         Bytes().u8(15).i32(1).i32(2).i32(3).i32(40).i32(50).u8(0)},
        {"S2CNotifyDefenseState", bytesOf(S2CNotifyDefenseState{16, 1, 2, 4}),
         Bytes().u8(16).i32(1).i32(2).u8(4)},
        {"S2CNotifyGameData", bytesOf(S2CNotifyGameData{17, 1, 30, 100, 0}),
         Bytes().u8(17).i32(1).i32(30).i32(100).i32(0)},
        {"S2CNotifyActorDead", bytesOf(S2CNotifyActorDead{18, 2, 1, -1}),
         Bytes().u8(18).i32(2).i32(1).i32(-1)},
        {"S2CNotifyCooldown", bytesOf(S2CNotifyCooldown{19, 2, 1, 77, 5}),
         Bytes().u8(19).i32(2).i32(1).i32(77).i32(5)},
    };
    for (const auto& c : cases) {
        // Names the record in a failure, since the comparison itself prints bytes alone.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.wire, c.record);
    }
}

TEST(BattleClientSetTest, HandsOutSlotsUntilFullAndReusesTheLastFreed) {
    BattleClientSet set;
    EXPECT_EQ(-1, set.addClient(1));  // not started
    EXPECT_FALSE(set.startup(0));
    ASSERT_TRUE(set.startup(2));
    // A second start is refused while the set is running, and the two slots stay usable.
    EXPECT_FALSE(set.startup(2));
    EXPECT_EQ(-1, set.addClient(-1));
    EXPECT_EQ(0, set.addClient(10));
    EXPECT_EQ(1, set.addClient(11));
    // Both slots are taken, so a valid client id is refused as well.
    EXPECT_EQ(-1, set.addClient(12));
    EXPECT_EQ(1, set.getClientByClientID(11)->getIndex());
    // Takes the slot index, not the client id: slot 0 holds client 10, which can then be found
    // neither by slot nor by id.
    set.removeClient(0);
    EXPECT_EQ(nullptr, set.getClient(0));
    EXPECT_EQ(nullptr, set.getClientByClientID(10));
    EXPECT_EQ(0, set.addClient(12));
    EXPECT_EQ(12, set.getClient(0)->getClientID());

    BattleClient* client = set.getClient(0);
    // 80 characters are cut to the first 63 without an error, so longer ids that share those 63
    // become equal.
    const std::string longUUID(80, 'u');
    client->setPlayerUUID(longUUID.data(), static_cast<int>(longUUID.size()));
    EXPECT_EQ(std::string(63, 'u'), client->getPlayerUUID());
}

TEST(GameSetTest, RefusedStartFreesItsSlot) {
    GameSet set;
    ASSERT_TRUE(set.startup(1));
    // sizeof counts the terminating zero as well, so 13 bytes are passed.
    const char junk[] = "not a battle";
    // Keeps what the refused start prints out of the test output; the captured text is dropped.
    testing::internal::CaptureStdout();
    EXPECT_EQ(-1, set.addGame(1, 1, junk, sizeof(junk)));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(set.getAllGames().empty());
    // Slot 0 is the pool's single slot and is empty again after the refusal; 5 lies outside the
    // pool and gives null too.
    EXPECT_EQ(nullptr, set.getGame(0));
    EXPECT_EQ(nullptr, set.getGame(5));
}

}  // namespace
