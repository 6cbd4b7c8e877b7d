#pragma once

#include <set>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/Map/Vector2.h"

class Actor;
class ICombatGame;

// One live skill object on a battlefield: an area that pulses hits, a projectile, a homing
// shot, a wandering orb or a shield that follows its caster. Its game updates it every frame;
// the manager owns it and recycles it. Times in ms. Main thread only.
class BattleSkillObject {
public:
    BattleSkillObject() = default;
    BattleSkillObject(const BattleSkillObject&) = delete;
    BattleSkillObject& operator=(const BattleSkillObject&) = delete;

    void startup(Engine::Int32 objID, Actor* caster, const Vector2& castPosition,
                 const BattleSkillObjectManager::Desc* desc);
    // One frame of `elapsedMs`: removal by caster, movement, pulse, spawn, end of life.
    void update(Engine::Int32 elapsedMs);

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    Engine::Int32 getTargetIndex() const { return mTargetIndex; }
    void setTargetIndex(Engine::Int32 index) { mTargetIndex = index; }
    Engine::Int32 getSkillID() const { return mSkillID; }
    void setSkillID(Engine::Int32 id) { mSkillID = id; }
    Engine::Int32 getSkillLevel() const { return mSkillLevel; }
    void setSkillLevel(Engine::Int32 level) { mSkillLevel = level; }
    ICombatGame* getGame() const { return mGame; }
    void setGame(ICombatGame* game) { mGame = game; }
    Engine::Int32 getCasterIndex() const { return mCasterIndex; }
    void setCasterIndex(Engine::Int32 index) { mCasterIndex = index; }
    // The game's actor at the caster index, or null.
    Actor* getCaster() const;
    const Vector2& getPosition() const { return mPosition; }
    void setPosition(const Vector2& position) { mPosition = position; }
    const Vector2& getMoveDirection() const { return mMoveDirection; }
    void setMoveDirection(const Vector2& direction) { mMoveDirection = direction; }
    float getSkillDamagePercent() const { return mSkillDamagePercent; }
    void setSkillDamagePercent(float percent) { mSkillDamagePercent = percent; }
    Engine::Int32 getSkillDamageExtra() const { return mSkillDamageExtra; }
    void setSkillDamageExtra(Engine::Int32 extra) { mSkillDamageExtra = extra; }
    Engine::Int32 getDamageCount() const { return mDamageCount; }
    Engine::Int32 getCurSkillRepeatIndex() const { return mCurSkillRepeatIndex; }
    const BattleSkillObjectManager::Desc* getDesc() const { return mDesc; }

    // Set by the manager: the object was handed back and waits for its game to drop it.
    bool isReleased() const { return mReleased; }
    void setReleased(bool released) { mReleased = released; }
    // Set by the manager: the object waits on its free list.
    bool isParked() const { return mParked; }
    void setParked(bool parked) { mParked = parked; }

    bool isCauseDamage() const;
    bool isCauseEffect() const;

private:
    void release();
    // True when the object was released for lack of its caster.
    bool checkCasterAndDestory();
    void updateMovement(Engine::Int32 elapsedMs);
    void updateArea(Engine::Int32 elapsedMs);
    bool checkRepickElapsedTime(Engine::Int32 elapsedMs);
    bool checkInterval(Engine::Int32 elapsedMs);
    bool reachedPulseLimit() const;
    Actor* getEnemyInRadius(float radius) const;
    bool processTarget(Actor* actor);
    void damageTarget(Actor* actor);
    void applyEffectOnTarget(Actor* actor);
    void checkEnd(Engine::Int32 elapsedMs);

    Engine::Int32 mID = 0;
    ICombatGame* mGame = nullptr;  // not owned
    BattleAttrContainer mCasterAttrs;
    Engine::Int32 mCasterIndex = -1;
    Engine::Int32 mTargetIndex = -1;
    Engine::Int32 mSkillID = -1;
    Engine::Int32 mSkillLevel = 0;
    Engine::Int32 mCampID = -1;
    Engine::Int32 mSkillDamageExtra = 0;
    float mSkillDamagePercent = 1.0f;
    Engine::Int64 mElapsedTime = 0;
    Engine::Int64 mSinceLastAreaUpdate = 0;
    Engine::Int64 mIntervalElapsed = 0;
    Engine::Int64 mRepickTimeElapsed = 0;
    bool mStartDamage = false;
    Engine::Int32 mDamageCount = 0;
    Engine::Int32 mBindedActor = 0;
    Engine::Int32 mDamageSkillDonePerUpdate = 0;
    Engine::Int32 mCurSkillRepeatIndex = 0;
    std::set<Engine::Int32> mDamagedActors;
    Vector2 mPosition;
    Vector2 mOrgPosition;
    Vector2 mLastUpdatePosition;
    Vector2 mMoveDirection;
    Vector2 mTargetPosition;
    const BattleSkillObjectManager::Desc* mDesc = nullptr;  // the table's row, not owned
    bool mReleased = false;
    bool mParked = false;
};
