/*
 * Loads the battle tuning table into fields that the getters then serve. Settings are found purely
 * by row position, so the row constants and the order of rows in the table must change together;
 * the labels in column 0 are not checked. Until loadConfig succeeds, the fields hold their zero
 * defaults.
 */
#include "Projects/Skirmhost/Combat/BattleSystemConfig.h"

#include "Engine/TabFile.h"

BattleSystemConfig* BattleSystemConfig::mInstance = nullptr;

namespace {

// Data rows of the table; column 0 is a label, the value is in column 1.
enum ConfigRow {
    // Blocks of rows are addressed as first row plus index, so their lengths must match the enum
    // counts: move speeds take rows 0 to 3 (AC_Count is 4), distances 16 to 20 and speeds 21 to 25
    // (HRD_Count is 5). Raising a count without renumbering the rows after it would read a
    // neighbouring setting.
    kRowMoveSpeed = 0,  // four rows, one per actor class
    kRowPetOffensiveRange = 4,
    kRowPetDefensiveRange = 5,
    kRowPetTeleportRange = 6,
    kRowPrecisionMove = 7,
    kRowPvPHP = 8,
    kRowCriticalHitDamageFactor = 9,
    kRowDamageRandomPercentMin = 10,
    kRowDamageRandomPercentMax = 11,
    kRowDodgeDenominator = 12,
    kRowCriticalPercentMax = 13,
    kRowCriticalHitDenominator = 14,
    kRowCriticalHitAttackerCoff = 15,
    kRowHitResponseDist = 16,   // five rows
    kRowHitResponseSpeed = 21,  // five rows
};
const Engine::Int32 kValueColumn = 1;

}  // namespace

BattleSystemConfig::BattleSystemConfig() : mLogger("BattleSystemConfig") { mInstance = this; }

BattleSystemConfig::~BattleSystemConfig() {
    // Leaves the registration alone if a newer instance has taken it over.
    if (mInstance == this) {
        mInstance = nullptr;
    }
}

bool BattleSystemConfig::loadConfig(const char* filename) {
    Engine::TabFile table;
    // The load is tested before any field is written, so a failed load keeps the previous values.
    if (!table.load(filename)) {
        mLogger.error("Load %s failed.", filename);
        return false;
    }
    auto number = [&table](Engine::Int32 row) { return table.getFloat(row, kValueColumn, 0.0f); };
    for (Engine::Int32 i = 0; i < AC_Count; ++i) {
        mActorMoveSpeed[i] = number(kRowMoveSpeed + i);
    }
    mPetOffensiveRange = number(kRowPetOffensiveRange);
    mPetDefensiveRange = number(kRowPetDefensiveRange);
    mPetTeleportRange = number(kRowPetTeleportRange);
    // Any positive number switches this on; 0, a negative number or a missing row leaves it off.
    mPrecisionMove = table.getInteger(kRowPrecisionMove, kValueColumn, 0) > 0;
    mPvPHP = table.getInteger(kRowPvPHP, kValueColumn, 0);
    mCriticalHitDamageFactor = number(kRowCriticalHitDamageFactor);
    mDamageValueRandomPercentMin = number(kRowDamageRandomPercentMin);
    mDamageValueRandomPercentMax = number(kRowDamageRandomPercentMax);
    mDodgeDenominator = number(kRowDodgeDenominator);
    mCriticalPercentMax = number(kRowCriticalPercentMax);
    mCriticalHitDenominator = number(kRowCriticalHitDenominator);
    mCriticalHitAttackerCoff = number(kRowCriticalHitAttackerCoff);
    for (Engine::Int32 i = 0; i < HRD_Count; ++i) {
        mHitResponseDistValue[i] = number(kRowHitResponseDist + i);
    }
    for (Engine::Int32 i = 0; i < HRD_Count; ++i) {
        mHitResponseSpeedValue[i] = number(kRowHitResponseSpeed + i);
    }
    return true;
}

float BattleSystemConfig::getActorMoveSpeed(Engine::Int32 actorClass) const {
    // The index comes from the caller, so it is checked before it reaches the array.
    if (actorClass < 0 || actorClass >= AC_Count) {
        return 0.0f;
    }
    return mActorMoveSpeed[actorClass];
}

float BattleSystemConfig::getHitResponseDistValue(Engine::Int32 index) const {
    if (index < 0 || index >= HRD_Count) {
        return 0.0f;
    }
    return mHitResponseDistValue[index];
}

float BattleSystemConfig::getHitResponseSpeedValue(Engine::Int32 index) const {
    if (index < 0 || index >= HRD_Count) {
        return 0.0f;
    }
    return mHitResponseSpeedValue[index];
}
