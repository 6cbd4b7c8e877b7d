#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "Engine/Types.h"
#include "Projects/Public/BProtocols.h"
#include "Projects/Public/GProtocols.h"

// Records of the four battle-link families (GC2S, GS2C, BC2S, BS2C). Each message is one of
// these fixed headers followed by the variable parts its length fields announce (raw bytes,
// no terminating NUL), in the order given beside each record. Packed, little-endian.

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "wire records are little-endian");

namespace BattleProtocol {

// Largest message the broker may send: the compressing listener refuses 32752 bytes or more.
constexpr int kMaxBrokerMessage = 32751;
// Largest message a peer may send to the broker (a frame, with its 2-byte length, < 65535).
constexpr int kMaxPeerMessage = 65532;
// Largest host name in GS2CStartGame.
constexpr int kMaxHostnameLength = 127;

// Key of a battle: world server id in the high 32 bits, game index in the low 32 bits.
inline Engine::Int64 combineInteger(Engine::Int32 high, Engine::Int32 low) {
    return static_cast<Engine::Int64>(
        (static_cast<Engine::UInt64>(static_cast<Engine::UInt32>(high)) << 32) |
        static_cast<Engine::UInt32>(low));
}
inline Engine::Int32 extractHighID(Engine::Int64 key) {
    return static_cast<Engine::Int32>(static_cast<Engine::UInt64>(key) >> 32);
}
inline Engine::Int32 extractLowID(Engine::Int64 key) {
    return static_cast<Engine::Int32>(static_cast<Engine::UInt64>(key) & 0xffffffffu);
}

// Copies the fixed header of a message; false when the message is shorter than the header.
template <typename Record>
bool readHeader(const char* data, int length, Record& out) {
    if (data == nullptr || length < static_cast<int>(sizeof(Record))) return false;
    std::memcpy(&out, data, sizeof(Record));
    return true;
}

// Total length a header announces: the header plus the given variable parts, or -1 when a
// part length is negative.
inline Engine::Int64 announcedLength(int headerSize, std::initializer_list<Engine::Int64> parts) {
    Engine::Int64 total = headerSize;
    for (Engine::Int64 p : parts) {
        if (p < 0) return -1;
        total += p;
    }
    return total;
}

// Size of the buffers outgoing battle-link messages are built in.
constexpr size_t kBuildBufferSize = 102400;

// Writes a header and its variable part into `buffer`; the message length, or -1 when the
// tail length is negative or the message does not fit `room`.
template <typename Record>
Engine::Int32 compose(char* buffer, size_t room, const Record& header, const char* tail,
                      Engine::Int32 tailLength) {
    if (tailLength < 0 || sizeof(Record) + static_cast<size_t>(tailLength) > room) return -1;
    std::memcpy(buffer, &header, sizeof(Record));
    if (tailLength > 0) std::memcpy(buffer + sizeof(Record), tail, static_cast<size_t>(tailLength));
    return static_cast<Engine::Int32>(sizeof(Record)) + tailLength;
}

}  // namespace BattleProtocol

#pragma pack(push, 1)

// One actor of a player: its class and its HP ratio (0 when the maximum HP is below 1).
struct ActorInfo {
    Engine::Int8 mActorClass;
    float mHPRatio;
};
static_assert(sizeof(ActorInfo) == 5, "ActorInfo");

// ---- World server to broker ----

struct GC2SPing {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(GC2SPing) == 1, "GC2SPing");

struct GC2SLogin {
    Engine::UInt8 mProtocol;
    Engine::Int32 mServerID;
};
static_assert(sizeof(GC2SLogin) == 5, "GC2SLogin");

// + serialized GameDesc (mDataLength bytes)
struct GC2SStartGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(GC2SStartGame) == 9, "GC2SStartGame");

struct GC2SEndGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
};
static_assert(sizeof(GC2SEndGame) == 5, "GC2SEndGame");

