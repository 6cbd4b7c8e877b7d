#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"

// Records of the game-client protocol: packed, little-endian, each starting with its
// one-byte id. Variable parts follow a record's fixed fields in the order its length fields
// give. The sizes below are part of the wire format.

// Protocol version announced in the greeting.
constexpr Engine::Int32 kProtocolVersion = 1;
// S2C_Waiting position of a connection refused because the server is full.
constexpr Engine::Int32 kWaitingServerFull = -1;
// S2C_Waiting position of a connection whose player is being loaded.
constexpr Engine::Int32 kWaitingLoading = 0;

#pragma pack(push, 1)

// Greeting sent when a connection is taken: a ping carrying the protocol version.
struct S2CPing {
    Engine::UInt8 mProtocol;  // S2C_Ping
    Engine::Int32 mVersion;   // kProtocolVersion
};
static_assert(sizeof(S2CPing) == 5, "S2CPing is 5 bytes");

// Keep-alive ping; a client answers with any message whose first byte is C2S_Ping.
struct S2CKeepAlive {
    Engine::UInt8 mProtocol;  // S2C_Ping
};
static_assert(sizeof(S2CKeepAlive) == 1, "S2CKeepAlive is 1 byte");

// Place in the login queue: kWaitingServerFull, kWaitingLoading, or 1, 2, 3 ... in line.
struct S2CWaiting {
    Engine::UInt8 mProtocol;  // S2C_Waiting
    Engine::Int32 mPosition;
};
static_assert(sizeof(S2CWaiting) == 5, "S2CWaiting is 5 bytes");

// Login request; followed by mIdentifyCodeLength code bytes, then
// mDeviceDescriptionLength bytes of device description (a JSON object).
struct C2SLogin {
    Engine::UInt8 mProtocol;    // C2S_Login
    Engine::Int8 mAccountType;  // AuthType of the login channel
    Engine::Int8 mDeviceType;   // GameClient::DeviceType
    Engine::Int32 mServerID;
    Engine::Int32 mIdentifyCodeLength;
    Engine::Int32 mDeviceDescriptionLength;
};
static_assert(sizeof(C2SLogin) == 15, "C2SLogin is a 15-byte header");

// Re-login by the session id of an earlier login.
struct C2SReLogin {
    Engine::UInt8 mProtocol;  // C2S_ReLogin
    char mSessionID[40];      // up to the first NUL
};
static_assert(sizeof(C2SReLogin) == 41, "C2SReLogin is 41 bytes");

// Character creation.
struct C2SCreate {
    Engine::UInt8 mProtocol;  // C2S_Create
    char mName[64];
    Engine::Int8 mPlayerID;  // unused
    Engine::Int8 mIcon;
};
static_assert(sizeof(C2SCreate) == 67, "C2SCreate is 67 bytes");

// Login answer; when mResult is 1 followed by the extra login data and the session id.
struct S2CLogin {
    Engine::UInt8 mProtocol;  // S2C_Login
    Engine::Int8 mResult;     // 1 logged in, 0 refused, 2 login forbidden
    Engine::Int8 mCreated;    // 1 a player is bound (or exists, with result 2)
    Engine::Int32 mExtraDataLength;
    Engine::Int32 mSessionIDLength;
};
static_assert(sizeof(S2CLogin) == 11, "S2CLogin is an 11-byte header");

// Creation answer: 0 no free slot, 1 created, 2 name taken, 3 name not acceptable.
struct S2CCreate {
    Engine::UInt8 mProtocol;  // S2C_Create
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CCreate) == 2, "S2CCreate is 2 bytes");

// Sent to a connection whose player another login takes over.
struct S2CKick {
    Engine::UInt8 mProtocol;  // S2C_Kick
};
static_assert(sizeof(S2CKick) == 1, "S2CKick is 1 byte");

#pragma pack(pop)

// ---- Player information ----
#pragma pack(push, 1)

// Requests naming a player in memory (read up to the first NUL, never past 64 bytes).
struct C2SGetPlayerInfo {
    Engine::UInt8 mProtocol;  // C2S_GetPlayerInfo
    char mName[64];
};
static_assert(sizeof(C2SGetPlayerInfo) == 65, "C2SGetPlayerInfo is 65 bytes");

struct C2SViewPlayerInfo {
    Engine::UInt8 mProtocol;  // C2S_ViewPlayerInfo
    char mName[64];
};
static_assert(sizeof(C2SViewPlayerInfo) == 65, "C2SViewPlayerInfo is 65 bytes");

