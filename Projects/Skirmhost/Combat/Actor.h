#pragma once

#include <list>
#include <map>

#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/Animation/CAnimator.h"
#include "Projects/Skirmhost/Animation/CAnimatorController.h"
#include "Projects/Skirmhost/Animation/IAnimatorControllerCallback.h"
#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"
#include "Projects/Skirmhost/Combat/Effects/BattleEffect.h"
#include "Projects/Skirmhost/Map/Vector2.h"

class ICombatGame;
class BattleSkill;

// One fighting hero of a battle, held by value in its Game (never moved: its animation
// controller calls it back). It holds the hero's position, walk and forced moves, current and
// base attributes, HP written back into its description, skills and cool-downs, the running
// cast driven by its class's timelines, the counted action and battle-state flags, the
// effects applied to it and the world-server buffs. Main thread only.
class alignas(64) Actor : public IAnimatorControllerCallback {
public:
    enum Status {
        S_Idle = 0,
        S_Switch = 1,  // just made the controlled actor
        S_Moving = 2,
        S_Casting = 3,
        S_Death = 4,
        S_Hide = 5,  // not the controlled actor
    };

    enum CastResult {
        CR_Unknown = 0,
        CR_Ok = 1,
        CR_NoTarget = 2,
        CR_Cooldown = 3,
        CR_Forbidden = 4,
        CR_Casting = 5,
        CR_Death = 6,
        CR_NoSkill = 7,
        CR_ForceAttacking = 8,
    };

    enum DefenseStatus {
        DS_Miss = 0,
        DS_PhyImm = 1,
        DS_SkiImm = 2,
        DS_StateImm = 3,
        DS_Invincible = 4,
        DS_Blocked = 5,
    };

    enum ActionFlag {
        AF_CanAct = 0,
        AF_CanBeEngaged = 1,
        AF_CanMove = 2,
        AF_CanTurn = 3,
        AF_CanKnockBack = 4,
        AF_Count = 5,
    };

    enum BattleStateFlag {
        BSF_CanTakeDmg = 0,
        BSF_CanUseSkill = 1,
        BSF_Count = 2,
    };

    // The common attack of class c is c * kAttackSkillClassStep + kAttackSkillBase.
    static constexpr Engine::Int32 kAttackSkillClassStep = 100000;
    static constexpr Engine::Int32 kAttackSkillBase = 1010001;

    // One effect application; a removed one stays listed until the next per-second clean-up.
    struct EffectInstance {
        BattleEffect::EffectDesc mDesc;
        bool mRemoved = false;
    };

    // A world-server buff: percent added to HP, damage and armor for a number of seconds.
    struct ExtraBuff {
        Engine::Int32 mBuffID = 0;
        Engine::Int32 mPercent = 0;
        Engine::Int32 mDuration = 0;  // seconds left
    };

    // The meeting walk looks at no more live applications than this.
    static constexpr Engine::Int32 kMaxEffectMeetings = 129;

    Actor();
    ~Actor() override;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Fills the actor from its hero description; the description outlives the actor.
    void init(BattleGame::RoleDesc& desc);

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getPlayerIndex() const { return mPlayerIndex; }
    void setPlayerIndex(Engine::Int32 index) { mPlayerIndex = index; }
    ICombatGame* getGame() const { return mGame; }
    void setGame(ICombatGame* game) { mGame = game; }
    Status getStatus() const { return mStatus; }
    void setStatus(Status status) { mStatus = status; }
    Engine::Int32 getCampID() const { return mCampID; }
    void setCampID(Engine::Int32 campID) { mCampID = campID; }
    bool isEnemy(const Actor& other) const { return mCampID != other.mCampID; }
    Engine::Int32 getClass() const { return mClass; }
    void setClass(Engine::Int32 actorClass) { mClass = actorClass; }
    Engine::Int32 getAttackSkillID() const { return mAttackSkillID; }
    Engine::Int64 getProtectedTime() const { return mProtectedTime; }
    void setProtectedTime(Engine::Int64 t) { mProtectedTime = t; }
    const Vector2& getPosition() const { return mPosition; }
    void setPosition(const Vector2& position) { mPosition = position; }
    const Vector2& getOrientation() const { return mOrientation; }
    // Stores the unit direction; a zero direction leaves the facing as it was.
    void setOrientation(const Vector2& orientation);
    const Vector2& getMoveTarget() const { return mMoveTarget; }
    void setMoveTarget(const Vector2& target) { mMoveTarget = target; }
    float getMoveSpeed() const { return mMoveSpeed; }
    void setMoveSpeed(float speed) { mMoveSpeed = speed; }
    float getMoveSpeedFactor() const { return mMoveSpeedFactor; }
    // Announces the change on the combat event bus.
    void setMoveSpeedFactor(float factor);
    float getSize() const { return mSize; }
    void setSize(float size) { mSize = size; }
    Engine::Int32 getDamageAbsorbCount() const { return mDamageAbsorbCount; }
    void setDamageAbsorbCount(Engine::Int32 count) { mDamageAbsorbCount = count; }
    BattleSkill* getCurCastingSkill() const { return mCurCastingSkill; }
    Engine::Int32 getCurHP() const { return mCurHP; }
    BattleAttrContainer& getAttrContainer() { return mAttrContainer; }
    BattleAttrContainer& getOrgAttrContainer() { return mOrgAttrContainer; }
    const std::map<Engine::Int32, Engine::Int32>& getSkills() const { return mSkills; }
    bool isDirectMoving() const { return mDirectMoving; }
    const CAnimatorController& getController() const { return mController; }