// + serialized PlayerDesc (mDataLength bytes)
struct GC2SPlayerJoinGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mCampID;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(GC2SPlayerJoinGame) == 13, "GC2SPlayerJoinGame");

// + uuid
struct GC2SPlayerQuitGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(GC2SPlayerQuitGame) == 9, "GC2SPlayerQuitGame");

// + uuid
struct GC2SPlayerRequestRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mResult;  // 1 = revive
};
static_assert(sizeof(GC2SPlayerRequestRevive) == 10, "GC2SPlayerRequestRevive");

// + uuid
struct GC2SPlayerBuff {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int32 mBuffID;
    Engine::Int32 mAttrPercent;
    Engine::Int32 mDuration;
};
static_assert(sizeof(GC2SPlayerBuff) == 21, "GC2SPlayerBuff");

// ---- Broker to world server ----

struct GS2CPing {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(GS2CPing) == 1, "GS2CPing");

struct GS2CLogin {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;  // 1 accepted, 0 (or 2) refused: the id is registered already
};
static_assert(sizeof(GS2CLogin) == 2, "GS2CLogin");

// + host name (mHostnameLength bytes, at most 127)
struct GS2CStartGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int8 mResult;  // 1 placed, 0 refused
    Engine::Int8 mHostnameLength;
    Engine::Int32 mHostport;
};
static_assert(sizeof(GS2CStartGame) == 11, "GS2CStartGame");

struct GS2CEndGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int8 mResult;  // 1 ended, 0 the broker could not reach the battle
};
static_assert(sizeof(GS2CEndGame) == 6, "GS2CEndGame");

struct GS2CGameOver {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mResult;  // 0 when the battle server was lost
};
static_assert(sizeof(GS2CGameOver) == 9, "GS2CGameOver");

// + contest-status JSON text (mDataLength bytes)
struct GS2CGameDataSync {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(GS2CGameDataSync) == 9, "GS2CGameDataSync");

// + uuid
struct GS2CPlayerJoinGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mResult;
};
static_assert(sizeof(GS2CPlayerJoinGame) == 10, "GS2CPlayerJoinGame");

// + uuid, then mActorInfoNum ActorInfo entries
struct GS2CPlayerQuitGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mActorInfoNum;
    Engine::Int8 mResult;
};
static_assert(sizeof(GS2CPlayerQuitGame) == 11, "GS2CPlayerQuitGame");

// + uuid
struct GS2CPlayerDead {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(GS2CPlayerDead) == 9, "GS2CPlayerDead");

// + uuid, killer's name, killer's guild name
struct GS2CPlayerRequestRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mTimeLeft;  // seconds
    Engine::Int32 mUUIDLength;
    Engine::Int32 mKillerNameLength;
    Engine::Int32 mKillerGuildNameLength;
};
static_assert(sizeof(GS2CPlayerRequestRevive) == 21, "GS2CPlayerRequestRevive");

// + uuid of the actor's owner, uuid of the killer
struct GS2CActorDead {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mActorClass;
    Engine::Int32 mUUIDLength;
    Engine::Int32 mKillerUUIDLength;
};
static_assert(sizeof(GS2CActorDead) == 17, "GS2CActorDead");

// + uuid
struct GS2CPlayerRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int8 mResult;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(GS2CPlayerRevive) == 10, "GS2CPlayerRevive");

// + uuid
struct GS2CPlayerBuff {
    Engine::UInt8 mProtocol;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int32 mBuffID;
    Engine::Int8 mResult;
};
static_assert(sizeof(GS2CPlayerBuff) == 14, "GS2CPlayerBuff");

// ---- Battle server to broker ----

struct BC2SPing {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(BC2SPing) == 1, "BC2SPing");

// + host name that players connect to
struct BC2SLogin {
    Engine::UInt8 mProtocol;
    Engine::Int32 mServerID;
    Engine::Int32 mMaxDungeons;
    Engine::Int32 mHostnameLength;
    Engine::Int32 mHostport;
};
static_assert(sizeof(BC2SLogin) == 17, "BC2SLogin");

