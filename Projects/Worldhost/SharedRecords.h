#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"

// Records of the game-client protocol that several features carry: item and resource
// amounts, an item as it is worn, a player's summary and his form on a map line.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// An amount of items inside a reply; mIndex is the pool index of the bag item it refers to.
struct ItemBase {
    Engine::Int8 mType;
    Engine::Int32 mID;
    Engine::Int32 mNum;
    Engine::Int32 mIndex;
};
static_assert(sizeof(ItemBase) == 13, "ItemBase is 13 bytes");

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

// An item as a role wears it; mAttrNum ItemAttribute follow.
struct ItemInfo {
    Engine::Int32 mItemIndex;
    Engine::Int32 mType;
    Engine::Int32 mID;
    Engine::Int32 mQuality;
    Engine::Int32 mSpar;
    Engine::Int32 mSuitID;
    Engine::Int32 mSpecialID;
    Engine::Int32 mAvailableTime;
    Engine::UInt16 mItemNum;
    Engine::UInt16 mPosition;
    Engine::Int8 mAttrNum;
};
static_assert(sizeof(ItemInfo) == 37, "ItemInfo is 37 bytes");

struct RoleEquipmentInfo {
    Engine::Int8 mPosition;
    ItemInfo mItem;
};
static_assert(sizeof(RoleEquipmentInfo) == 38, "RoleEquipmentInfo is 38 bytes");

struct ItemAttribute {
    Engine::Int8 mAttrType;
    Engine::Int32 mBase;
    Engine::Int32 mAdd;
    Engine::Int32 mPercent;
};
static_assert(sizeof(ItemAttribute) == 13, "ItemAttribute is 13 bytes");

// A player as the others on his map line see him.
struct MapPlayerInfo {
    Engine::Int32 mIndex;
    char mName[64];
    char mGuildName[64];
    Engine::Int8 mStatus;
    Engine::Int8 mJob;
    Engine::Int32 mTitle;
    Engine::Int32 mWeaponID;
    Engine::Int32 mWrapID;
    Engine::Int32 mClothesID;
    Engine::Int32 mMapX;
    Engine::Int32 mMapY;
};
static_assert(sizeof(MapPlayerInfo) == 158, "MapPlayerInfo is 158 bytes");

struct S2CPlayerMoveIn {
    Engine::UInt8 mProtocol;  // S2C_PlayerMoveIn
    MapPlayerInfo mInfo;
};
static_assert(sizeof(S2CPlayerMoveIn) == 159, "S2CPlayerMoveIn is 159 bytes");

struct ResBase {
    Engine::Int32 mResID;
    Engine::Int32 mNum;
};
static_assert(sizeof(ResBase) == 8, "ResBase is 8 bytes");

#pragma pack(pop)