    // HP is kept within 0..T_MaxHP and written back into the description.
    void setCurHP(Engine::Int32 value);
    void addCurHP(Engine::Int32 value);
    // Adds to the current attribute (capped) and announces it; other types change nothing.
    void addAttribute(Engine::Int32 attrType, Engine::Int32 value);
    // True once HP fell below 1 (the status then turns S_Death for good).
    bool isDeath();

    void moveTo(const Vector2& target);
    void stopMove();
    // A forced move along `dir` at `speed` units per second for `distance` units (0: until
    // stopped), checked step by step against the map grid.
    void directMove(float speed, const Vector2& dir, Engine::Int32 distance);
    void stopDirectMove();
    void stopAllMove();

    CastResult castSkill(Engine::Int32 skillID, const Vector2& dir);
    void endCastSkill();
    // True while a cast of that skill runs.
    bool isCastingSkill(Engine::Int32 skillID) const;
    // Cool-downs in whole seconds, aged once a second.
    bool isCooldown(Engine::Int32 cooldownID) const;
    void setCooldown(Engine::Int32 cooldownID, Engine::Int64 cooldownTime);
    bool isCantCastNotifyCooldown() const;
    void setCantCastNotifyCooldown(Engine::Int64 ms);

    // casterIndex is the attacker's actor index (-1 or any unknown index: none).
    void onHit(Engine::Int32 damage, Engine::Int32 casterIndex, Engine::Int32 skillID,
               bool critical);
    void onHeal(Engine::Int32 heal, Engine::Int32 casterIndex, Engine::Int32 skillID,
                bool critical);

    // Effects (durations in seconds).
    bool applyBattleEffect(BattleEffect* effect, BattleEffect::Duration durationType,
                           Engine::Int32 duration, Engine::Int32 skillID, Engine::Int32 skillLevel,
                           Engine::Int32 casterIndex);
    void removeBattleEffect(BattleEffect::EffectDesc& desc);
    void removeBattleEffect(Engine::Int32 effectID);
    // Also true for an application removed earlier in the current second.
    bool hasBattleEffect(Engine::Int32 effectID) const;
    bool getFirstBattleEffect(BattleEffect::EffectDesc*& desc);
    bool getNextBattleEffect(BattleEffect::EffectDesc*& desc);
    bool isEffectTimeLonger(float duration, BattleEffect::Duration durationType,
                            const BattleEffect::EffectDesc& desc) const;
    bool stackWithAppliedEffectIfAny(BattleEffect* effect, BattleEffect::Duration durationType,
                                     Engine::Int32 duration, Engine::Int32 skillID,
                                     Engine::Int32 skillLevel, Engine::Int32 casterIndex);
    bool solveEffectCollisionWith(BattleEffect* effect, BattleEffect::Duration durationType,
                                  Engine::Int32 duration, Engine::Int32 casterIndex);
    void updateBattleEffects();
    void deleteRemovedEffects();
    void clearAllBattleEffects() { mEffects.clear(); }
    const std::list<EffectInstance>& getEffects() const { return mEffects; }

