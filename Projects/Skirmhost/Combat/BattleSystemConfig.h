#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The battle tuning table "settings/Battle/battleConfig.txt": move speeds per hero class,
// the constants of the combat formulas and a few values offered to clients' rules. Loaded
// once at start-up, constant while battles run.
//
// Singleton owned by the program object: the constructor registers it, the destructor clears
// the registration. Main thread only.
class BattleSystemConfig {
public:
    // Hero classes of a battle; the same numbers as a role description's class.
    enum ActorClass {
        AC_Unknown = 0,
        AC_Monk = 1,
        AC_LL = 2,
        AC_Fox = 3,
        AC_Count = 4,
    };

    // Knock-back distance classes.
    enum HitResponseDist {
        HRD_None = 0,
        HRD_Near = 1,
        HRD_Short = 2,
        HRD_Far = 3,
        HRD_Distant = 4,
        HRD_Count = 5,
    };

    BattleSystemConfig();
    ~BattleSystemConfig();
    BattleSystemConfig(const BattleSystemConfig&) = delete;
    BattleSystemConfig& operator=(const BattleSystemConfig&) = delete;

    static BattleSystemConfig* getInstance() { return mInstance; }

    // Reads the table, one setting per data row, the value in column 1; a missing row or an
    // empty cell reads as 0. False (fields untouched) only when the file cannot be read.
    [[nodiscard]] bool loadConfig(const char* filename);

    // 0 for a class outside 0..3.
    float getActorMoveSpeed(Engine::Int32 actorClass) const;
    float getPetOffensiveRange() const { return mPetOffensiveRange; }
    float getPetDefensiveRange() const { return mPetDefensiveRange; }
    float getPetTeleportRange() const { return mPetTeleportRange; }
    bool isPrecisionMove() const { return mPrecisionMove; }
    Engine::Int32 getPvPHP() const { return mPvPHP; }
    float getCriticalHitDamageFactor() const { return mCriticalHitDamageFactor; }
    float getDamageValueRandomPercentMin() const { return mDamageValueRandomPercentMin; }
    float getDamageValueRandomPercentMax() const { return mDamageValueRandomPercentMax; }
    float getDodgeDenominator() const { return mDodgeDenominator; }
    float getCriticalPercentMax() const { return mCriticalPercentMax; }
    float getCriticalHitDenominator() const { return mCriticalHitDenominator; }
    float getCriticalHitAttackerCoff() const { return mCriticalHitAttackerCoff; }
    // 0 for an index outside 0..4.
    float getHitResponseDistValue(Engine::Int32 index) const;
    float getHitResponseSpeedValue(Engine::Int32 index) const;

private:
    static BattleSystemConfig* mInstance;

    Engine::ConsoleLogger mLogger;
    float mActorMoveSpeed[AC_Count] = {};
    float mPetOffensiveRange = 0.0f;
    float mPetDefensiveRange = 0.0f;
    float mPetTeleportRange = 0.0f;
    bool mPrecisionMove = false;
    Engine::Int32 mPvPHP = 0;
    float mCriticalHitDamageFactor = 0.0f;
    float mDamageValueRandomPercentMin = 0.0f;
    float mDamageValueRandomPercentMax = 0.0f;  // exclusive
    float mDodgeDenominator = 0.0f;
    float mCriticalPercentMax = 0.0f;      // percent
    float mCriticalHitDenominator = 0.0f;  // a critical common attack deals (this + 1) times
    float mCriticalHitAttackerCoff = 0.0f;
    float mHitResponseDistValue[HRD_Count] = {};
    float mHitResponseSpeedValue[HRD_Count] = {};
};