struct C2SGetRoleInfo {
    Engine::UInt8 mProtocol;   // C2S_GetRoleInfo
    Engine::Int32 mRoleIndex;  // role pool index
};
static_assert(sizeof(C2SGetRoleInfo) == 5, "C2SGetRoleInfo is 5 bytes");

struct C2SGetPetInfo {
    Engine::UInt8 mProtocol;  // C2S_GetPetInfo
    Engine::Int32 mPetIndex;  // pet pool index
};
static_assert(sizeof(C2SGetPetInfo) == 5, "C2SGetPetInfo is 5 bytes");

// A player looked up for an activity: by name (activities 9 and 50), or a member of the
// named guild other than the requester (activity 44).
struct C2SFindPlayerInfo {
    Engine::UInt8 mProtocol;  // C2S_FindPlayerInfo
    Engine::Int8 ActivityId;
    char mName[64];
};
static_assert(sizeof(C2SFindPlayerInfo) == 66, "C2SFindPlayerInfo is 66 bytes");

// The player's values shared by the full and the view record.
struct PlayerInfoValues {
    char mUUID[64];
    char mAccount[64];
    char mName[64];
    char mGuildName[64];
    Engine::Int32 mIndex;
    Engine::Int32 mIcon;
    Engine::Int32 mVitality;
    Engine::Int32 mExperience;
    Engine::Int32 mMaxExperience;  // needed at his level, -1 without a row
    Engine::Int32 mLevel;
    Engine::Int32 mVipLevel;
    Engine::Int32 mMoney;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mGoldMoneyPurchased;
    Engine::Int32 mEnergy;
    Engine::Int32 mSpar;
    Engine::Int32 mMapID;
    Engine::Int32 mBattleID;
    Engine::Int32 mBattlePoint;
    Engine::Int32 mCurTitle;
    Engine::Int32 mVigor;
};
static_assert(sizeof(PlayerInfoValues) == 324, "PlayerInfoValues is 324 bytes");

// Followed by mRoleNum role records, mPetNum pet records and the 17 purchase pairs.
struct S2CGetPlayerInfo {
    Engine::UInt8 mProtocol;  // S2C_GetPlayerInfo
    PlayerInfoValues mValues;
    Engine::Int8 mRoleNum;
    Engine::Int8 mPetNum;
    Engine::Int8 mBuyNum;  // always 0: the pairs follow regardless
};
static_assert(sizeof(S2CGetPlayerInfo) == 328, "S2CGetPlayerInfo is a 328-byte header");

// Followed by mRoleNum role records and the 17 purchase pairs.
struct S2CViewPlayerInfo {
    Engine::UInt8 mProtocol;  // S2C_ViewPlayerInfo
    PlayerInfoValues mValues;
    Engine::Int8 mRoleNum;
    Engine::Int8 mBuyNum;  // always 0
};
static_assert(sizeof(S2CViewPlayerInfo) == 327, "S2CViewPlayerInfo is a 327-byte header");

// One purchase kind (VipManager::BuyNumType) and the purchases left today.
struct PlayerBuyNumInfo {
    Engine::Int32 mType;
    Engine::Int32 mNum;
};
static_assert(sizeof(PlayerBuyNumInfo) == 8, "PlayerBuyNumInfo is 8 bytes");

// Followed by one PlayerBaseInfo.
struct S2CFindPlayerInfo {
    Engine::UInt8 mProtocol;  // S2C_FindPlayerInfo
    Engine::Int8 mActivityId;
};
static_assert(sizeof(S2CFindPlayerInfo) == 2, "S2CFindPlayerInfo is 2 bytes");

// Followed by mRoleNum role records and mPetNum pet records.
struct PlayerBaseInfo {
    Engine::Int32 mIndex;
    char mName[64];  // at most 63 bytes, the last always 0
    Engine::Int32 mIcon;
    Engine::Int32 mLevel;
    Engine::Int32 mCurRoleIndex;
    Engine::Int32 mRoleNum;
    Engine::Int32 mPetNum;
};
static_assert(sizeof(PlayerBaseInfo) == 88, "PlayerBaseInfo is 88 bytes");

// Followed by one role record.
struct S2CGetRoleInfo {
    Engine::UInt8 mProtocol;  // S2C_GetRoleInfo
};
static_assert(sizeof(S2CGetRoleInfo) == 1, "S2CGetRoleInfo is 1 byte");

#pragma pack(pop)