    // World-server buffs: a duration below 1 removes the buff of that id.
    void addBuff(Engine::Int32 buffID, Engine::Int32 percent, Engine::Int32 duration);
    void recalculateAttr();
    void processBuff();
    const std::map<Engine::Int32, ExtraBuff>& getExtraBuffs() const { return mExtraBuff; }

    void resetAllActionFlags();
    void enableActionFlag(Engine::Int32 flag);
    void disableActionFlag(Engine::Int32 flag);
    bool isActionFlagEnabled(Engine::Int32 flag) const;
    void resetAllBattleState();
    void enableBattleState(Engine::Int32 flag);
    void disableBattleState(Engine::Int32 flag);
    bool isBattleStateEnabled(Engine::Int32 flag) const;
    void hide();
    void unhide();
    void setInvincible(bool value);
    bool isInvincible() const { return mInvincible; }

    // elapseTime in ms.
    void update(Engine::Int32 elapseTime);
    void updatePerSecond();
    // Asks for the fields every frame reads, ahead of the frame's walk.
    void prefetch() const {
        __builtin_prefetch(this);
        __builtin_prefetch(&mOrientation);
        mController.prefetch();
    }

    // Timeline callbacks of the running cast.
    void OnSkillBegin(const CAnimatorController* controller) override;
    void OnSkillEnd(const CAnimatorController* controller) override;
    void OnSkillCastStart(const CAnimatorController* controller) override;
    void OnSkillCastEnd(const CAnimatorController* controller) override;
    void OnSkillTriggerEnd(const CAnimatorController* controller) override;

private:
    Engine::Int32 maxHP() const;
    Engine::Int32 playerIndexOfActor(Engine::Int32 actorIndex) const;
    EffectInstance* instanceAt(Engine::Int32 slotIndex);
    void endInstance(EffectInstance& instance);
    void updateDirectMove(Engine::Int32 elapseTime);

    // What the frame reads of the current actor comes first, within the object's first cache
    // line (the class is aligned to one; see prefetch()).
    Status mStatus = S_Hide;
    Engine::Int32 mCurHP = 0;
    BattleSkill* mCurCastingSkill = nullptr;  // from the skill manager's factories
    float mMoveSpeed = 1.0f;                  // map units per second
    float mMoveSpeedFactor = 0.0f;
    bool mDirectMoving = false;
    Vector2 mPosition;
    Vector2 mMoveTarget;
    Vector2 mOrientation;
    // Then the play state of the cast, read every frame while one runs.
    CAnimatorController mController;
    Engine::Int32 mIndex = -1;
    Engine::Int32 mPlayerIndex = -1;
    ICombatGame* mGame = nullptr;
    BattleGame::RoleDesc* mDesc = nullptr;  // owned by the participant's description
    Engine::Int32 mCampID = -1;
    Engine::Int32 mClass = 1;
    Engine::Int32 mAttackSkillID = -1;
    float mSize = 1.0f;
    Engine::Int32 mDamageAbsorbCount = 0;
    // Server frame of the last absorbed hit; -1: none yet, so frame 0 is no match.
    Engine::Int64 mDamageAbsorbFrame = -1;
    BattleAttrContainer mAttrContainer;
    BattleAttrContainer mOrgAttrContainer;
    std::map<Engine::Int32, Engine::Int32> mSkills;          // skill id -> level
    std::map<Engine::Int32, Engine::Int64> mSkillCooldowns;  // cool-down id -> seconds left
    CAnimator mAnimator;
    Engine::Int32 mActionFlags[AF_Count];
    Engine::Int32 mBattleStateFlags[BSF_Count];
    bool mInvincible = false;
    Engine::Int64 mProtectedTime = 0;  // ms, no harm before it
    Engine::Int32 mCurApplyEffectDepth = 0;
    std::list<EffectInstance> mEffects;
    float mDirectMoveSpeed = 0.0f;
    Vector2 mDirectMoveDir;
    float mDirectMoveDistance = 0.0f;  // 0: until stopped
    float mDirectMovedDistance = 0.0f;
    std::map<Engine::Int32, ExtraBuff> mExtraBuff;
    Engine::Int64 mCantCastNotifyCooldown = 0;
};