struct BC2SStartGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mBattleGameIndex;  // the battle server's pool slot, -1 on failure
    Engine::Int8 mOk;
};
static_assert(sizeof(BC2SStartGame) == 14, "BC2SStartGame");

struct BC2SEndGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int8 mOk;
};
static_assert(sizeof(BC2SEndGame) == 10, "BC2SEndGame");

struct BC2SGameOver {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mResult;
};
static_assert(sizeof(BC2SGameOver) == 13, "BC2SGameOver");

// + contest-status JSON text
struct BC2SGameDataSync {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(BC2SGameDataSync) == 13, "BC2SGameDataSync");

// + uuid
struct BC2SPlayerJoinGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mResult;
};
static_assert(sizeof(BC2SPlayerJoinGame) == 14, "BC2SPlayerJoinGame");

// + uuid, then mActorInfoNum ActorInfo entries
struct BC2SPlayerQuitGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mActorInfoNum;
    Engine::Int8 mResult;
};
static_assert(sizeof(BC2SPlayerQuitGame) == 15, "BC2SPlayerQuitGame");

// + uuid
struct BC2SPlayerDead {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(BC2SPlayerDead) == 13, "BC2SPlayerDead");

// + uuid, killer's name, killer's guild name
struct BC2SPlayerRequestRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mTimeLeft;  // seconds
    Engine::Int32 mUUIDLength;
    Engine::Int32 mKillerNameLength;
    Engine::Int32 mKillerGuildNameLength;
};
static_assert(sizeof(BC2SPlayerRequestRevive) == 25, "BC2SPlayerRequestRevive");

// + uuid, killer uuid
struct BC2SActorDead {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mActorClass;
    Engine::Int32 mUUIDLength;
    Engine::Int32 mKillerUUIDLength;
};
static_assert(sizeof(BC2SActorDead) == 21, "BC2SActorDead");

// + uuid
struct BC2SPlayerRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int8 mResult;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(BC2SPlayerRevive) == 14, "BC2SPlayerRevive");

// + uuid
struct BC2SPlayerBuff {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mBuffID;
    Engine::Int8 mResult;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(BC2SPlayerBuff) == 18, "BC2SPlayerBuff");

// ---- Broker to battle server ----

struct BS2CPing {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(BS2CPing) == 1, "BS2CPing");

struct BS2CLogin {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;  // 1 accepted, 0 (or 2) refused: the id is registered already
};
static_assert(sizeof(BS2CLogin) == 2, "BS2CLogin");

// + serialized GameDesc
struct BS2CStartGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(BS2CStartGame) == 13, "BS2CStartGame");

struct BS2CEndGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
};
static_assert(sizeof(BS2CEndGame) == 9, "BS2CEndGame");

struct BS2CGameOver {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
};
static_assert(sizeof(BS2CGameOver) == 9, "BS2CGameOver");

// + serialized PlayerDesc
struct BS2CPlayerJoinGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mCampID;
    Engine::Int32 mDataLength;
};
static_assert(sizeof(BS2CPlayerJoinGame) == 17, "BS2CPlayerJoinGame");

// + uuid
struct BS2CPlayerQuitGame {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
};
static_assert(sizeof(BS2CPlayerQuitGame) == 13, "BS2CPlayerQuitGame");

// + uuid
struct BS2CPlayerRequestRevive {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int8 mResult;
};
static_assert(sizeof(BS2CPlayerRequestRevive) == 14, "BS2CPlayerRequestRevive");

// + uuid
struct BS2CPlayerBuff {
    Engine::UInt8 mProtocol;
    Engine::Int32 mWorldhostID;
    Engine::Int32 mGameIndex;
    Engine::Int32 mUUIDLength;
    Engine::Int32 mBuffID;
    Engine::Int32 mAttrPercent;
    Engine::Int32 mDuration;
};
static_assert(sizeof(BS2CPlayerBuff) == 25, "BS2CPlayerBuff");

#pragma pack(pop)
