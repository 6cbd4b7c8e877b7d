#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "Engine/Types.h"

// Description of a battle as the world server asks for it, and its binary form. The world
// server, the broker and the battle servers all compile this code, so the byte layout below is
// the contract between them: little-endian numbers, no padding, texts as raw bytes without
// terminator.
namespace BattleGame {

using Engine::Int32;
using Engine::Int64;
using Engine::Int8;

#pragma pack(push, 1)

struct BG_GameDesc {
    Int32 mMapID;
    Int32 mInitCampID;
    Int32 mCampNum;
};
static_assert(sizeof(BG_GameDesc) == 12, "BG_GameDesc is 12 bytes on the wire");

struct BG_CampDesc {
    Int32 mCampID;
    Int32 mPlayerNum;
};
static_assert(sizeof(BG_CampDesc) == 8, "BG_CampDesc is 8 bytes on the wire");

struct BG_PlayerDesc {
    Int32 mCampID;
    Int32 mCurActorClass;
    Int8 mNameLength;
    Int8 mGuildNameLength;
    Int8 mUUIDLength;
    Int8 mRoleNum;
};
static_assert(sizeof(BG_PlayerDesc) == 12, "BG_PlayerDesc is 12 bytes on the wire");

struct BG_RoleDesc {
    Int32 mClass;
    Int32 mWeaponID;
    Int32 mEquipSetID;
    Int32 mCurHP;
    Int32 mBattleAttributeNum;
    Int32 mSkillNum;
    Int32 mPassiveSkillNum;
};
static_assert(sizeof(BG_RoleDesc) == 28, "BG_RoleDesc is 28 bytes on the wire");

struct BG_RoleSkillDesc {
    Int32 mID;
    Int32 mLevel;
};
static_assert(sizeof(BG_RoleSkillDesc) == 8, "BG_RoleSkillDesc is 8 bytes on the wire");

#pragma pack(pop)

// One attribute of a role on the wire: Int32 id, then Int32 value.
constexpr Int32 kBattleAttributeSize = 8;
// One passive skill on the wire: its Int32 id.
constexpr Int32 kPassiveSkillSize = 4;
// The one-byte length and count fields of BG_PlayerDesc cap texts and role lists.
constexpr Int32 kMaxTextLength = 127;
constexpr Int32 kMaxRoles = 127;

struct RoleSkillDesc {
    Int32 mID = 0;
    Int32 mLevel = 0;
};

struct RoleDesc {
    Int32 mClass = 0;
    Int32 mWeaponID = 0;
    Int32 mEquipSetID = 0;
    Int32 mCurHP = 0;
    std::map<Int32, Int32> mBattleAttributes;  // attribute id -> value
    std::vector<RoleSkillDesc> mSkills;
    std::vector<Int32> mPassiveSkills;  // skill ids
};

struct PlayerDesc {
    Int32 mCampID = 0;
    Int32 mCurActorClass = 0;  // class of the role the player controls first
    std::string mName;
    std::string mGuildName;
    std::string mUUID;
    std::vector<RoleDesc> mRoles;
};

struct CampDesc {
    Int32 mCampID = 0;
    std::map<std::string, PlayerDesc> mPlayers;  // keyed by UUID, written in byte order
};

// Writers key mCamps by the camp ids 0, 1, 2, ...: a reader keys the camps by their position
// in the data, so only then do the keys it sees equal the camp ids.
struct GameDesc {
    Int32 mMapID = 0;
    Int32 mInitCampID = 0;  // the camp that starts
    std::map<Int32, CampDesc> mCamps;
};

// Writers put the record at buffer + offset, where buffer holds bufferSize bytes, and advance
// offset by the bytes written. They refuse (false, offset unchanged) a record that does not fit
// in the room left, a text longer than kMaxTextLength bytes or more than kMaxRoles roles; the
// bytes past the old offset are then unspecified.
[[nodiscard]] bool serializeGame(const GameDesc& game, char* buffer, Int32 bufferSize,
                                 Int32& offset);
[[nodiscard]] bool serializeCamp(const CampDesc& camp, char* buffer, Int32 bufferSize,
                                 Int32& offset);
[[nodiscard]] bool serializePlayer(const PlayerDesc& player, char* buffer, Int32 bufferSize,
                                   Int32& offset);
[[nodiscard]] bool serializeRole(const RoleDesc& role, char* buffer, Int32 bufferSize,
                                 Int32& offset);
[[nodiscard]] bool serializeRoleSkill(const RoleSkillDesc& skill, char* buffer, Int32 bufferSize,
                                      Int32& offset);

// Readers fill a fresh record from buffer + offset, reading no further than bufferSize, and
// advance offset by the bytes used. The data comes from another process, so they refuse
// (false, record and offset unchanged) a record that runs past the end, a negative count or
// length, or a count that cannot fit in the bytes left. Camps are keyed by their position
// (0, 1, 2, ...), players by their UUID; a key that occurs twice keeps the last value read.
[[nodiscard]] bool deserializeGame(GameDesc& game, const char* buffer, Int32 bufferSize,
                                   Int32& offset);
[[nodiscard]] bool deserializeCamp(CampDesc& camp, const char* buffer, Int32 bufferSize,
                                   Int32& offset);
[[nodiscard]] bool deserializePlayer(PlayerDesc& player, const char* buffer, Int32 bufferSize,
                                     Int32& offset);
[[nodiscard]] bool deserializeRole(RoleDesc& role, const char* buffer, Int32 bufferSize,
                                   Int32& offset);
[[nodiscard]] bool deserializeRoleSkill(RoleSkillDesc& skill, const char* buffer, Int32 bufferSize,
                                        Int32& offset);

// Process-wide clock of the battle server, in milliseconds: the frame stores the timer's
// reading once, and all work of that frame asks for it, so the whole frame sees one time.
// Thread safe (written by the main thread, readable anywhere).
class Tools {
public:
    static Int64 curTime() { return mCurTime.load(std::memory_order_relaxed); }
    static void updateCurTime(Int64 now) { mCurTime.store(now, std::memory_order_relaxed); }

private:
    static std::atomic<Int64> mCurTime;
};

}  // namespace BattleGame
