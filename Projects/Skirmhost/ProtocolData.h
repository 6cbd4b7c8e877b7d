/*
 * Fixes the byte layout of the messages exchanged with a game client, so a record can be read from
 * or sent as raw memory. The handlers take a fixed-size request only when its length equals the
 * record's size, and check a login against the record plus its uuid. Each size assertion stops the
 * build when a field is added, removed or resized, but it can't notice two fields of equal size
 * changing places, which alters the protocol just as much.
 */
#pragma once

#include "Engine/Types.h"
#include "Projects/Skirmhost/Protocols.h"

// Records of the player battle protocol. Packed, little-endian; the first byte is the id.
// Variable parts follow a record where its comment says so.

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wire records are little-endian");

#pragma pack(push, 1)

// ---- Client to battle server ----

// + mUUIDLength bytes of the uuid, no terminator
struct C2SLogin {
    Engine::UInt8 mProtocol;
    // Counts bytes and must agree with the received length: a 36-byte uuid needs a message of 5 +
    // 36 = 41 bytes, otherwise the login is dropped unanswered.
    Engine::Int32 mUUIDLength;
};
// 1 + 4 bytes; without the packing, alignment of the Int32 would make it 8.
static_assert(sizeof(C2SLogin) == 5, "C2SLogin");

// Carries no player index, like the other requests: the participant is taken from the connection's
// binding.
struct C2SGameLoaded {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(C2SGameLoaded) == 1, "C2SGameLoaded");

// One coordinate that is not finite or out of range drops the whole message, not just that field.
struct C2SMoveTo {
    Engine::UInt8 mProtocol;
    float mCurX;
    float mCurY;
    float mMoveToX;
    float mMoveToY;
};
static_assert(sizeof(C2SMoveTo) == 17, "C2SMoveTo");

struct C2SStopMove {
    Engine::UInt8 mProtocol;
    float mCurX;
    float mCurY;
};
static_assert(sizeof(C2SStopMove) == 9, "C2SStopMove");

struct C2SSwitchActor {
    Engine::UInt8 mProtocol;
    // Looked up as a key in Player::switchToActor(), which returns false for a class without a
    // living hero.
    Engine::Int32 mActorClass;
};
static_assert(sizeof(C2SSwitchActor) == 5, "C2SSwitchActor");

struct C2SCastSkill {
    Engine::UInt8 mProtocol;
    Engine::Int32 mSkillID;
    float mCurX;
    float mCurY;
    // The direction goes through the same finite and range check as the position and is handed on
    // without being normalized.
    float mDirX;
    float mDirY;
};
static_assert(sizeof(C2SCastSkill) == 21, "C2SCastSkill");

// ---- Battle server to client ----

struct S2CLogin {
    Engine::UInt8 mProtocol;
    // 0 for a refusal, in which case the index and the camp both stay -1; they are filled in only
    // together with mOk = 1.
    Engine::Int8 mOk;
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mCampID;
};
static_assert(sizeof(S2CLogin) == 10, "S2CLogin");

// + mModels groups (ModelInfo, then its ids), then mWeapons weapon ids (Int32 each)
struct S2CGameInit {
    Engine::UInt8 mProtocol;
    Engine::Int32 mMapID;
    // The two counts stand in the opposite order to the data, where the model groups precede the
    // weapon ids.
    Engine::Int32 mWeapons;
    Engine::Int32 mModels;
};
static_assert(sizeof(S2CGameInit) == 13, "S2CGameInit");

// Has no id byte because it sits inside S2CGameInit. Its mModels counts the ids of this group
// alone, so a reader must step through all groups to find where the weapons begin.
struct ModelInfo {
    Engine::Int32 mActorClass;
    Engine::Int32 mModels;
};
static_assert(sizeof(ModelInfo) == 8, "ModelInfo");

struct S2CGameStart {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(S2CGameStart) == 1, "S2CGameStart");

struct S2CGameOver {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(S2CGameOver) == 1, "S2CGameOver");

struct S2CMoveTo {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    // Not part of C2SMoveTo. With the player index it moves the coordinates from offset 1 to
    // offset 9, so the request's bytes can't be forwarded as they are.
    float mSpeed;
    float mCurX;
    float mCurY;
    float mMoveToX;
    float mMoveToY;
};
static_assert(sizeof(S2CMoveTo) == 25, "S2CMoveTo");

