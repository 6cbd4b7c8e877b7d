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

// ---- Tasks and achievements ----
// The scripts hold tasks and achievements; these records only carry them.

struct C2SGetTaskList {
    Engine::UInt8 mProtocol;  // C2S_GetTaskList
};
static_assert(sizeof(C2SGetTaskList) == 1, "C2SGetTaskList is 1 byte");

struct C2SCompleteTask {
    Engine::UInt8 mProtocol;  // C2S_CompleteTask
    Engine::Int32 mTaskID;
};
static_assert(sizeof(C2SCompleteTask) == 5, "C2SCompleteTask is 5 bytes");

struct C2SGetAchievementList {
    Engine::UInt8 mProtocol;  // C2S_GetAchievementList
};
static_assert(sizeof(C2SGetAchievementList) == 1, "C2SGetAchievementList is 1 byte");

struct C2SGetAchievementReward {
    Engine::UInt8 mProtocol;  // C2S_GetAchievementReward
    Engine::Int32 mStageID;
};
static_assert(sizeof(C2SGetAchievementReward) == 5, "C2SGetAchievementReward is 5 bytes");

// One task as the scripts report it.
struct TaskInfo {
    Engine::Int32 mTaskID;
    Engine::Int8 mValid;
    Engine::Int8 mCompleted;
    Engine::Int32 mCount;
};
static_assert(sizeof(TaskInfo) == 10, "TaskInfo is 10 bytes");

// A change of one task, pushed by the scripts.
struct S2CNotifyTask {
    Engine::UInt8 mProtocol;  // S2C_NotifyTask
    TaskInfo mTaskInfo;
};
static_assert(sizeof(S2CNotifyTask) == 11, "S2CNotifyTask is 11 bytes");

// The task list; followed by mTaskNum TaskInfo records.
struct S2CGetTaskList {
    Engine::UInt8 mProtocol;  // S2C_GetTaskList
    Engine::Int16 mTaskNum;
};
static_assert(sizeof(S2CGetTaskList) == 3, "S2CGetTaskList is a 3-byte header");

// The scripts' verdict on a task completion.
struct S2CCompleteTask {
    Engine::UInt8 mProtocol;  // S2C_CompleteTask
    Engine::Int32 mTaskID;
    Engine::Int8 mResult;  // 1 done, 0 not done
};
static_assert(sizeof(S2CCompleteTask) == 6, "S2CCompleteTask is 6 bytes");

// One achievement; followed by mDescriptionLength bytes of description (no terminator).
struct AchievementInfo {
    Engine::Int32 mAchiID;
    Engine::Int8 mIsFinished;  // 1 or 0
    Engine::Int32 mStage;
    Engine::Int32 mDescriptionLength;
};
static_assert(sizeof(AchievementInfo) == 13, "AchievementInfo is 13 bytes");

// The achievement list; followed by mAchiNum entries, each an AchievementInfo and its
// description.
struct S2CGetAchievementList {
    Engine::UInt8 mProtocol;  // S2C_GetAchievementList
    Engine::Int32 mAchiNum;
};
static_assert(sizeof(S2CGetAchievementList) == 5, "S2CGetAchievementList is a 5-byte header");

// The answer to a stage claim; mResID and mNum are 0 unless mResult is Err_Ok.
struct S2CGetAchievementReward {
    Engine::UInt8 mProtocol;  // S2C_GetAchievementReward
    Engine::Int8 mResult;     // Error
    Engine::Int32 mStageID;
    Engine::Int32 mResID;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetAchievementReward) == 14, "S2CGetAchievementReward is 14 bytes");

#pragma pack(pop)

// ---- Gifts and gold-money purchases ----
#pragma pack(push, 1)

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

#pragma pack(pop)

// ---- Lottery ----
#pragma pack(push, 1)

// An amount of items inside a reply; mIndex is the pool index of the bag item it refers to.
struct ItemBase {
    Engine::Int8 mType;
    Engine::Int32 mID;
    Engine::Int32 mNum;
    Engine::Int32 mIndex;
};
static_assert(sizeof(ItemBase) == 13, "ItemBase is 13 bytes");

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

// ---- Roles: the current role, skills, talents and training ----
#pragma pack(push, 1)

struct SkillInfo {
    Engine::Int32 mID;
    Engine::Int32 mLevel;
};
static_assert(sizeof(SkillInfo) == 8, "SkillInfo is 8 bytes");

// mStatus is a Role::TalentStatus.
struct TalentInfo {
    Engine::Int32 mID;
    Engine::Int32 mStatus;
};
static_assert(sizeof(TalentInfo) == 8, "TalentInfo is 8 bytes");

// mAttr is an attribute 0..6 in the training list, a training track 0..4 in a training answer.
struct RoleTrainAttrInfo {
    Engine::Int8 mAttr;
    Engine::Int32 mLevel;
    Engine::Int32 mValue;
    Engine::Int32 mExp;
    Engine::Int32 mFullExp;
};
static_assert(sizeof(RoleTrainAttrInfo) == 17, "RoleTrainAttrInfo is 17 bytes");

// One casket; mSlotNum StoneInfo follow.
struct CasketInfo {
    Engine::Int32 mPos;
    Engine::Int32 mLevel;
    Engine::Int32 mQuality;
    Engine::Int8 mSlotNum;
};
static_assert(sizeof(CasketInfo) == 13, "CasketInfo is 13 bytes");

// One stone slot; a RoleEquipmentInfo of the stone follows when mHasItem is 1.
struct StoneInfo {
    Engine::Int8 mIsValid;
    Engine::Int8 mOrder;
    Engine::Int8 mHasItem;
};
static_assert(sizeof(StoneInfo) == 3, "StoneInfo is 3 bytes");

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

// A role's full data; then mSkillNum SkillInfo, mTalentNum TalentInfo, mCasketNum caskets
// (each with its stone slots), mEquipmentNum RoleEquipmentInfo and mSignLength sign bytes.
struct RoleInfo {
    Engine::Int32 mIndex;
    Engine::Int32 mID;
    Engine::Int8 mJob;
    Engine::Int32 mLevel;
    Engine::Int32 mLife;
    Engine::Int32 mAttack;
    Engine::Int32 mDefence;
    Engine::Int32 mCritical;
    Engine::Int32 mAntiCritical;
    Engine::Int32 mHit;
    Engine::Int32 mDodge;
    Engine::Int32 mStrike;
    Engine::Int32 mAntiStrike;
    Engine::Int32 mShieldRecover;
    Engine::Int32 mShieldCD;
    Engine::Int32 mTrainLife;
    Engine::Int32 mTrainAttack;
    Engine::Int32 mTrainDefence;
    Engine::Int32 mTrainCritical;
    Engine::Int32 mTrainAntiCritical;
    Engine::Int32 mTrainHit;
    Engine::Int32 mTrainDodge;
    Engine::Int32 mSharedLife;
    Engine::Int32 mSharedAttack;
    Engine::Int32 mSharedDefence;
    Engine::Int32 mShared_QUALITIY;
    Engine::Int32 mShared_STRENGTHEN;
    Engine::Int32 mShared_UPGRADE;
    Engine::Int32 mBattlePoint;
    Engine::Int8 mSkillNum;
    Engine::Int8 mTalentNum;
    Engine::Int8 mCasketNum;
    Engine::Int8 mEquipmentNum;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(RoleInfo) == 121, "RoleInfo is a 121-byte header");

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

struct C2SUseRole {
    Engine::UInt8 mProtocol;  // C2S_UseRole
    Engine::Int32 mIndex;     // role pool index
};
static_assert(sizeof(C2SUseRole) == 5, "C2SUseRole is 5 bytes");

struct S2CUseRole {
    Engine::UInt8 mProtocol;  // S2C_UseRole
    Engine::Int32 mIndex;     // the current role after the request
};
static_assert(sizeof(S2CUseRole) == 5, "S2CUseRole is 5 bytes");

