#pragma once

#include <map>

#include "Engine/Types.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Skirmhost/BattleAttrContainer.h"
#include "Projects/Skirmhost/Vector2.h"

class Game;
class BattleSkill;

// One fighting hero of a battle, held by value in its Game. This is the hero's body: its
// position and walk, HP written back into its description, status, hide and show, and the
// counted action and battle-state flags. Casting answers that the hero has no such skill
// until the skill system is in place. Main thread only.
class Actor {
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

    Actor();
    virtual ~Actor() = default;
    Actor(const Actor&) = default;
    Actor& operator=(const Actor&) = default;

    // Fills the actor from its hero description; the description outlives the actor.
    void init(BattleGame::RoleDesc& desc);

    Engine::Int32 getIndex() const { return mIndex; }
    void setIndex(Engine::Int32 index) { mIndex = index; }
    Engine::Int32 getPlayerIndex() const { return mPlayerIndex; }
    void setPlayerIndex(Engine::Int32 index) { mPlayerIndex = index; }
    Game* getGame() const { return mGame; }
    void setGame(Game* game) { mGame = game; }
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
    void setOrientation(const Vector2& orientation) { mOrientation = orientation; }
    const Vector2& getMoveTarget() const { return mMoveTarget; }
    void setMoveTarget(const Vector2& target) { mMoveTarget = target; }
    float getMoveSpeed() const { return mMoveSpeed; }
    void setMoveSpeed(float speed) { mMoveSpeed = speed; }
    float getMoveSpeedFactor() const { return mMoveSpeedFactor; }
    void setMoveSpeedFactor(float factor) { mMoveSpeedFactor = factor; }
    BattleSkill* getCurCastingSkill() const { return mCurCastingSkill; }
    Engine::Int32 getCurHP() const { return mCurHP; }
    BattleAttrContainer& getAttrContainer() { return mAttrContainer; }
    BattleAttrContainer& getOrgAttrContainer() { return mOrgAttrContainer; }
    const std::map<Engine::Int32, Engine::Int32>& getSkills() const { return mSkills; }

    // HP is kept within 0..T_MaxHP and written back into the description.
    void setCurHP(Engine::Int32 value);
    void addCurHP(Engine::Int32 value);
    // True once HP fell below 1 (the status then turns S_Death for good).
    bool isDeath();

    void moveTo(const Vector2& target);
    void stopMove();

    CastResult castSkill(Engine::Int32 skillID, const Vector2& dir);
    void endCastSkill();
    // True while a cast of that skill runs.
    bool isCastingSkill(Engine::Int32 skillID) const;
    bool isCantCastNotifyCooldown() const;
    void setCantCastNotifyCooldown(Engine::Int64 ms);

    // casterIndex is the attacker's actor index (-1 or any unknown index: none).
    void onHit(Engine::Int32 damage, Engine::Int32 casterIndex, Engine::Int32 skillID,
               bool critical);
    void onHeal(Engine::Int32 heal, Engine::Int32 casterIndex, Engine::Int32 skillID,
                bool critical);
    // A world-server buff; effects are not in place yet, so it changes nothing.
    void addBuff(Engine::Int32 buffID, Engine::Int32 percent, Engine::Int32 duration);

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

    // elapseTime in ms.
    void update(Engine::Int32 elapseTime);
    void updatePerSecond();

private:
    Engine::Int32 maxHP() const;
    Engine::Int32 playerIndexOfActor(Engine::Int32 actorIndex) const;

    Engine::Int32 mIndex = -1;
    Engine::Int32 mPlayerIndex = -1;
    Game* mGame = nullptr;
    BattleGame::RoleDesc* mDesc = nullptr;  // owned by the participant's description
    Status mStatus = S_Hide;
    Engine::Int32 mCampID = -1;
    Engine::Int32 mClass = 1;
    Engine::Int32 mAttackSkillID = -1;
    Vector2 mPosition;
    Vector2 mOrientation;
    Vector2 mMoveTarget;
    float mMoveSpeed = 1.0f;  // map units per second
    float mMoveSpeedFactor = 0.0f;
    BattleSkill* mCurCastingSkill = nullptr;
    Engine::Int32 mCurCastingSkillID = -1;
    Engine::Int32 mCurHP = 0;
    BattleAttrContainer mAttrContainer;
    BattleAttrContainer mOrgAttrContainer;
    std::map<Engine::Int32, Engine::Int32> mSkills;  // skill id -> level
    Engine::Int32 mActionFlags[AF_Count];
    Engine::Int32 mBattleStateFlags[BSF_Count];
    Engine::Int64 mProtectedTime = 0;
    Engine::Int64 mCantCastNotifyCooldown = 0;
};
