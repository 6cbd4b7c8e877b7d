#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/SharedRecords.h"

// Records of gifts, gold-money purchases, the lottery, the bag, equipment, caskets,
// combining and stones.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// ---- Gifts and gold-money purchases ----

// Whether a gift waits (1) or not (0); also pushed when the scripts grant one.
struct S2CHasGift {
    Engine::UInt8 mProtocol;  // S2C_HasGift
    Engine::Int8 mHasGift;
};
static_assert(sizeof(S2CHasGift) == 2, "S2CHasGift is 2 bytes");

// The answer to taking the first waiting gift as a gift box.
struct S2CGetGift {
    Engine::UInt8 mProtocol;  // S2C_GetGift
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CGetGift) == 2, "S2CGetGift is 2 bytes");

struct C2SGetGiftInfo {
    Engine::UInt8 mProtocol;  // C2S_GetGiftInfo
    Engine::Int32 mGiftID;
};
static_assert(sizeof(C2SGetGiftInfo) == 5, "C2SGetGiftInfo is 5 bytes");

// The gift's header; a name and a description of the given lengths would follow it.
struct S2CGetGiftInfo {
    Engine::UInt8 mProtocol;  // S2C_GetGiftInfo
    Engine::Int32 mGiftID;
    Engine::Int32 mNameLength;
    Engine::Int32 mDescriptionLength;
    Engine::Int32 mLevelLimitation;
};
static_assert(sizeof(S2CGetGiftInfo) == 17, "S2CGetGiftInfo is 17 bytes");

// A price quote of one purchase kind (GoldMoneyUsage::Target); mParam0 is the dungeon id of
// the dungeon resets and the wanted bag size of the bag-slot quote.
struct C2SGetGoldMoneyUsage {
    Engine::UInt8 mProtocol;  // C2S_GetGoldMoneyUsage
    Engine::Int32 mTarget;
    Engine::Int32 mParam0;
    Engine::Int32 mParam1;
};
static_assert(sizeof(C2SGetGoldMoneyUsage) == 13, "C2SGetGoldMoneyUsage is 13 bytes");

// The request echoed, then the quote (all -1 when there is none).
struct S2CGetGoldMoneyUsage {
    Engine::UInt8 mProtocol;  // S2C_GetGoldMoneyUsage
    Engine::Int32 mTarget;
    Engine::Int32 mParam0;
    Engine::Int32 mParam1;
    Engine::Int32 mCost;
    Engine::Int32 mValue;
    Engine::Int32 mMaxNum;
    Engine::Int32 mLeftNum;
};
static_assert(sizeof(S2CGetGoldMoneyUsage) == 29, "S2CGetGoldMoneyUsage is 29 bytes");

struct C2SUseGoldMoney {
    Engine::UInt8 mProtocol;  // C2S_UseGoldMoney
    Engine::Int32 mTarget;
    Engine::Int32 mParam0;
    Engine::Int32 mParam1;
};
static_assert(sizeof(C2SUseGoldMoney) == 13, "C2SUseGoldMoney is 13 bytes");

// The purchase result (an Error code, -1 for a kind not sold); mTarget is the low byte of
// the requested kind.
struct S2CUseGoldMoney {
    Engine::UInt8 mProtocol;  // S2C_UseGoldMoney
    Engine::Int8 mTarget;
    Engine::Int8 mResult;
    Engine::Int32 mParam0;
    Engine::Int32 mParam1;
};
static_assert(sizeof(S2CUseGoldMoney) == 11, "S2CUseGoldMoney is 11 bytes");

// ---- Lottery ----

struct C2SLotteryBase {
    Engine::UInt8 mProtocol;  // C2S_LotteryBase
};
static_assert(sizeof(C2SLotteryBase) == 1, "C2SLotteryBase is 1 byte");