struct C2SUpgradeSkill {
    Engine::UInt8 mProtocol;  // C2S_UpgradeSkill
    Engine::Int32 mRoleIndex;
    Engine::Int32 mSkillID;
};
static_assert(sizeof(C2SUpgradeSkill) == 9, "C2SUpgradeSkill is 9 bytes");

// Then one SkillInfo when mResult is Err_Ok.
struct S2CUpgradeSkill {
    Engine::UInt8 mProtocol;  // S2C_UpgradeSkill
    Engine::Int8 mResult;     // Error
    Engine::Int32 mID;        // the requested skill
};
static_assert(sizeof(S2CUpgradeSkill) == 6, "S2CUpgradeSkill is a 6-byte header");

struct C2SAdvanceSkill {
    Engine::UInt8 mProtocol;  // C2S_AdvanceSkill
    Engine::Int32 mRoleIndex;
    Engine::Int32 mSkillID;
};
static_assert(sizeof(C2SAdvanceSkill) == 9, "C2SAdvanceSkill is 9 bytes");

// Then one SkillInfo (the successor) when mResult is Err_Ok.
struct S2CAdvanceSkill {
    Engine::UInt8 mProtocol;  // S2C_AdvanceSkill
    Engine::Int8 mResult;     // Error
    Engine::Int32 mID;        // the requested skill
};
static_assert(sizeof(S2CAdvanceSkill) == 6, "S2CAdvanceSkill is a 6-byte header");

struct C2SInvokeTalent {
    Engine::UInt8 mProtocol;  // C2S_InvokeTalent
    Engine::Int32 mRoleIndex;
    Engine::Int32 mID;    // talent
    Engine::Int32 mType;  // payment: 1 bag item, 2 gold money
};
static_assert(sizeof(C2SInvokeTalent) == 13, "C2SInvokeTalent is 13 bytes");

struct S2CInvokeTalent {
    Engine::UInt8 mProtocol;  // S2C_InvokeTalent
    Engine::Int8 mResult;     // Error
    Engine::Int32 mRoleIndex;
    Engine::Int32 mID;
    Engine::Int32 mStatus;
};
static_assert(sizeof(S2CInvokeTalent) == 14, "S2CInvokeTalent is 14 bytes");

struct C2SEquipTalent {
    Engine::UInt8 mProtocol;  // C2S_EquipTalent
    Engine::Int32 mRoleIndex;
    Engine::Int32 mID;  // talent
};
static_assert(sizeof(C2SEquipTalent) == 9, "C2SEquipTalent is 9 bytes");

struct S2CEquipTalent {
    Engine::UInt8 mProtocol;  // S2C_EquipTalent
    Engine::Int8 mResult;     // Error
    Engine::Int32 mRoleIndex;
    Engine::Int32 mTalentID;
    Engine::Int32 mStatus;  // Role::TalentStatus
};
static_assert(sizeof(S2CEquipTalent) == 14, "S2CEquipTalent is 14 bytes");

struct C2SUnequipTalent {
    Engine::UInt8 mProtocol;  // C2S_UnequipTalent
    Engine::Int32 mRoleIndex;
    Engine::Int32 mID;  // talent
};
static_assert(sizeof(C2SUnequipTalent) == 9, "C2SUnequipTalent is 9 bytes");

struct S2CUnequipTalent {
    Engine::UInt8 mProtocol;  // S2C_UnequipTalent
    Engine::Int8 mResult;     // Error
    Engine::Int32 mRoleIndex;
    Engine::Int32 mTalentID;
    Engine::Int32 mStatus;  // Role::TalentStatus
};
static_assert(sizeof(S2CUnequipTalent) == 14, "S2CUnequipTalent is 14 bytes");

struct C2SUpgradeTalent {
    Engine::UInt8 mProtocol;  // C2S_UpgradeTalent
    Engine::Int32 mRoleIndex;
    Engine::Int32 mID;  // talent
};
static_assert(sizeof(C2SUpgradeTalent) == 9, "C2SUpgradeTalent is 9 bytes");

struct S2CUpgradeTalent {
    Engine::UInt8 mProtocol;  // S2C_UpgradeTalent
    Engine::Int8 mResult;     // Error
    Engine::Int32 mRoleIndex;
    Engine::Int32 mTalentID;
    Engine::Int32 mStatus;  // Role::TalentStatus
};
static_assert(sizeof(S2CUpgradeTalent) == 14, "S2CUpgradeTalent is 14 bytes");

struct C2SGetRoleTrainInfo {
    Engine::UInt8 mProtocol;  // C2S_GetRoleTrainInfo
    Engine::Int32 mRoleIndex;
};
static_assert(sizeof(C2SGetRoleTrainInfo) == 5, "C2SGetRoleTrainInfo is 5 bytes");

// Then mRoleAtrrNum RoleTrainAttrInfo.
struct S2CGetRoleTrainInfo {
    Engine::UInt8 mProtocol;  // S2C_GetRoleTrainInfo
    Engine::Int32 mRoleIndex;
    Engine::Int8 mRoleAtrrNum;
};
static_assert(sizeof(S2CGetRoleTrainInfo) == 6, "S2CGetRoleTrainInfo is a 6-byte header");

struct C2STrainRole {
    Engine::UInt8 mProtocol;  // C2S_TrainRole
    Engine::Int32 mRoleIndex;
    Engine::Int32 mMaterialIndex;  // item pool index of the training item
    Engine::Int8 mAttribute;       // training track 0..4
};
static_assert(sizeof(C2STrainRole) == 10, "C2STrainRole is 10 bytes");

// Then one RoleTrainAttrInfo when mResult is Err_Ok.
struct S2CTrainRole {
    Engine::UInt8 mProtocol;  // S2C_TrainRole
    Engine::Int32 mRoleIndex;
    Engine::Int8 mResult;  // Error
};
static_assert(sizeof(S2CTrainRole) == 6, "S2CTrainRole is a 6-byte header");

#pragma pack(pop)

// ---- Payments (ids 9, 10, 11) ----
#pragma pack(push, 1)

struct C2SIAPGetAllProducts {
    Engine::UInt8 mProtocol;  // C2S_IAPGetAllProducts
    Engine::Int8 mPayType;
};
static_assert(sizeof(C2SIAPGetAllProducts) == 2, "C2SIAPGetAllProducts is 2 bytes");

// Product list answer: mProductNum times an IAPProductInfo and its product id.
struct S2CIAPGetAllProducts {
    Engine::UInt8 mProtocol;  // S2C_IAPGetAllProducts
    Engine::Int16 mProductNum;
};
static_assert(sizeof(S2CIAPGetAllProducts) == 3, "S2CIAPGetAllProducts is a 3-byte header");

struct IAPProductInfo {
    Engine::Int8 mPayType;
    Engine::Int32 mProductIDLength;
    Engine::Int32 mGoldMoney;
    Engine::Int32 mPrice;
};
static_assert(sizeof(IAPProductInfo) == 13, "IAPProductInfo is 13 bytes");

// Purchase check, followed by the receipt and then the order serial.
struct C2SPayForProduct {
    Engine::UInt8 mProtocol;  // C2S_IAPPayForProduct
    Engine::Int8 mPayType;
    Engine::Int32 mReceiptDataLength;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(C2SPayForProduct) == 10, "C2SPayForProduct is a 10-byte header");

// Purchase result, followed by the order serial.
struct S2CIAPPayForProduct {
    Engine::UInt8 mProtocol;  // S2C_IAPPayForProduct
    Engine::Int8 mResult;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(S2CIAPPayForProduct) == 6, "S2CIAPPayForProduct is a 6-byte header");

