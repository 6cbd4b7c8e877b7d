#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/SharedRecords.h"

// Records of tasks and achievements, player information, and the current role's skills,
// talents and training.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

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

// ---- Player information ----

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

// Followed by one role record.
struct S2CGetRoleInfo {
    Engine::UInt8 mProtocol;  // S2C_GetRoleInfo
};
static_assert(sizeof(S2CGetRoleInfo) == 1, "S2CGetRoleInfo is 1 byte");

// ---- Roles: the current role, skills, talents and training ----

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