// The stored prices, the discount window, and per kind the player's count and the seconds
// left of his cool-down (0 or less: passed).
struct S2CLotteryBase {
    Engine::UInt8 mProtocol;  // S2C_LotteryBase
    Engine::Int32 mItemOneCostMoney;
    Engine::Int32 mItemOneCostGold;
    Engine::Int32 mItemTenCostMoney;
    Engine::Int32 mItemTenCostGold;
    Engine::Int32 mPetOneCostMoney;
    Engine::Int32 mPetOneCostGold;
    Engine::Int32 mPetTenCostMoney;
    Engine::Int32 mPetTenCostGold;
    Engine::Int32 mOff;
    Engine::Int32 mOffBeginTime;
    Engine::Int32 mOffEndTime;
    Engine::Int8 mItemMoneyFreeCount;
    Engine::Int8 mItemGoldHitCount;
    Engine::Int32 mItemMoneyFreeCD;
    Engine::Int32 mItemGoldFreeCD;
    Engine::Int8 mPetMoneyFreeCount;
    Engine::Int8 mPetGoldHitCount;
    Engine::Int32 mPetMoneyFreeCD;
    Engine::Int32 mPetGoldFreeCD;
};
static_assert(sizeof(S2CLotteryBase) == 65, "S2CLotteryBase is 65 bytes");

struct C2SLottery {
    Engine::UInt8 mProtocol;  // C2S_Lottery
    Engine::Int8 mType;       // lottery kind
    Engine::Int8 mAction;     // 1 one draw, 2 ten draws
};
static_assert(sizeof(C2SLottery) == 3, "C2SLottery is 3 bytes");

// The result and the number of prizes; one ItemBase per stack placed follows.
struct S2CLottery {
    Engine::UInt8 mProtocol;  // S2C_Lottery
    Engine::Int8 mType;
    Engine::Int8 mResult;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CLottery) == 7, "S2CLottery is 7 bytes");

// ---- Item messages: bag, equipment, use, drop, sell ----

// Item push: 0 added, 1 count changed, 2 removed; for 0 and 1 an ItemInfo follows.
struct S2CNotifyAddItem {
    Engine::UInt8 mProtocol;  // S2C_NotifyAddItem
    Engine::Int8 mType;
    Engine::Int32 mIndex;
};
static_assert(sizeof(S2CNotifyAddItem) == 6, "S2CNotifyAddItem is 6 bytes");

struct C2SGetBagData {
    Engine::UInt8 mProtocol;  // C2S_GetBagData
};
static_assert(sizeof(C2SGetBagData) == 1, "C2SGetBagData is 1 byte");

// The bag: mItemNum ItemInfo (position = bag slot) with their attributes follow.
struct S2CGetBagData {
    Engine::UInt8 mProtocol;  // S2C_GetBagData
    Engine::UInt16 mBagSize;
    Engine::UInt16 mItemNum;
};
static_assert(sizeof(S2CGetBagData) == 5, "S2CGetBagData is a 5-byte header");

struct C2SEquipItem {
    Engine::UInt8 mProtocol;  // C2S_EquipItem
    Engine::Int32 mItemIndex;
    Engine::Int32 mRoleIndex;
};
static_assert(sizeof(C2SEquipItem) == 9, "C2SEquipItem is 9 bytes");

// On success an ItemInfo of the worn item follows.
struct S2CEquipItem {
    Engine::UInt8 mProtocol;  // S2C_EquipItem
    Engine::Int8 mResult;
    Engine::Int32 mItemIndex;
    Engine::Int32 mRoleIndex;
};
static_assert(sizeof(S2CEquipItem) == 10, "S2CEquipItem is a 10-byte header");

struct C2SUnequipItem {
    Engine::UInt8 mProtocol;  // C2S_UnequipItem
    Engine::Int32 mRoleIndex;
    Engine::Int8 mEquipPosition;
};
static_assert(sizeof(C2SUnequipItem) == 6, "C2SUnequipItem is 6 bytes");

struct S2CUnequipItem {
    Engine::UInt8 mProtocol;  // S2C_UnequipItem
    Engine::Int8 mResult;
    Engine::Int32 mRoleIndex;
    Engine::Int32 mEquipPosition;
};
static_assert(sizeof(S2CUnequipItem) == 10, "S2CUnequipItem is 10 bytes");

struct C2SUseItem {
    Engine::UInt8 mProtocol;  // C2S_UseItem
    Engine::Int32 mItemIndex;
    Engine::Int8 mIsAuto;
};
static_assert(sizeof(C2SUseItem) == 6, "C2SUseItem is 6 bytes");

struct S2CUseItem {
    Engine::UInt8 mProtocol;  // S2C_UseItem
    Engine::Int8 mResult;
    Engine::Int32 mItemIndex;
};
static_assert(sizeof(S2CUseItem) == 6, "S2CUseItem is 6 bytes");

struct C2SDropItem {
    Engine::UInt8 mProtocol;  // C2S_DropItem
    Engine::Int32 mItemIndex;
};
static_assert(sizeof(C2SDropItem) == 5, "C2SDropItem is 5 bytes");