// Order-serial request, followed by the product id.
struct C2SIAPGetOrderSerial {
    Engine::UInt8 mProtocol;  // C2S_IAPGetOrderSerial
    Engine::Int8 mPayType;
    Engine::Int32 mProductIDLength;
};
static_assert(sizeof(C2SIAPGetOrderSerial) == 6, "C2SIAPGetOrderSerial is a 6-byte header");

// Order-serial answer, followed by the product id and then the order serial.
struct S2CIAPGetOrderSerial {
    Engine::UInt8 mProtocol;  // S2C_IAPGetOrderSerial
    Engine::Int32 mProductIDLength;
    Engine::Int32 mOrderSerialLength;
};
static_assert(sizeof(S2CIAPGetOrderSerial) == 9, "S2CIAPGetOrderSerial is a 9-byte header");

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

// ---- Scenes: entry, leaving, walking on a map line ----
struct C2SEnterScene {
    Engine::UInt8 mProtocol;  // C2S_EnterScene
    Engine::Int32 mSceneID;
};
static_assert(sizeof(C2SEnterScene) == 5, "C2SEnterScene is 5 bytes");

// With the map snapshot, mPlayerNum MapPlayerInfo records follow.
struct S2CEnterScene {
    Engine::UInt8 mProtocol;  // S2C_EnterScene
    Engine::Int8 mResult;
    Engine::Int32 mSceneID;
    Engine::Int32 mSceneIndex;  // -1 in the initial scene and on refusal
    Engine::Int16 mPlayerNum;
};
static_assert(sizeof(S2CEnterScene) == 12, "S2CEnterScene is a 12-byte header");

struct C2SLeaveScene {
    Engine::UInt8 mProtocol;  // C2S_LeaveScene
};
static_assert(sizeof(C2SLeaveScene) == 1, "C2SLeaveScene is 1 byte");

struct S2CLeaveScene {
    Engine::UInt8 mProtocol;  // S2C_LeaveScene
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CLeaveScene) == 2, "S2CLeaveScene is 2 bytes");

struct C2SMoveTo {
    Engine::UInt8 mProtocol;  // C2S_MoveTo
    Engine::Int32 mMapX;      // the client's own position, not used
    Engine::Int32 mMapY;
    Engine::Int32 mTargetX;
    Engine::Int32 mTargetY;
};
static_assert(sizeof(C2SMoveTo) == 17, "C2SMoveTo is 17 bytes");

struct S2CMoveTo {
    Engine::UInt8 mProtocol;  // S2C_MoveTo
    Engine::Int8 mOk;         // 1 accepted, 0 refused
};
static_assert(sizeof(S2CMoveTo) == 2, "S2CMoveTo is 2 bytes");

struct S2CPlayerMoveOut {
    Engine::UInt8 mProtocol;  // S2C_PlayerMoveOut
    Engine::Int32 mIndex;     // pool index of the player who left
};
static_assert(sizeof(S2CPlayerMoveOut) == 5, "S2CPlayerMoveOut is 5 bytes");

struct S2CPlayerMoveTo {
    Engine::UInt8 mProtocol;  // S2C_PlayerMoveTo
    Engine::Int32 mIndex;
    Engine::Int32 mMapX;
    Engine::Int32 mMapY;
};
static_assert(sizeof(S2CPlayerMoveTo) == 13, "S2CPlayerMoveTo is 13 bytes");

struct S2CNotifyScene {
    Engine::UInt8 mProtocol;  // S2C_NotifyScene
    Engine::Int8 mType;
    Engine::Int32 mDungeonID;
    Engine::Int32 mBattleID;
};
static_assert(sizeof(S2CNotifyScene) == 10, "S2CNotifyScene is 10 bytes");

#pragma pack(pop)

// ---- Pets ----
#pragma pack(push, 1)

// The client form of a pet, followed by mSkillNum SkillInfo records and mSignLength bytes of
// sign text (the MD5 of the seven final basic attributes and the battle point).
struct PetInfo {
    Engine::Int32 mIndex;  // pet pool index
    Engine::Int32 mID;     // template id
    char mName[64];
    Engine::Int8 mJob;
    Engine::Int32 mLevel;
    Engine::Int32 mStage;
    Engine::Int32 mOrder;  // battle slot 1..4; 0 or -1 none
    Engine::Int32 mFinalLife;
    Engine::Int32 mFinalAttack;
    Engine::Int32 mFinalDefence;
    Engine::Int32 mFinalCritical;
    Engine::Int32 mFinalAntiCritical;
    Engine::Int32 mFinalHit;
    Engine::Int32 mFinalDodge;
    Engine::Int32 mFinalStrike;
    Engine::Int32 mFinalAntiStrike;
    Engine::Int32 mFinalShieldRecover;
    Engine::Int32 mFinalShieldCD;
    Engine::Int32 mLife;
    Engine::Int32 mAttack;
    Engine::Int32 mDefence;
    Engine::Int32 mCritical;
    Engine::Int32 mAntiCritical;
    Engine::Int32 mHit;
    Engine::Int32 mDodge;
    Engine::Int32 mTrainLife;
    Engine::Int32 mTrainAttack;
    Engine::Int32 mTrainDefence;
    Engine::Int32 mTrainCritical;
    Engine::Int32 mTrainAntiCritical;
    Engine::Int32 mTrainHit;
    Engine::Int32 mTrainDodge;
    Engine::Int32 mTalentLifePercent;
    Engine::Int32 mTalentAttackPercent;
    Engine::Int32 mTalentDefencePercent;
    Engine::Int32 mTalentCriticalPercent;
    Engine::Int32 mTalentAntiCriticalPercent;
    Engine::Int32 mTalentHitPercent;
    Engine::Int32 mTalentDodgePercent;
    Engine::Int32 mTalentLife;
    Engine::Int32 mTalentAttack;
    Engine::Int32 mTalentDefence;
    Engine::Int32 mTalentCritical;
    Engine::Int32 mTalentAntiCritical;
    Engine::Int32 mTalentHit;
    Engine::Int32 mTalentDodge;
    Engine::Int32 mBattlePoint;
    Engine::Int8 mSkillNum;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(PetInfo) == 250, "PetInfo is 250 bytes");

// Followed by one pet block.
struct S2CGetPetInfo {
    Engine::UInt8 mProtocol;  // S2C_GetPetInfo
};
static_assert(sizeof(S2CGetPetInfo) == 1, "S2CGetPetInfo is 1 byte");

struct C2SInvokePet {
    Engine::UInt8 mProtocol;  // C2S_InvokePet
    Engine::Int32 mPetJob;
};
static_assert(sizeof(C2SInvokePet) == 5, "C2SInvokePet is 5 bytes");

// On Err_Ok followed by the new pet's block.
struct S2CInvokePet {
    Engine::UInt8 mProtocol;  // S2C_InvokePet
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CInvokePet) == 2, "S2CInvokePet is 2 bytes");

// Battle slot requests (C2S_EquipPet, C2S_UnequipPet).
struct C2SEquipPet {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPetIndex;
    Engine::Int32 mOrder;  // battle slot 1..4
};
static_assert(sizeof(C2SEquipPet) == 9, "C2SEquipPet is 9 bytes");
typedef C2SEquipPet C2SUnequipPet;

struct S2CEquipPet {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;  // 1 done, 0 refused
    Engine::Int32 mPetIndex;
    Engine::Int32 mOrder;
};
static_assert(sizeof(S2CEquipPet) == 10, "S2CEquipPet is 10 bytes");
typedef S2CEquipPet S2CUnequipPet;

// A request naming one pet (upgrade, advance, talent reset, the two refund queries, smelt).
struct C2SPetRequest {
    Engine::UInt8 mProtocol;
    Engine::Int32 mPetIndex;
};
static_assert(sizeof(C2SPetRequest) == 5, "C2SPetRequest is 5 bytes");
typedef C2SPetRequest C2SUpgradePet;
typedef C2SPetRequest C2SAdvancePet;
typedef C2SPetRequest C2SPetTalentsReset;
typedef C2SPetRequest C2SPetTalentsResetCostReturn;
typedef C2SPetRequest C2SPetSmeltReturn;
typedef C2SPetRequest C2SPetSmelt;

