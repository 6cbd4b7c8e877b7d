#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Skirmhost/Map/Vector2.h"

class Actor;
class BattleSkillObject;
class ICombatGame;

// The battle server's skill-object table, loaded once at start-up and shared by every battle.
// It creates objects on request, owns them, and recycles released ones once their game has
// dropped them. Main thread only.
class BattleSkillObjectManager {
public:
    enum TargetLocation { TL_Self = 0, TL_TargetPoint = 1, TL_RandPoint = 2 };
    enum SpawnCondition { SC_None = 0, SC_AnyTargetInRange = 1, SC_ChanceGreaterEq = 2 };
    enum RemoveType { RT_Auto = 0, RT_CasterDie = 1, RT_CasterStopSkill = 2 };
    enum DamageType { DT_None = 0, DT_Direct = 1, DT_Skill = 2, DT_CommonAttack = 3 };
    enum KnockDirection {
        KD_None = 0,
        KD_Outward = 1,
        KD_Inward = 2,
        KD_MoveDir = 3,
        KD_OnlyAnim = 4,
        KD_ToCenter = 5,
    };
    enum MoveFlag {
        MF_Static = 0,
        MF_Directional = 1,
        MF_ToEnemy = 2,
        MF_RandInRange = 3,
        MF_ToCaster = 4,
    };

    // One row of "skillObjs.txt"; times already in ms.
    struct Desc {
        Engine::Int32 mID = -1;
        Engine::Int32 mTargetLocation = TL_Self;
        Engine::Int32 mBirthDegree = 0;  // used as radians, as the clients do
        Engine::Int32 mSpawnCondition = SC_None;
        Engine::Int32 mSpawnConditionParam = 0;
        float mDuration = 0.0f;
        float mDelay = 0.0f;
        float mInterval = 0.0f;
        float mRadius = 0.0f;
        bool mSelf = false;
        bool mEnemy = false;
        bool mAlly = false;
        Engine::Int32 mRemoveType = RT_Auto;
        Engine::Int32 mDamageType = DT_None;
        float mSkillDamageFactor = 0.0f;
        Engine::Int32 mKnockDirection = KD_None;
        Engine::Int32 mHitStrength = 0;
        Engine::Int32 mMaxAttached = 0;
        Engine::Int32 mDamageTimeCount = 0;  // pulses that hit before it stops; 0: no limit
        Engine::Int32 mDamageNumMax = 0;     // actors per pulse; 0: no limit
        bool mDestroyWhenDamageMax = false;
        Engine::Int32 mDirectDamage = 0;
        bool mNoReaptDamage = false;
        Engine::Int32 mCameraShakeType = 0;
        float mCameraShakeMag = 0.0f;
        float mCameraShakeTime = 0.0f;
        Engine::Int32 mCameraShakeCount = 0;
        Engine::Int32 mSpawnObjectID = 0;
        Engine::Int32 mDeathSpawnObjectID = 0;
        Engine::Int32 mDeathSpawnMonsterID = 0;
        Engine::Int32 mDeathSpawnMonsterAnim = 0;
        Engine::Int32 mDeathSpawnMonsterVfx = 0;
        Engine::Int32 mDeathSpawnMonsterCount = 0;
        Engine::Int32 mMoveFlag = MF_Static;
        bool mDestroyWhenNoTarget = false;
        float mSpeed = 0.0f;
        float mDirectionOffset = 0.0f;
        float mMoveRadius = 0.0f;
        float mMoveUpdateInterval = 0.0f;
        float mSizeIncSpeed = 0.0f;
        float mVfxDelay = 0.0f;
        Engine::Int32 mVfx = 0;
        Engine::Int32 mVfxHit = 0;
        Engine::Int32 mVfxDie = 0;
        Engine::Int32 mVfxDelta = 0;
        Engine::Int32 mSfxMain = 0;
        bool mSfxLoop = false;
        float mSfxDelay = 0.0f;
        Engine::Int32 mSfxDeath = 0;
        Engine::Int32 mSfxHit = 0;
        Engine::Int32 mEffectID = 0;
        Engine::Int32 mEffectDuration = 0;  // ms
    };

    BattleSkillObjectManager();
    ~BattleSkillObjectManager();
    BattleSkillObjectManager(const BattleSkillObjectManager&) = delete;
    BattleSkillObjectManager& operator=(const BattleSkillObjectManager&) = delete;

    static BattleSkillObjectManager* getInstance() { return mInstance; }

    // Reads the tab-separated table; false (logged, old table kept) when it cannot be read.
    [[nodiscard]] bool loadConfig(const std::string& path);
    bool hasID(Engine::Int32 id) const { return mDescs.count(id) != 0; }
    size_t size() const { return mDescs.size(); }
    const Desc* getDesc(Engine::Int32 objID) const;

    // A new object of row `objID` cast by `caster` and added to its game, or null (no row,
    // no caster where one is needed, no target point, a spawn condition not met).
    BattleSkillObject* createObject(Actor* caster, Engine::Int32 skillID, Engine::Int32 skillLevel,
                                    Engine::Int32 objID);
    // Ends an object: its death spawn, then its game drops it at the start of its next frame.
    // Releasing an object already released does nothing.
    void releaseObject(BattleSkillObject* obj);
    // Its game has dropped the object: it may be handed out again.
    void recycleObject(BattleSkillObject* obj);
    size_t parkedCount() const { return mFreeList.size(); }

    bool isTarget(const Actor* caster, const Actor* target, const Desc& desc) const;
    // The farthest actor accepted by isTarget within `radius` of the caster, or null.
    Actor* getAnyTargetInRange(Actor* caster, const Desc& desc, float radius) const;

private:
    bool checkNeedCaster(const Desc& desc) const;
    bool getCastedPosition(Actor* caster, const Desc& desc, Vector2& out) const;
    bool getCastPositionTarget(Actor* caster, const Desc& desc, Vector2& out) const;
    Vector2 getCastPositionRandom(Actor* caster, const Desc& desc) const;
    bool checkSpawnCondition(Actor* caster, const Desc& desc) const;
    bool checkSpawnConditionChanceGreaterEq(const Desc& desc) const;
    bool checkSpawnConditionTargetInRange(Actor* caster, const Desc& desc) const;

    static BattleSkillObjectManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, Desc> mDescs;
    // Every object ever made: parked, live in a game, or released and not yet dropped.
    std::list<std::unique_ptr<BattleSkillObject>> mAllObjects;
    std::list<BattleSkillObject*> mFreeList;  // ready for reuse, oldest first
};
