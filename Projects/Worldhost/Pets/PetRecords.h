#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/SharedRecords.h"

// Records of the pet block and the pet messages.
// Packed, little-endian, each starting with its one-byte id; variable parts follow a record's
// fixed fields in the order its length fields give. The sizes are part of the wire format.

#pragma pack(push, 1)

// ---- Pets ----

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

#pragma pack(pop)