// Upgrade, advance and smelt answers (on Err_Ok followed by the pet's block) and the talent
// reset answer.
struct S2CPetResult {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;
    Engine::Int32 mPetIndex;
};
static_assert(sizeof(S2CPetResult) == 6, "S2CPetResult is 6 bytes");
typedef S2CPetResult S2CUpgradePet;
typedef S2CPetResult S2CAdvancePet;
typedef S2CPetResult S2CPetTalentsReset;
typedef S2CPetResult S2CPetSmelt;

// Followed by mTalentsCount pairs {talent id, activations} in ascending talent id.
struct S2CPetTalents {
    Engine::UInt8 mProtocol;  // S2C_PetTalents
    Engine::Int32 mPetIndex;
    Engine::Int32 mTalentPointLeft;
    Engine::Int32 mTalentsCount;
};
static_assert(sizeof(S2CPetTalents) == 13, "S2CPetTalents is 13 bytes");

struct PetTalentPair {
    Engine::Int32 mTalentId;
    Engine::Int32 mCount;
};
static_assert(sizeof(PetTalentPair) == 8, "PetTalentPair is 8 bytes");

struct C2SPetTalentActivate {
    Engine::UInt8 mProtocol;  // C2S_PetTalentActivate
    Engine::Int32 mPetIndex;
    Engine::Int32 mTalentId;
};
static_assert(sizeof(C2SPetTalentActivate) == 9, "C2SPetTalentActivate is 9 bytes");

struct S2CPetTalentActivate {
    Engine::UInt8 mProtocol;  // S2C_PetTalentActivate
    Engine::Int8 mResult;
    Engine::Int32 mPetIndex;
    Engine::Int32 mTalentId;
};
static_assert(sizeof(S2CPetTalentActivate) == 10, "S2CPetTalentActivate is 10 bytes");

// The refund answers (talent reset, smelt), followed by mMaterialsReturnCount triples.
struct S2CPetCostReturn {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;
    Engine::Int32 mPetIndex;
    Engine::Int32 mMoneyReturn;
    Engine::Int32 mMaterialsReturnCount;
};
static_assert(sizeof(S2CPetCostReturn) == 14, "S2CPetCostReturn is 14 bytes");
typedef S2CPetCostReturn S2CPetTalentsResetCostReturn;
typedef S2CPetCostReturn S2CPetSmeltReturn;

struct PetMaterialReturn {
    Engine::Int32 mItemType;
    Engine::Int32 mItemID;
    Engine::Int32 mCount;
};
static_assert(sizeof(PetMaterialReturn) == 12, "PetMaterialReturn is 12 bytes");
// ---- Dungeon lists, chapter rewards, finishing, raids and battle resume ----

struct C2SGetDungeonList {
    Engine::UInt8 mProtocol;  // C2S_GetDungeonList
    Engine::Int32 mBattleID;
};
static_assert(sizeof(C2SGetDungeonList) == 5, "C2SGetDungeonList is 5 bytes");

// mDungeonNum parts (a DungeonInfo and its mLootNum Int32 loot ids), then mBattleRewardNum
// taken rewards of three Int32 each.
struct S2CGetDungeonList {
    Engine::UInt8 mProtocol;  // S2C_GetDungeonList
    Engine::Int32 mBattleID;
    Engine::Int32 mRaidCost;
    Engine::Int16 mDungeonNum;
    Engine::Int16 mBattleRewardNum;
};
static_assert(sizeof(S2CGetDungeonList) == 13, "S2CGetDungeonList is a 13-byte header");

struct DungeonInfo {
    Engine::Int32 mDungeonID;
    Engine::Int8 mLocked;
    Engine::Int8 mStar;
    Engine::Int8 mCount;  // runs left today; -1: no daily limit
    Engine::Int32 mLootNum;
};
static_assert(sizeof(DungeonInfo) == 11, "DungeonInfo is 11 bytes");

struct C2SGetBossDungeonList {
    Engine::UInt8 mProtocol;  // C2S_GetBossDungeonList
};
static_assert(sizeof(C2SGetBossDungeonList) == 1, "C2SGetBossDungeonList is 1 byte");

// mDungeonNum parts of two Int32 follow.
struct S2CGetBossDungeonList {
    Engine::UInt8 mProtocol;  // S2C_GetBossDungeonList
    Engine::Int32 mCount;     // single-boss points
    Engine::Int16 mDungeonNum;
};
static_assert(sizeof(S2CGetBossDungeonList) == 7, "S2CGetBossDungeonList is a 7-byte header");

struct C2SGetBattleReward {
    Engine::UInt8 mProtocol;  // C2S_GetBattleReward
    Engine::Int32 mBattleID;
    Engine::Int32 mDegree;
    Engine::Int32 mStage;
};
static_assert(sizeof(C2SGetBattleReward) == 13, "C2SGetBattleReward is 13 bytes");

// Only the first 2 bytes are sent unless mResult is Err_Ok.
struct S2CGetBattleReward {
    Engine::UInt8 mProtocol;  // S2C_GetBattleReward
    Engine::Int8 mResult;
    Engine::Int32 mBattleID;
    Engine::Int32 mDegree;
    Engine::Int32 mStage;
};
static_assert(sizeof(S2CGetBattleReward) == 14, "S2CGetBattleReward is 14 bytes");

// mSignLength sign bytes follow: lowercase hexadecimal, no NUL.
struct C2SFinishScene {
    Engine::UInt8 mProtocol;  // C2S_FinishScene
    Engine::Int32 mSceneID;
    Engine::Int32 mSceneIndex;
    Engine::Int32 mCostTime;
    Engine::Int8 mStar;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(C2SFinishScene) == 18, "C2SFinishScene is an 18-byte header");

// The loot of one finish or sweep: mResNum ResBase, then mItemNum ItemBase follow it.
struct LootInfo {
    Engine::Int32 mExp;
    Engine::Int32 mMoney;
    Engine::Int32 mResNum;
    Engine::Int32 mItemNum;
};
static_assert(sizeof(LootInfo) == 16, "LootInfo is 16 bytes");

struct ResBase {
    Engine::Int32 mResID;
    Engine::Int32 mNum;
};
static_assert(sizeof(ResBase) == 8, "ResBase is 8 bytes");

struct S2CFinishScene {
    Engine::UInt8 mProtocol;  // S2C_FinishScene
    LootInfo mLoot;
    Engine::Int32 mCardID;  // the dungeon's reward id at 3 stars, else 0
};
static_assert(sizeof(S2CFinishScene) == 21, "S2CFinishScene is a 21-byte header");

struct C2SRaidsScene {
    Engine::UInt8 mProtocol;  // C2S_RaidsScene
    Engine::Int32 mSceneID;
    Engine::Int16 mRaidsNum;
};
static_assert(sizeof(C2SRaidsScene) == 7, "C2SRaidsScene is 7 bytes");

// mRaidsNum sweep blocks (LootInfo with its records) follow on success.
struct S2CRaidsScene {
    Engine::UInt8 mProtocol;  // S2C_RaidsScene
    Engine::Int8 mResult;
    Engine::Int16 mRaidsNum;
};
static_assert(sizeof(S2CRaidsScene) == 4, "S2CRaidsScene is a 4-byte header");

// mHostnameLength host bytes follow, without NUL.
struct S2CBattleGameStart {
    Engine::UInt8 mProtocol;  // S2C_BattleGameStart
    Engine::Int32 mCampID;    // -1: no camp for the player
    Engine::Int8 mHostnameLength;
    Engine::Int32 mHostport;
};
static_assert(sizeof(S2CBattleGameStart) == 10, "S2CBattleGameStart is a 10-byte header");