struct S2CDropItem {
    Engine::UInt8 mProtocol;  // S2C_DropItem
    Engine::Int8 mResult;
    Engine::Int32 mItemIndex;
};
static_assert(sizeof(S2CDropItem) == 6, "S2CDropItem is 6 bytes");

struct C2SSellItem {
    Engine::UInt8 mProtocol;  // C2S_SellItem
    Engine::Int32 mItemIndex;
};
static_assert(sizeof(C2SSellItem) == 5, "C2SSellItem is 5 bytes");

struct S2CSellItem {
    Engine::UInt8 mProtocol;  // S2C_SellItem
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CSellItem) == 2, "S2CSellItem is 2 bytes");

// ---- Item messages: casket upgrade and advance, loot atlas, combining, stones ----

// Upgrade (24) and advance (25) of the casket at the position of one of the player's items.
struct C2SUpgradeItem {
    Engine::UInt8 mProtocol;  // C2S_UpgradeItem
    Engine::Int32 mItemIndex;
    Engine::Int8 mAuto;
};
static_assert(sizeof(C2SUpgradeItem) == 6, "C2SUpgradeItem is 6 bytes");

struct S2CUpgradeItem {
    Engine::UInt8 mProtocol;  // S2C_UpgradeItem
    Engine::Int32 mRoleIndex;
    Engine::Int8 mResult;
    Engine::Int8 mPos;
    Engine::Int8 mLevel;
};
static_assert(sizeof(S2CUpgradeItem) == 8, "S2CUpgradeItem is 8 bytes");

struct C2SAdvanceItem {
    Engine::UInt8 mProtocol;  // C2S_AdvanceItem
    Engine::Int32 mItemIndex;
    Engine::Int8 mAuto;
};
static_assert(sizeof(C2SAdvanceItem) == 6, "C2SAdvanceItem is 6 bytes");

struct S2CAdvanceItem {
    Engine::UInt8 mProtocol;  // S2C_AdvanceItem
    Engine::Int32 mRoleIndex;
    Engine::Int8 mResult;
    Engine::Int8 mPos;
    Engine::Int8 mQuality;
};
static_assert(sizeof(S2CAdvanceItem) == 8, "S2CAdvanceItem is 8 bytes");

struct C2SAtlasLoot {
    Engine::UInt8 mProtocol;  // C2S_AtlasLoot
    Engine::Int32 mItemID;
};
static_assert(sizeof(C2SAtlasLoot) == 5, "C2SAtlasLoot is 5 bytes");

// mNum Int32 values follow.
struct S2CAtlasLoot {
    Engine::UInt8 mProtocol;  // S2C_AtlasLoot
    Engine::Int32 mItemID;
    Engine::Int16 mNum;
};
static_assert(sizeof(S2CAtlasLoot) == 7, "S2CAtlasLoot is a 7-byte header");

struct C2SCombineItem {
    Engine::UInt8 mProtocol;  // C2S_CombineItem
    Engine::Int32 mIndex;
    Engine::Int8 mAuto;
};
static_assert(sizeof(C2SCombineItem) == 6, "C2SCombineItem is 6 bytes");

struct S2CCombineItem {
    Engine::UInt8 mProtocol;  // S2C_CombineItem
    Engine::Int8 mResult;
    Engine::Int8 mAuto;
    Engine::Int32 mCombineID;
};
static_assert(sizeof(S2CCombineItem) == 7, "S2CCombineItem is 7 bytes");

// Socketing (29), taking out (30) and upgrading (31) a stone of the current role.
struct C2SEquipStone {
    Engine::UInt8 mProtocol;
    Engine::Int32 mIndex;
    Engine::Int8 mPos;
    Engine::Int8 mOrder;
};
static_assert(sizeof(C2SEquipStone) == 7, "C2SEquipStone is 7 bytes");
typedef C2SEquipStone C2SUnequipStone;
typedef C2SEquipStone C2SCombineStone;

// For 29 and 31 on success an ItemInfo of the stone follows.
struct S2CEquipStone {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;
    Engine::Int32 mRoleIndex;
    Engine::Int8 mPos;
    Engine::Int8 mOrder;
};
static_assert(sizeof(S2CEquipStone) == 8, "S2CEquipStone is an 8-byte header");
typedef S2CEquipStone S2CUnequipStone;
typedef S2CEquipStone S2CCombineStone;

#pragma pack(pop)
