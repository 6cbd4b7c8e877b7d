/*
 * Checks the binary format of the battle records: exact bytes, round trips, ordering, and the
 * refusal of damaged or oversized input. The builders at the top make sample records, and the
 * equality operators let a record that was read back be compared with its source. Serializers and
 * deserializers share one convention: an offset passed by reference moves forward on success and
 * stays put on refusal. The tests therefore reset it before reading what they wrote. The last test
 * is separate and covers the stored frame time.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Projects/Public/BattleGameDefine.h"

namespace BattleGame {

// Field-by-field equality for the tests only; the records themselves are plain values.
bool operator==(const RoleSkillDesc& a, const RoleSkillDesc& b) {
    return a.mID == b.mID && a.mLevel == b.mLevel;
}
// Comparing mSkills uses the operator above. It has to live in namespace BattleGame, because
// std::vector finds it there through argument-dependent lookup.
bool operator==(const RoleDesc& a, const RoleDesc& b) {
    return a.mClass == b.mClass && a.mWeaponID == b.mWeaponID && a.mEquipSetID == b.mEquipSetID &&
           a.mCurHP == b.mCurHP && a.mBattleAttributes == b.mBattleAttributes &&
           a.mSkills == b.mSkills && a.mPassiveSkills == b.mPassiveSkills;
}
bool operator==(const PlayerDesc& a, const PlayerDesc& b) {
    return a.mCampID == b.mCampID && a.mCurActorClass == b.mCurActorClass && a.mName == b.mName &&
           a.mGuildName == b.mGuildName && a.mUUID == b.mUUID && a.mRoles == b.mRoles;
}
// Comparing the maps compares their keys too, so a player filed under a different key makes the
// camps unequal.
bool operator==(const CampDesc& a, const CampDesc& b) {
    return a.mCampID == b.mCampID && a.mPlayers == b.mPlayers;
}
bool operator==(const GameDesc& a, const GameDesc& b) {
    return a.mMapID == b.mMapID && a.mInitCampID == b.mInitCampID && a.mCamps == b.mCamps;
}

}  // namespace BattleGame

namespace {

using namespace BattleGame;
using Bytes = std::vector<unsigned char>;

const std::string kUUID = "0123456789abcdef0123456789abcdef";

// Name of 3 bytes, no guild, a 32-character UUID, one role with two attributes, one skill and
// no passive skill: 99 bytes.
PlayerDesc examplePlayer() {
    // The size adds up as a 12-byte player header, 3 + 32 bytes of text, 28 bytes of fixed role
    // fields, 2 * 8 for the attributes and 8 for the skill.
    PlayerDesc player;
    player.mCampID = 1;
    player.mCurActorClass = 2;
    player.mName = "Ann";
    player.mUUID = kUUID;
    RoleDesc role;
    role.mClass = 3;
    role.mWeaponID = 4;
    role.mEquipSetID = 5;
    role.mCurHP = 600;
    role.mBattleAttributes[1] = -1;  // inserted out of order: written by ascending id
    role.mBattleAttributes[0] = 100;
    role.mSkills.push_back({1001, 2});
    player.mRoles.push_back(role);
    return player;
}

// Written out by hand and not through serializePlayer, so a change of format cannot alter both
// sides of the comparison. Numbers are little-endian.
Bytes examplePlayerBytes() {
    Bytes bytes;
    const auto add = [&bytes](std::initializer_list<unsigned char> part) {
        for (unsigned char byte : part) bytes.push_back(byte);
    };
    add({0x01, 0x00, 0x00, 0x00});  // mCampID
    add({0x02, 0x00, 0x00, 0x00});  // mCurActorClass
    // These four counts take one byte each, unlike the 4-byte counts inside a role.
    add({0x03, 0x00, 0x20, 0x01});  // name, guild name, UUID lengths; role count
    add({'A', 'n', 'n'});
    for (char c : kUUID) bytes.push_back(static_cast<unsigned char>(c));
    add({0x03, 0x00, 0x00, 0x00});                          // mClass
    add({0x04, 0x00, 0x00, 0x00});                          // mWeaponID
    add({0x05, 0x00, 0x00, 0x00});                          // mEquipSetID
    // 0x0258 is 600, low byte first.
    add({0x58, 0x02, 0x00, 0x00});                          // mCurHP 600
    add({0x02, 0x00, 0x00, 0x00});                          // attributes
    add({0x01, 0x00, 0x00, 0x00});                          // skills
    add({0x00, 0x00, 0x00, 0x00});                          // passive skills
    add({0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00});  // attribute 0 = 100
    add({0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});  // attribute 1 = -1
    add({0xE9, 0x03, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00});  // skill 1001 level 2
    return bytes;
}

RoleDesc makeRole(Int32 seed, int attributes, int skills, int passives) {
    RoleDesc role;
    role.mClass = seed;
    role.mWeaponID = seed * 10;
    role.mEquipSetID = -seed;
    role.mCurHP = 1000 + seed;
    // Inserts from the highest id down and leaves gaps between ids. Seed 2 with two attributes
    // gives id 3 = 201, then id 0 = 200.
    for (int i = attributes - 1; i >= 0; --i) role.mBattleAttributes[i * 3] = seed * 100 + i;
    for (int i = 0; i < skills; ++i) role.mSkills.push_back({seed * 1000 + i, i + 1});
    for (int i = 0; i < passives; ++i) role.mPassiveSkills.push_back(seed * 2000 + i);
    return role;
}

PlayerDesc makePlayer(Int32 campID, const std::string& uuid, const std::string& guild, int roles) {
    PlayerDesc player;
    player.mCampID = campID;
    player.mCurActorClass = roles;
    player.mName = "name-" + uuid;
    player.mGuildName = guild;
    player.mUUID = uuid;
    // Roles differ in the sizes of their lists: the first has 1 attribute, 2 skills and no passive
    // skill, the second 2, 1 and 1, the third 3, 2 and 2.
    for (int i = 0; i < roles; ++i) player.mRoles.push_back(makeRole(i + 1, i + 1, 2 - i % 2, i));
    return player;
}

GameDesc makeGame() {
    GameDesc game;
    game.mMapID = 42;
    game.mInitCampID = 1;
    for (Int32 campID = 0; campID < 3; ++campID) {
        CampDesc& camp = game.mCamps[campID];
        camp.mCampID = campID;
        // Given out of order on purpose of coverage: the map sorts them. The camp number in front
        // keeps the keys distinct between camps.
        for (const char* uuid : {"u-c", "u-a", "u-b"}) {
            const std::string key = std::to_string(campID) + uuid;
            // Camp 0 gets one role per player, camp 1 two and camp 2 three; only camp 1 has empty
            // guild names.
            camp.mPlayers[key] = makePlayer(campID, key, campID == 1 ? "" : "Guild", campID + 1);
        }
    }
    return game;
}

Bytes serializeToBytes(const GameDesc& game) {
    std::vector<char> buffer(4096);
    Int32 offset = 0;
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(serializeGame(game, buffer.data(), static_cast<Int32>(buffer.size()), offset));
    return Bytes(buffer.begin(), buffer.begin() + offset);
}

const char* chars(const Bytes& bytes) { return reinterpret_cast<const char*>(bytes.data()); }
Int32 length(const Bytes& bytes) { return static_cast<Int32>(bytes.size()); }

TEST(BattleGameDefine, ExamplePlayerHasGoldenBytesAndReadsBack) {
    const Bytes golden = examplePlayerBytes();
    ASSERT_EQ(golden.size(), 99u);

    // Exactly the size of the record, so the writer must manage without any spare room.
    char buffer[99];
    Int32 offset = 0;
    ASSERT_TRUE(serializePlayer(examplePlayer(), buffer, sizeof(buffer), offset));
    EXPECT_EQ(offset, 99);
    EXPECT_EQ(Bytes(buffer, buffer + offset), golden);

    PlayerDesc read;
    offset = 0;
    ASSERT_TRUE(deserializePlayer(read, chars(golden), length(golden), offset));
    EXPECT_EQ(offset, 99);
    EXPECT_TRUE(read == examplePlayer());
}

TEST(BattleGameDefine, EmptyRecordsHaveTheirHeaderSizeOnly) {
    GameDesc game;
    game.mMapID = 7;
    game.mInitCampID = -2;
    // Map, first camp and a camp count of 0, four bytes each; -2 is FE FF FF FF in two's
    // complement.
    EXPECT_EQ(serializeToBytes(game), (Bytes{0x07, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

    char buffer[64];
    Int32 offset = 0;
    ASSERT_TRUE(serializeRole(RoleDesc(), buffer, sizeof(buffer), offset));
    // Four fields and three list counts of 4 bytes each.
    EXPECT_EQ(offset, 28);
    RoleSkillDesc skill{-3, 9};
    // offset is not reset, so the skill follows the role and takes bytes 28 to 35.
    ASSERT_TRUE(serializeRoleSkill(skill, buffer, sizeof(buffer), offset));
    EXPECT_EQ(offset, 36);
    EXPECT_EQ(Bytes(buffer + 28, buffer + 36), (Bytes{0xFD, 0xFF, 0xFF, 0xFF, 9, 0, 0, 0}));
}

TEST(BattleGameDefine, FullGameRoundTripsFromAnOffset) {
    const GameDesc game = makeGame();
    // The non-zero filling keeps untouched bytes from passing for zeros that the writer should
    // have written.
    std::vector<char> buffer(8192, '\x55');
    Int32 offset = 5;  // records chain after whatever came before them
    ASSERT_TRUE(serializeGame(game, buffer.data(), static_cast<Int32>(buffer.size()), offset));
    const Int32 written = offset;

    GameDesc read;
    read.mCamps[9].mCampID = 9;  // a filled record is replaced, not merged into
    offset = 5;
    // The length argument is counted from the start of the buffer, not from offset, so written is
    // passed without taking off the 5.
    ASSERT_TRUE(deserializeGame(read, buffer.data(), written, offset));
    EXPECT_EQ(offset, written);
    EXPECT_TRUE(read == game);
    EXPECT_EQ(read.mCamps.at(1).mPlayers.at("1u-a").mGuildName, "");
    EXPECT_EQ(read.mCamps.at(2).mPlayers.at("2u-b").mRoles.size(), 3u);
}

TEST(BattleGameDefine, PlayersAreWrittenInUUIDByteOrder) {
    CampDesc camp;
    camp.mCampID = 0;
    for (const char* uuid : {"b", "a", "B", "ab"}) camp.mPlayers[uuid] = makePlayer(0, uuid, "", 0);
    char buffer[512];
    Int32 offset = 0;
    ASSERT_TRUE(serializeCamp(camp, buffer, sizeof(buffer), offset));

    // Each player here is header, name "name-<uuid>", then the UUID.
    std::vector<std::string> order;
    // Skips the camp's own header, its ID and its player count.
    Int32 pos = 8;
    while (pos < offset) {
        // In the player header the name length is at byte 8 and the UUID length at byte 10. With
        // no guild name and no roles, player "ab" takes 12 + 7 + 2 = 21 bytes.
        const Int32 nameLength = buffer[pos + 8];
        const Int32 uuidLength = buffer[pos + 10];
        order.emplace_back(buffer + pos + 12 + nameLength, uuidLength);
        pos += 12 + nameLength + uuidLength;
    }
    // Upper case sorts before lower case by byte value, and "a" comes before the longer "ab".
    EXPECT_EQ(order, (std::vector<std::string>{"B", "a", "ab", "b"}));
}

TEST(BattleGameDefine, CampsAreKeyedByPositionWhenRead) {
    GameDesc game;
    // The key 5 is not part of the written data. The reader numbers camps from 0, while mCampID
    // comes back as it was stored.
    game.mCamps[5].mCampID = 5;
    const Bytes bytes = serializeToBytes(game);
    GameDesc read;
    Int32 offset = 0;
    ASSERT_TRUE(deserializeGame(read, chars(bytes), length(bytes), offset));
    ASSERT_EQ(read.mCamps.size(), 1u);
    EXPECT_EQ(read.mCamps.at(0).mCampID, 5);
}

TEST(BattleGameDefine, RepeatedKeysKeepTheLastValueRead) {
    CampDesc camp;
    // The keys "x" and "y" are not written either. Reading files players under their UUID, so the
    // second one replaces the first.
    camp.mPlayers["x"] = makePlayer(0, "same", "first", 0);
    camp.mPlayers["y"] = makePlayer(0, "same", "second", 0);
    char buffer[256];
    Int32 offset = 0;
    ASSERT_TRUE(serializeCamp(camp, buffer, sizeof(buffer), offset));
    CampDesc read;
    Int32 readOffset = 0;
    ASSERT_TRUE(deserializeCamp(read, buffer, offset, readOffset));
    ASSERT_EQ(read.mPlayers.size(), 1u);
    EXPECT_EQ(read.mPlayers.at("same").mGuildName, "second");
}

TEST(BattleGameDefine, EveryTruncationIsRefusedWithoutChangingTheRecord) {
    const Bytes bytes = serializeToBytes(makeGame());
    // Tries each length from 0 to one byte short of the whole, so that a cut falls inside every
    // field and between fields.
    for (Int32 cut = 0; cut < length(bytes); ++cut) {
        SCOPED_TRACE(cut);
        GameDesc read;
        // A marker value: if the reader filled the record before finding the cut, it would be
        // lost.
        read.mMapID = -9;
        Int32 offset = 0;
        EXPECT_FALSE(deserializeGame(read, chars(bytes), cut, offset));
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(read.mMapID, -9);
        EXPECT_TRUE(read.mCamps.empty());
    }
    const Bytes player = examplePlayerBytes();
    for (Int32 cut = 0; cut < length(player); ++cut) {
        SCOPED_TRACE(cut);
        PlayerDesc read;
        Int32 offset = 0;
        EXPECT_FALSE(deserializePlayer(read, chars(player), cut, offset));
        EXPECT_EQ(offset, 0);
    }
}

TEST(BattleGameDefine, NegativeOrImpossibleCountsAreRefused) {
    struct Patch {
        const char* what;
        size_t at;  // byte index in the example player
        Bytes bytes;
    };
    // Bytes 8 to 11 are the one-byte counts of the player header. The role starts at 12 + 3 + 32 =
    // 47, and its list counts follow four 4-byte fields, at 63, 67 and 71. The huge counts also
    // test the arithmetic: 0x40000000 passive skills of 4 bytes come to 2^32, which wraps to 0 in
    // 32 bits. Three attributes need 24 bytes and the skill 8 more, but only 24 bytes remain after
    // the role's fixed part.
    const Patch patches[] = {
        {"negative name length", 8, {0xFF}},
        {"negative guild name length", 9, {0x80}},
        {"negative UUID length", 10, {0xFE}},
        {"negative role count", 11, {0xFF}},
        {"name length past the end", 8, {0x7F}},
        {"negative attribute count", 63, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"negative skill count", 67, {0xFF, 0xFF, 0xFF, 0x80}},
        {"negative passive skill count", 71, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"huge skill count", 67, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"huge passive skill count", 71, {0x00, 0x00, 0x00, 0x40}},
        {"attribute count past the end", 63, {0x03, 0x00, 0x00, 0x00}},
    };
    for (const Patch& patch : patches) {
        SCOPED_TRACE(patch.what);
        Bytes bytes = examplePlayerBytes();
        // Overwrites in place, so the total stays at 99 bytes and only the count is wrong.
        std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.at);
        PlayerDesc read;
        Int32 offset = 0;
        EXPECT_FALSE(deserializePlayer(read, chars(bytes), length(bytes), offset));
        EXPECT_EQ(offset, 0);
        EXPECT_TRUE(read.mRoles.empty());
    }

    // The last four bytes are the camp count, here -1; in hugeCamps it is the largest 32-bit
    // value. The player count sits at byte 4 of a camp.
    const Bytes negativeCamps = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes hugeCamps = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    const Bytes negativePlayers = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    GameDesc game;
    CampDesc camp;
    Int32 offset = 0;
    EXPECT_FALSE(deserializeGame(game, chars(negativeCamps), length(negativeCamps), offset));
    EXPECT_FALSE(deserializeGame(game, chars(hugeCamps), length(hugeCamps), offset));
    EXPECT_FALSE(deserializeCamp(camp, chars(negativePlayers), length(negativePlayers), offset));
    EXPECT_EQ(offset, 0);

    // An offset outside the buffer is refused too.
    offset = 100;
    const Bytes player = examplePlayerBytes();
    PlayerDesc read;
    EXPECT_FALSE(deserializePlayer(read, chars(player), length(player), offset));
    offset = -1;
    EXPECT_FALSE(deserializePlayer(read, chars(player), length(player), offset));
}

TEST(BattleGameDefine, WritersRefuseWhatDoesNotFitTheirRoom) {
    const GameDesc game = makeGame();
    const Bytes full = serializeToBytes(game);
    std::vector<char> buffer(full.size());
    // Each room is too small by at least one byte, and a refused write must leave offset where it
    // was.
    for (Int32 room = 0; room < length(full); ++room) {
        SCOPED_TRACE(room);
        Int32 offset = 0;
        EXPECT_FALSE(serializeGame(game, buffer.data(), room, offset));
        EXPECT_EQ(offset, 0);
    }
    // The room would be enough from 0, but starting at 1 leaves it one byte short.
    Int32 offset = 1;
    EXPECT_FALSE(serializeGame(game, buffer.data(), length(full), offset));
    EXPECT_EQ(offset, 1);
}

TEST(BattleGameDefine, WritersRefuseTextsAndRoleListsTheHeaderCannotCount) {
    std::vector<char> buffer(1 << 16);
    const Int32 room = static_cast<Int32>(buffer.size());

    // makePlayer puts "name-" in front of the UUID, which would make the name too long, so the
    // name is replaced below.
    PlayerDesc longest = makePlayer(0, std::string(kMaxTextLength, 'u'), "", 0);
    longest.mName = std::string(kMaxTextLength, 'n');
    longest.mGuildName = std::string(kMaxTextLength, 'g');
    for (int i = 0; i < kMaxRoles; ++i) longest.mRoles.push_back(RoleDesc());
    Int32 offset = 0;
    // A player exactly at every limit must still pass. That ties the refusals below to the one
    // extra item and not to the size as a whole.
    ASSERT_TRUE(serializePlayer(longest, buffer.data(), room, offset));
    PlayerDesc read;
    Int32 readOffset = 0;
    ASSERT_TRUE(deserializePlayer(read, buffer.data(), offset, readOffset));
    EXPECT_TRUE(read == longest);

    struct Case {
        const char* what;
        void (*spoil)(PlayerDesc&);
    };
    const Case cases[] = {
        {"name", [](PlayerDesc& p) { p.mName += 'x'; }},
        {"guild name", [](PlayerDesc& p) { p.mGuildName += 'x'; }},
        {"UUID", [](PlayerDesc& p) { p.mUUID += 'x'; }},
        {"roles", [](PlayerDesc& p) { p.mRoles.push_back(RoleDesc()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that only one limit is exceeded at a time.
        PlayerDesc player = longest;
        c.spoil(player);
        offset = 0;
        EXPECT_FALSE(serializePlayer(player, buffer.data(), room, offset));
        EXPECT_EQ(offset, 0);
    }
}

TEST(BattleGameDefine, ToolsKeepsTheFrameTime) {
    // The value does not fit in 32 bits, so narrowing it anywhere would show. Going back to 0
    // afterwards must be accepted as well.
    Tools::updateCurTime(123456789012LL);
    EXPECT_EQ(Tools::curTime(), 123456789012LL);
    Tools::updateCurTime(0);
    EXPECT_EQ(Tools::curTime(), 0);
}

}  // namespace