struct S2CBattleGameOver {
    Engine::UInt8 mProtocol;  // S2C_BattleGameOver
    Engine::Int32 mCampID;
    Engine::Int32 mResult;  // as the broker reported it
};
static_assert(sizeof(S2CBattleGameOver) == 9, "S2CBattleGameOver is 9 bytes");

struct S2CQuitBattleGame {
    Engine::UInt8 mProtocol;  // S2C_QuitBattleGame
    Engine::Int8 mResult;     // 1 left, 0 not
};
static_assert(sizeof(S2CQuitBattleGame) == 2, "S2CQuitBattleGame is 2 bytes");

// The killer's name (mNameLength bytes), then his guild's name (mGuildNameLength bytes).
struct S2CShowBattleGameRevive {
    Engine::UInt8 mProtocol;  // S2C_ShowBattleGameRevive
    Engine::Int32 mPrice;     // gold money asked for the revive
    Engine::Int32 mTimeLeft;  // seconds
    Engine::Int32 mNameLength;
    Engine::Int32 mGuildNameLength;
};
static_assert(sizeof(S2CShowBattleGameRevive) == 17, "S2CShowBattleGameRevive is a 17-byte header");

struct S2CBattleGameRevive {
    Engine::UInt8 mProtocol;  // S2C_BattleGameRevive
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CBattleGameRevive) == 2, "S2CBattleGameRevive is 2 bytes");

#pragma pack(pop)

// ---- Arena (ids 73 to 76) ----
#pragma pack(push, 1)

// Followed by the target name (mTargetNameLength bytes, no terminator) and the sign
// (mSignLength bytes).
struct C2SAttackArenaPlayer {
    Engine::UInt8 mProtocol;  // C2S_AttackArenaPlayer
    Engine::Int8 mType;       // 0 start a challenge, 1 report a win, 2 report a loss
    Engine::Int16 mTargetNameLength;
    Engine::Int32 mSignLength;
};
static_assert(sizeof(C2SAttackArenaPlayer) == 8, "C2SAttackArenaPlayer is an 8-byte header");

struct ArenaRewardInfo {
    Engine::Int32 mRank;
    Engine::Int32 mRewardMoney;
    Engine::Int32 mRewardGoldMoney;
    Engine::Int32 mRewardItemType;
    Engine::Int32 mRewardItemID;
    Engine::Int32 mRewardItemNum;
};
static_assert(sizeof(ArenaRewardInfo) == 24, "ArenaRewardInfo is 24 bytes");

struct ArenaPlayerInfo {
    char mName[64];
    Engine::Int8 mRobot;
    Engine::Int16 mLevel;
    Engine::Int16 mRank;
    Engine::Int32 mBattlePoint;
    Engine::Int8 mVip;
    Engine::Int8 mIcon;
};
static_assert(sizeof(ArenaPlayerInfo) == 75, "ArenaPlayerInfo is 75 bytes");

struct ArenaRecordInfo {
    char mTargetName[64];
    Engine::Int32 mRecordTime;
    Engine::Int8 mFightStatus;
    Engine::Int32 mUpRank;
};
static_assert(sizeof(ArenaRecordInfo) == 73, "ArenaRecordInfo is 73 bytes");

// Followed by mArenaPlayerNum and mTopArenaPlayerNum ArenaPlayerInfo, then mArenaRecordNum
// ArenaRecordInfo.
struct S2CGetArenaInfo {
    Engine::UInt8 mProtocol;  // S2C_GetArenaInfo
    Engine::Int16 mRank;      // rank + 1; MaxRank + 1 without a place
    Engine::Int16 mHistoryMaxRank;
    Engine::Int8 mArenaPoint;
    Engine::Int8 mCanBuyArenaPoint;
    Engine::Int8 mArenaPlayerNum;
    Engine::Int8 mTopArenaPlayerNum;
    Engine::Int8 mArenaRecordNum;
    Engine::Int32 mGetRewardTime;
    ArenaRewardInfo mArenaReward;
};
static_assert(sizeof(S2CGetArenaInfo) == 38, "S2CGetArenaInfo is a 38-byte header");

// Followed by mNum ArenaPlayerInfo.
struct S2CRefreshArena {
    Engine::UInt8 mProtocol;  // S2C_RefreshArena
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CRefreshArena) == 5, "S2CRefreshArena is a 5-byte header");

struct ArenaTop {
    Engine::Int8 mRank;
    Engine::Int8 mJob;
    char mName[64];
};
static_assert(sizeof(ArenaTop) == 66, "ArenaTop is 66 bytes");

// Followed by mNum ArenaTop.
struct S2CGetArenaTop {
    Engine::UInt8 mProtocol;  // S2C_GetArenaTop
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetArenaTop) == 5, "S2CGetArenaTop is a 5-byte header");

// Followed by the branch's payload: a started challenge's PlayerBaseInfo with its role and
// pet blocks, or a won report's ArenaPlayerInfo of the challenger.
struct S2CAttackArenaPlayer {
    Engine::UInt8 mProtocol;  // S2C_AttackArenaPlayer
    Engine::Int8 mType;
    Engine::Int8 mResult;
    Engine::Int8 mIsRobot;
    Engine::Int32 mEnergy;
};
static_assert(sizeof(S2CAttackArenaPlayer) == 8, "S2CAttackArenaPlayer is an 8-byte header");

// Client message 148.
struct C2SWalkingSteps {
    Engine::UInt8 mProtocol;  // C2S_WalkingSteps
    Engine::Int32 mSteps;
};
static_assert(sizeof(C2SWalkingSteps) == 5, "C2SWalkingSteps is 5 bytes");

#pragma pack(pop)

// ---- Guilds ----
#pragma pack(push, 1)

// Requests of the id byte alone: guild info (84), construct info (86), activity list (87),
// leaving (96).
struct C2SGuildOnly {
    Engine::UInt8 mProtocol;
};
static_assert(sizeof(C2SGuildOnly) == 1, "C2SGuildOnly is 1 byte");

// Paged lists (83, 85, 91); a negative begin counts as 0.
struct C2SGuildPage {
    Engine::UInt8 mProtocol;
    Engine::Int32 mBeginIndex;
};
static_assert(sizeof(C2SGuildPage) == 5, "C2SGuildPage is 5 bytes");

// Requests of one number: reward id (95), build type (99), activity id (88).
struct C2SGuildNumber {
    Engine::UInt8 mProtocol;
    Engine::Int32 mValue;
};
static_assert(sizeof(C2SGuildNumber) == 5, "C2SGuildNumber is 5 bytes");

// Requests of one name: apply (93), withdraw (90), dismiss (97), hand over (98), invite
// (101), find (146).
struct C2SGuildName {
    Engine::UInt8 mProtocol;
    char mName[64];
};
static_assert(sizeof(C2SGuildName) == 65, "C2SGuildName is 65 bytes");

struct C2SCreateGuild {
    Engine::UInt8 mProtocol;  // C2S_CreateGuild
    char mGuildName[64];
    Engine::Int8 mUseGoldMoney;
};
static_assert(sizeof(C2SCreateGuild) == 66, "C2SCreateGuild is 66 bytes");

// Followed by mAnnouncementLength bytes of text.
struct C2SModifyGuildAnnouncement {
    Engine::UInt8 mProtocol;  // C2S_ModifyGuildAnnouncement
    Engine::Int32 mAnnouncementLength;
};
static_assert(sizeof(C2SModifyGuildAnnouncement) == 5, "C2SModifyGuildAnnouncement is 5 bytes");

struct C2SApprovalGuildApplication {
    Engine::UInt8 mProtocol;  // C2S_ApprovalGuildApplication
    char mPlayerName[64];     // empty: every application
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SApprovalGuildApplication) == 66, "C2SApprovalGuildApplication is 66 bytes");