struct S2CStopMove {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    float mCurX;
    float mCurY;
};
static_assert(sizeof(S2CStopMove) == 13, "S2CStopMove");

struct S2CSwitchActor {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mActorClass;
};
static_assert(sizeof(S2CSwitchActor) == 9, "S2CSwitchActor");

struct S2CCastSkill {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mSkillID;
    float mCurX;
    float mCurY;
    float mDirX;
    float mDirY;
};
static_assert(sizeof(S2CCastSkill) == 25, "S2CCastSkill");

struct S2CCastSkillResult {
    Engine::UInt8 mProtocol;
    // One byte on the wire, so the enum's values must stay within -128 to 127. The record names
    // neither a player nor a skill.
    Engine::Int8 mResult;  // Actor::CastResult
};
static_assert(sizeof(S2CCastSkillResult) == 2, "S2CCastSkillResult");

// + the participant's description in its binary form
struct S2CCreatePlayer {
    // The description starts at offset 21 and no field gives its length.
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    float mCurX;
    float mCurY;
    float mDirX;
    float mDirY;
};
static_assert(sizeof(S2CCreatePlayer) == 21, "S2CCreatePlayer");

// Shares its 5-byte layout with S2CPlayerQuit and S2CPlayerRevive; only the id byte tells the
// three apart.
struct S2CRemovePlayer {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
};
static_assert(sizeof(S2CRemovePlayer) == 5, "S2CRemovePlayer");

struct S2CPlayerQuit {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
};
static_assert(sizeof(S2CPlayerQuit) == 5, "S2CPlayerQuit");

struct S2CPlayerRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
};
static_assert(sizeof(S2CPlayerRevive) == 5, "S2CPlayerRevive");

// Same layout as S2CNotifyHeal: the id, five Int32 fields and a flag at offset 21, 22 bytes in
// all.
struct S2CNotifyDamage {
    Engine::UInt8 mProtocol;
    Engine::Int32 mCasterIndex;
    Engine::Int32 mTargetIndex;
    Engine::Int32 mSkillID;
    Engine::Int32 mDamage;
    Engine::Int32 mCurHP;
    Engine::Int8 mCritical;
};
static_assert(sizeof(S2CNotifyDamage) == 22, "S2CNotifyDamage");

struct S2CNotifyHeal {
    Engine::UInt8 mProtocol;
    Engine::Int32 mCasterIndex;
    Engine::Int32 mTargetIndex;
    Engine::Int32 mSkillID;
    Engine::Int32 mHeal;
    Engine::Int32 mCurHP;
    Engine::Int8 mCritical;
};
static_assert(sizeof(S2CNotifyHeal) == 22, "S2CNotifyHeal");

struct S2CNotifyDefenseState {
    Engine::UInt8 mProtocol;
    Engine::Int32 mCasterIndex;
    Engine::Int32 mTargetIndex;
    // Narrowed to a single byte at offset 9, which limits the enum's values to the Int8 range.
    Engine::Int8 mState;  // Actor::DefenseStatus
};
static_assert(sizeof(S2CNotifyDefenseState) == 10, "S2CNotifyDefenseState");

struct S2CNotifyGameData {
    Engine::UInt8 mProtocol;
    Engine::Int32 mCurContestCampID;
    Engine::Int32 mCurContestProgress;
    Engine::Int32 mCurContestProgressMax;
    Engine::Int32 mCurOccupationalCampID;
};
static_assert(sizeof(S2CNotifyGameData) == 17, "S2CNotifyGameData");

struct S2CNotifyActorDead {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mActorClass;
    Engine::Int32 mKillByIndex;  // -1 when no participant killed it
};
static_assert(sizeof(S2CNotifyActorDead) == 13, "S2CNotifyActorDead");

// The cooldown is identified by participant, hero class and skill together, as a participant has
// several heroes.
struct S2CNotifyCooldown {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mActorClass;
    Engine::Int32 mSkillID;
    Engine::Int32 mCooldown;
};
static_assert(sizeof(S2CNotifyCooldown) == 17, "S2CNotifyCooldown");

#pragma pack(pop)

// Every float a client sends must lie within this many map units of the origin: far beyond
// any map, and small enough that conversions to integers downstream stay defined.
constexpr float kMaxCoordinate = 1.0e6f;