struct C2SReplyInviteJoinGuild {
    Engine::UInt8 mProtocol;  // C2S_ReplyInviteJoinGuild
    Engine::Int8 mResult;
    char mInvitorName[64];
    char mGuildName[64];
};
static_assert(sizeof(C2SReplyInviteJoinGuild) == 130, "C2SReplyInviteJoinGuild is 130 bytes");

// Followed by mActDataLength bytes of action data.
struct C2SDoGuildActivityAction {
    Engine::UInt8 mProtocol;  // C2S_DoGuildActivityAction
    Engine::Int32 mActID;
    Engine::Int32 mActDataLength;
};
static_assert(sizeof(C2SDoGuildActivityAction) == 9, "C2SDoGuildActivityAction is 9 bytes");

// The two-byte answers of the guild requests.
struct S2CGuildResult {
    Engine::UInt8 mProtocol;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CGuildResult) == 2, "S2CGuildResult is 2 bytes");

// Followed by mNum GuildBriefInfo.
struct S2CGetGuildList {
    Engine::UInt8 mProtocol;  // S2C_GetGuildList
    Engine::Int32 mCreateMoney;
    Engine::Int32 mCreateGoldMoney;
    Engine::Int16 mCreateLevelLimitation;
    Engine::Int32 mBeginIndex;
    Engine::Int32 mMaxNum;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetGuildList) == 23, "S2CGetGuildList is 23 bytes");

struct GuildBriefInfo {
    Engine::Int32 mRank;
    Engine::Int32 mLevel;
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
    Engine::Int8 mApplied;
};
static_assert(sizeof(GuildBriefInfo) == 145, "GuildBriefInfo is 145 bytes");

// Followed by the announcement, then mGuildEventNum GuildEventInfo each with its text.
struct S2CGetGuildInfo {
    Engine::UInt8 mProtocol;  // S2C_GetGuildInfo
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mLevel;
    Engine::Int32 mExperience;
    Engine::Int32 mMaxExperience;
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
    Engine::Int32 mGuildMoney;
    Engine::Int8 mCanGetMoney;
    Engine::Int32 mAnnouncementLength;
    Engine::Int32 mGuildEventNum;
    Engine::Int8 mSelfPost;
};
static_assert(sizeof(S2CGetGuildInfo) == 163, "S2CGetGuildInfo is 163 bytes");

struct GuildEventInfo {
    char mName[64];
    Engine::Int16 mLevel;
    Engine::Int16 mVipLevel;
    Engine::Int8 mJob;
    Engine::Int8 mType;
    Engine::Int32 mParams[3];
    Engine::Int32 mDescriptionLength;
};
static_assert(sizeof(GuildEventInfo) == 86, "GuildEventInfo is 86 bytes");

// Header of the member (85) and application (91) lists.
struct S2CGuildPage {
    Engine::UInt8 mProtocol;
    Engine::Int32 mBeginIndex;
    Engine::Int32 mMaxNum;
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGuildPage) == 13, "S2CGuildPage is 13 bytes");

struct GuildMemberInfo {
    Engine::Int8 mPost;
    Engine::Int16 mLevel;
    Engine::Int8 mJob;
    Engine::Int32 mMeritorious;
    char mPlayerName[64];
    Engine::Int32 mLastLogoutTime;
};
static_assert(sizeof(GuildMemberInfo) == 76, "GuildMemberInfo is 76 bytes");

struct GuildApplicationInfo {
    char mName[64];
    Engine::Int16 mLevel;
    Engine::Int32 mApplyTime;
};
static_assert(sizeof(GuildApplicationInfo) == 70, "GuildApplicationInfo is 70 bytes");

// Followed by mBuildPlayerInfo stBuildGuildInfo.
struct S2CGetGuildConstructInfo {
    Engine::UInt8 mProtocol;  // S2C_GetGuildConstructInfo
    Engine::Int32 mLevel;
    Engine::Int32 mExperience;
    Engine::Int32 mMaxExperience;
    Engine::Int32 mGuildRewardStatus;
    Engine::Int32 mBuildGuildProgress;
    Engine::Int32 mFreeBuildTime;
    Engine::Int32 mGoldBuildTime;
    Engine::Int32 mFreeBuildExp;
    Engine::Int32 mGoldBuildExp;
    Engine::Int32 mGoldConsume;
    Engine::Int32 mBuildPlayerInfo;
};
static_assert(sizeof(S2CGetGuildConstructInfo) == 45, "S2CGetGuildConstructInfo is 45 bytes");

struct stBuildGuildInfo {
    char mplayerName[64];
    Engine::Int32 mgetExp;
    Engine::Int32 mTime;
};
static_assert(sizeof(stBuildGuildInfo) == 72, "stBuildGuildInfo is 72 bytes");

struct S2CApprovalGuildApplication {
    Engine::UInt8 mProtocol;  // S2C_ApprovalGuildApplication
    Engine::Int8 mResult;
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(S2CApprovalGuildApplication) == 67, "S2CApprovalGuildApplication is 67 bytes");

struct S2CGuildNotice {
    Engine::UInt8 mProtocol;  // S2C_GuildNotice
    Engine::Int8 mGuildNoticeType;
    char mName[64];
    char mTargetName[64];
};
static_assert(sizeof(S2CGuildNotice) == 130, "S2CGuildNotice is 130 bytes");

struct S2CFindSingleGuild {
    Engine::UInt8 mProtocol;  // S2C_FindSingleGuild
    char mGuildName[64];
    char mMasterName[64];
    Engine::Int32 mLevel;
    Engine::Int32 mRank;
    Engine::Int32 mMemberNum;
    Engine::Int32 mMemberMaxNum;
};
static_assert(sizeof(S2CFindSingleGuild) == 145, "S2CFindSingleGuild is 145 bytes");

// Activity list (87): followed by mActNum GuildActivityInfo, each followed by its name.
struct S2CGetGuildActivityList {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActNum;
};
static_assert(sizeof(S2CGetGuildActivityList) == 5, "S2CGetGuildActivityList is 5 bytes");

struct GuildActivityInfo {
    Engine::Int32 mActID;
    Engine::Int32 mNameLength;
};
static_assert(sizeof(GuildActivityInfo) == 8, "GuildActivityInfo is 8 bytes");

// Activity info (88) and action result (89): followed by the text.
struct S2CGuildActivityText {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActID;
    Engine::Int32 mTextLength;
};
static_assert(sizeof(S2CGuildActivityText) == 9, "S2CGuildActivityText is 9 bytes");

enum GuildNoticeType : Engine::Int32 {
    GNT_Unknown = 0,
    GNT_JoinGuild = 1,
    GNT_QuitGuild = 2,
    GNT_DismissGuildMember = 3,
    GNT_ChangeGuildMaster = 4,
    GNT_ApprovalGuildApplication = 5,
    GNT_InviteJoinGuild = 6,
    GNT_EditGuildAnnouncement = 7,
    GNT_GuildBuild = 8,
    GNT_ApplyIntoGuild = 9,
};

// The guild records by message.
typedef C2SGuildOnly C2SGetGuildInfo;
typedef C2SGuildOnly C2SGetGuildConstructInfo;
typedef C2SGuildOnly C2SGetGuildActivityList;
typedef C2SGuildOnly C2SQuitGuild;
typedef C2SGuildPage C2SGetGuildList;
typedef C2SGuildPage C2SGetGuildMemberList;
typedef C2SGuildPage C2SGetGuildApplicationList;
typedef C2SGuildNumber C2SGetGuildActivityInfo;
typedef C2SGuildNumber C2SGetGuildReward;
typedef C2SGuildNumber C2SBuildGuild;
typedef C2SGuildName C2SApplyJoinGuild;
typedef C2SGuildName C2SDismissGuildMember;
typedef C2SGuildName C2SChangeGuildMaster;
typedef C2SGuildName C2SInviteJoinGuild;
typedef C2SGuildName C2SFindSingleGuild;
typedef S2CGuildPage S2CGetGuildMemberList;
typedef S2CGuildPage S2CGetGuildApplicationList;
typedef S2CGuildActivityText S2CGetGuildActivityInfo;
typedef S2CGuildActivityText S2CDoGuildActivityAction;

#pragma pack(pop)

// ---- Social: mail ----
#pragma pack(push, 1)

struct S2CNotifyMail {
    Engine::UInt8 mProtocol;  // S2C_NotifyMail
};
static_assert(sizeof(S2CNotifyMail) == 1, "S2CNotifyMail is 1 byte");

// Followed by mNum mails: each a MailInfo, its title and text bytes, mResNum ResBase and
// mItemNum ItemBase.
struct S2CGetMailList {
    Engine::UInt8 mProtocol;  // S2C_GetMailList
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetMailList) == 5, "S2CGetMailList is a 5-byte header");

struct MailInfo {
    char mSenderName[64];  // zero-filled, no terminator at 64 bytes
    Engine::UInt32 mUUID;
    Engine::Int32 mReadFlag;
    Engine::Int32 mCreateTime;
    Engine::Int32 mValidTime;
    Engine::Int32 mHeadLength;
    Engine::Int32 mBodyLength;
    Engine::Int32 mResNum;
    Engine::Int32 mItemNum;
};
static_assert(sizeof(MailInfo) == 96, "MailInfo is 96 bytes");

struct C2SRemoveMail {
    Engine::UInt8 mProtocol;  // C2S_RemoveMail
    Engine::UInt32 mMailUUID;
};
static_assert(sizeof(C2SRemoveMail) == 5, "C2SRemoveMail is 5 bytes");

struct S2CRemoveMail {
    Engine::UInt8 mProtocol;  // S2C_RemoveMail
    Engine::Int8 mResult;
    Engine::Int32 mMailUUID;
};
static_assert(sizeof(S2CRemoveMail) == 6, "S2CRemoveMail is 6 bytes");

struct C2SGetRewardByMail {
    Engine::UInt8 mProtocol;  // C2S_GetRewardByMail
    Engine::UInt32 mMailUUID;
};
static_assert(sizeof(C2SGetRewardByMail) == 5, "C2SGetRewardByMail is 5 bytes");

struct S2CGetRewardByMail {
    Engine::UInt8 mProtocol;  // S2C_GetRewardByMail
    Engine::Int8 mResult;
    Engine::Int32 mMailUUID;
};
static_assert(sizeof(S2CGetRewardByMail) == 6, "S2CGetRewardByMail is 6 bytes");

#pragma pack(pop)

// ---- Social: chat and friends ----
#pragma pack(push, 1)

// Followed by mMessageLength text bytes.
struct C2SChat {
    Engine::UInt8 mProtocol;  // C2S_Chat
    Engine::Int8 mChannel;
    Engine::Int16 mMessageLength;
};
static_assert(sizeof(C2SChat) == 4, "C2SChat is a 4-byte header");

// Followed by mMessageLength text bytes.
struct S2CChat {
    Engine::UInt8 mProtocol;  // S2C_Chat
    Engine::Int32 mPlayerIndex;
    Engine::Int32 mPlayerLevel;
    Engine::Int32 mPlayerVipLevel;
    Engine::Int8 mPlayerIcon;
    Engine::Int8 mType;
    Engine::Int8 mChannel;
    char mName[64];  // zero-filled, no terminator at 64 bytes
    Engine::Int8 mGuildRank;
    Engine::Int16 mMessageLength;
};
static_assert(sizeof(S2CChat) == 83, "S2CChat is an 83-byte header");

// Followed by mFriendNum PlayerFriendInfo, mRequestNum FriendRequest and mRecommendNum
// PlayerFriendInfo.
struct S2CGetFriendList {
    Engine::UInt8 mProtocol;  // S2C_GetFriendList
    Engine::Int32 mMaxFriendNum;
    Engine::Int32 mOnlineFriendNum;
    Engine::Int32 mFriendNum;
    Engine::Int32 mRequestNum;
    Engine::Int32 mRecommendNum;
};
static_assert(sizeof(S2CGetFriendList) == 21, "S2CGetFriendList is a 21-byte header");

struct PlayerFriendInfo {
    Engine::Int32 mIndex;
    Engine::Int8 mIsOnline;
    char mUUID[64];
    char mName[64];
    char mGuildName[64];
    Engine::Int8 mIcon;
    Engine::Int16 mLevel;
    Engine::Int16 mVipLevel;
    Engine::Int32 mBattlePoint;
    Engine::Int8 isSendVevilality;
};
static_assert(sizeof(PlayerFriendInfo) == 207, "PlayerFriendInfo is 207 bytes");

struct FriendRequest {
    char mName[64];
    Engine::Int32 mTime;
    Engine::Int16 mLevel;
};
static_assert(sizeof(FriendRequest) == 70, "FriendRequest is 70 bytes");

struct C2SAddFriend {
    Engine::UInt8 mProtocol;  // C2S_AddFriend
    char mName[64];
};
static_assert(sizeof(C2SAddFriend) == 65, "C2SAddFriend is 65 bytes");

struct S2CAddFriend {
    Engine::UInt8 mProtocol;  // S2C_AddFriend
    Engine::Int8 mResult;
    char mName[64];
};
static_assert(sizeof(S2CAddFriend) == 66, "S2CAddFriend is 66 bytes");

struct C2SAgreeFriend {
    Engine::UInt8 mProtocol;  // C2S_AgreeFriend
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(C2SAgreeFriend) == 66, "C2SAgreeFriend is 66 bytes");

struct S2CAgreeFriend {
    Engine::UInt8 mProtocol;  // S2C_AgreeFriend
    Engine::Int8 mResult;
    Engine::Int8 mAgree;
    char mName[64];
};
static_assert(sizeof(S2CAgreeFriend) == 67, "S2CAgreeFriend is 67 bytes");

struct C2SRemoveFriend {
    Engine::UInt8 mProtocol;  // C2S_RemoveFriend
    char mName[64];
};
static_assert(sizeof(C2SRemoveFriend) == 65, "C2SRemoveFriend is 65 bytes");

struct S2CRemoveFriend {
    Engine::UInt8 mProtocol;  // S2C_RemoveFriend
    Engine::Int8 mResult;
    char mName[64];
};
static_assert(sizeof(S2CRemoveFriend) == 66, "S2CRemoveFriend is 66 bytes");

#pragma pack(pop)

// ---- Social: gift codes ----
#pragma pack(push, 1)

// Followed by mActiveKeyLength code bytes.
struct C2SUseActiveKey {
    Engine::UInt8 mProtocol;  // C2S_UseActiveKey
    Engine::Int32 mActiveKeyLength;
};
static_assert(sizeof(C2SUseActiveKey) == 5, "C2SUseActiveKey is a 5-byte header");

struct S2CUseActiveKey {
    Engine::UInt8 mProtocol;  // S2C_UseActiveKey
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CUseActiveKey) == 2, "S2CUseActiveKey is 2 bytes");

struct S2CActiveKeyStatus {
    Engine::UInt8 mProtocol;  // S2C_ActiveKeyStatus
    Engine::Int8 mStatus;
};
static_assert(sizeof(S2CActiveKeyStatus) == 2, "S2CActiveKeyStatus is 2 bytes");

#pragma pack(pop)

// ---- Scenes: matchmaking, match rooms and two-seat rooms ----
#pragma pack(push, 1)

// mType: 0 PvP, 1 PvE.
struct C2SJoinSearch {
    Engine::UInt8 mProtocol;  // C2S_JoinSearch
    Engine::Int32 mType;
};
static_assert(sizeof(C2SJoinSearch) == 5, "C2SJoinSearch is 5 bytes");

struct C2SCancelSearch {
    Engine::UInt8 mProtocol;  // C2S_CancelSearch
    Engine::Int32 mType;
};
static_assert(sizeof(C2SCancelSearch) == 5, "C2SCancelSearch is 5 bytes");

// Followed by mPlayerNum player parts: a PlayerBaseInfo and its mRoleNum role records.
struct S2CJoinSearch {
    Engine::UInt8 mProtocol;  // S2C_JoinSearch
    Engine::Int8 mResult;     // 0 searching, 1 matched, 2 timed out, Err_NotOpen
    Engine::Int32 mType;
    Engine::Int32 mTime;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int32 mPlayerNum;
};
static_assert(sizeof(S2CJoinSearch) == 22, "S2CJoinSearch is a 22-byte header");

struct S2CCancelSearch {
    Engine::UInt8 mProtocol;  // S2C_CancelSearch
    Engine::Int8 mResult;
    Engine::Int32 mType;
};
static_assert(sizeof(S2CCancelSearch) == 6, "S2CCancelSearch is 6 bytes");

struct S2CNotifyRoom {
    Engine::UInt8 mProtocol;  // S2C_NotifyRoom
    Engine::Int8 mResult;     // 0 left, 1 joined, 2 dissolved, 3 new host
    Engine::Int32 mType;
    Engine::Int32 mTime;
    Engine::Int32 mIndex;
    char mName[64];  // at most 63 bytes, the last always 0
};
static_assert(sizeof(S2CNotifyRoom) == 78, "S2CNotifyRoom is 78 bytes");

// Followed by mLength payload bytes.
struct C2SSynchronize {
    Engine::UInt8 mProtocol;  // C2S_Synchronize
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mLength;
};
static_assert(sizeof(C2SSynchronize) == 13, "C2SSynchronize is a 13-byte header");

// Followed by mLength payload bytes.
struct S2CSynchronize {
    Engine::UInt8 mProtocol;  // S2C_Synchronize
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int32 mLength;
};
static_assert(sizeof(S2CSynchronize) == 17, "S2CSynchronize is a 17-byte header");

struct C2SSwitchHost {
    Engine::UInt8 mProtocol;  // C2S_SwitchHost
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mPlayerIndex;
};
static_assert(sizeof(C2SSwitchHost) == 13, "C2SSwitchHost is 13 bytes");

struct S2CSwitchHost {
    Engine::UInt8 mProtocol;  // S2C_SwitchHost
    Engine::Int32 mType;
    Engine::Int32 mRoomIndex;
    Engine::Int32 mHostIndex;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CSwitchHost) == 14, "S2CSwitchHost is 14 bytes");

struct C2SEndSyn {
    Engine::UInt8 mProtocol;  // C2S_EndSyn
    Engine::Int32 mRoomIndex;
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SEndSyn) == 10, "C2SEndSyn is 10 bytes");

struct S2CEndSyn {
    Engine::UInt8 mProtocol;  // S2C_EndSyn
    Engine::Int32 mType;
    Engine::Int8 mResult;
    Engine::Int8 mIsHost;
    char mName[64];  // at most 63 bytes, the last always 0
};
static_assert(sizeof(S2CEndSyn) == 71, "S2CEndSyn is 71 bytes");

struct C2SCreateRoom {
    Engine::UInt8 mProtocol;  // C2S_CreateRoom
};
static_assert(sizeof(C2SCreateRoom) == 1, "C2SCreateRoom is 1 byte");

struct S2CCreateRoom {
    Engine::UInt8 mProtocol;  // S2C_CreateRoom
    Engine::Int8 mResult;
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(S2CCreateRoom) == 6, "S2CCreateRoom is 6 bytes");

struct C2SGetRoomList {
    Engine::UInt8 mProtocol;  // C2S_GetRoomList
};
static_assert(sizeof(C2SGetRoomList) == 1, "C2SGetRoomList is 1 byte");

// Followed by mNum RoomInfo records.
struct S2CGetRoomList {
    Engine::UInt8 mProtocol;  // S2C_GetRoomList
    Engine::Int32 mNum;
};
static_assert(sizeof(S2CGetRoomList) == 5, "S2CGetRoomList is a 5-byte header");

struct RoomInfo {
    Engine::Int32 mIndex;
    char mName[64];  // the creator's, at most 63 bytes, the last always 0
    Engine::Int8 mMaxPlayerNum;
    Engine::Int8 mCurPlayerNum;
};
static_assert(sizeof(RoomInfo) == 70, "RoomInfo is 70 bytes");

struct C2SJoinRoom {
    Engine::UInt8 mProtocol;  // C2S_JoinRoom
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(C2SJoinRoom) == 5, "C2SJoinRoom is 5 bytes");

struct S2CJoinRoom {
    Engine::UInt8 mProtocol;  // S2C_JoinRoom
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CJoinRoom) == 2, "S2CJoinRoom is 2 bytes");

struct C2SLeaveRoom {
    Engine::UInt8 mProtocol;  // C2S_LeaveRoom
    Engine::Int32 mRoomIndex;
};
static_assert(sizeof(C2SLeaveRoom) == 5, "C2SLeaveRoom is 5 bytes");

struct S2CLeaveRoom {
    Engine::UInt8 mProtocol;  // S2C_LeaveRoom
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CLeaveRoom) == 2, "S2CLeaveRoom is 2 bytes");

// Only mRoomIndex is read.
struct C2SStartSyn {
    Engine::UInt8 mProtocol;  // C2S_StartSyn
    Engine::Int32 mRoomIndex;
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(C2SStartSyn) == 10, "C2SStartSyn is 10 bytes");

// Followed by two player parts when the room started.
struct S2CStartSyn {
    Engine::UInt8 mProtocol;  // S2C_StartSyn
    Engine::Int32 mType;
    Engine::Int8 mResult;
};
static_assert(sizeof(S2CStartSyn) == 6, "S2CStartSyn is a 6-byte header");

#pragma pack(pop)

// ---- Social: activities ----
#pragma pack(push, 1)

// The list (107) is asked for with the id byte alone; the information (108) with the id.
struct C2SGetActivityList {
    Engine::UInt8 mProtocol;  // C2S_GetActivityList
};
static_assert(sizeof(C2SGetActivityList) == 1, "C2SGetActivityList is 1 byte");

struct C2SGetActivityInfo {
    Engine::UInt8 mProtocol;  // C2S_GetActivityInfo
    Engine::Int32 mActID;
};
static_assert(sizeof(C2SGetActivityInfo) == 5, "C2SGetActivityInfo is 5 bytes");

// Followed by mActDataLength bytes of action data.
struct C2SDoActivityAction {
    Engine::UInt8 mProtocol;  // C2S_DoActivityAction
    Engine::Int32 mActID;
    Engine::Int32 mActDataLength;
};
static_assert(sizeof(C2SDoActivityAction) == 9, "C2SDoActivityAction is 9 bytes");

// Followed by mActNum ActivityInfo, each followed by the activity's name.
struct S2CGetActivityList {
    Engine::UInt8 mProtocol;  // S2C_GetActivityList
    Engine::Int32 mActNum;
};
static_assert(sizeof(S2CGetActivityList) == 5, "S2CGetActivityList is 5 bytes");

struct ActivityInfo {
    Engine::Int32 mActID;
    Engine::Int32 mBeginTime;
    Engine::Int32 mEndTime;
    Engine::Int32 mNameLength;
};
static_assert(sizeof(ActivityInfo) == 16, "ActivityInfo is 16 bytes");

// Information (108) and an action's result (109): followed by the text.
struct S2CActivityText {
    Engine::UInt8 mProtocol;
    Engine::Int32 mActID;
    Engine::Int32 mTextLength;
};
static_assert(sizeof(S2CActivityText) == 9, "S2CActivityText is 9 bytes");
typedef S2CActivityText S2CGetActivityInfo;
typedef S2CActivityText S2CDoActivityAction;

#pragma pack(pop)
