#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Map/Vector2.h"

class Actor;
class BattleSkillObject;

// One running cast, from the actor's cast request to the end of its animation. The base
// holds the cast state machine that the actor's timeline callbacks drive (begin, every cast
// start and end, trigger end, end) and the geometry helpers; the kinds give the cast its
// effect. Skills are recycled through their row's factory. Main thread only.
class BattleSkill {
public:
    enum State {
        S_Wait = 0,
        S_Channel = 1,
        S_CastBegin = 2,
        S_Cast = 3,
        S_CastEnd = 4,
        S_End = 5,
    };

    enum CastOperaFlag {
        COF_TurnInChannel = 1,
        COF_MoveInCast = 2,
        COF_TurnInCast = 4,
    };

    enum DamageType {
        DT_CommonAttack = 0,
        DT_SkillPhysics = 1,
    };

    enum ContinueType {
        CT_Auto = 0,
        CT_Trigger = 1,  // keeps running only while the cast is requested again every segment
    };

    // One row of "skills.txt".
    struct Desc {
        Engine::Int32 mID = -1;
        Engine::Int32 mClass = 0;
        std::string mTag;
        Engine::Int32 mLevel = 0;
        Engine::Int32 mTargetType = 0;
        float mChannelSec = 0.0f;
        Engine::Int32 mAnimID = 0;
        Engine::Int32 mAnimRepeat = 0;  // cast segments of the animation
        Engine::Int32 mCastOperaFlag = 0;
        Engine::Int32 mCastSpeedFactor = 0;  // percent of the caster's move speed
        Engine::Int32 mCastRange = 0;
        bool mHostile = false;
        Engine::Int32 mCooldownID = 0;
        Engine::Int32 mCooldownSec = 0;
        Engine::Int32 mOffsetCam = 0;
        Engine::Int32 mDamageType = DT_CommonAttack;
        float mDamagePercent = 0.0f;     // a fraction
        Engine::Int32 mDamageExtra = 0;  // per skill level
        Engine::Int32 mCostMana = 0;
        Engine::Int32 mCostEndure = 0;
        Engine::Int32 mStateFlag = 0;
        Engine::Int32 mPriority = 0;
        Engine::Int32 mContinueType = CT_Auto;
        Engine::Int32 mVfxChannel = 0;
        Engine::Int32 mSfxBegin = 0;
        Engine::Int32 mSfxEnd = 0;
        Engine::Int32 mSfxChannel = 0;
        Engine::Int32 mWorldsID = 0;
        bool mPassiveSkill = false;
        std::map<std::string, std::string> mParams;
    };

    BattleSkill() = default;
    virtual ~BattleSkill() = default;
    BattleSkill(const BattleSkill&) = delete;
    BattleSkill& operator=(const BattleSkill&) = delete;

    virtual void initialize() {}
    virtual void onBegin() {}
    virtual void onEnd() {}
    virtual void onCastBegin() {}
    virtual void onCastEnd() {}
    // A move toward `pt` during the cast, for rows that allow it.
    virtual bool onTriggerPt(Vector2& pt);
    // A repeated cast request: marks the segment re-triggered for a trigger skill.
    virtual bool onTriggerSkill();
    // The trigger window of a segment closed: a trigger skill not re-triggered ends.
    virtual void onTriggerSkillEnd();

    // The state machine the actor's timeline drives.
    void begin();
    void beginCast();
    void endCast();
    void end();

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    Engine::Int32 getLevel() const { return mLevel; }
    void setLevel(Engine::Int32 level) { mLevel = level; }
    State getState() const { return mState; }
    void setState(State state) { mState = state; }
    Actor* getCaster() const { return mCaster; }
    void setCaster(Actor* caster) { mCaster = caster; }
    Engine::Int32 getTargetIndex() const { return mTargetIndex; }
    void setTargetIndex(Engine::Int32 index) { mTargetIndex = index; }
    const Vector2& getTarget() const { return mTarget; }
    void setTarget(const Vector2& target) { mTarget = target; }
    bool isTriggerd() const { return mTriggered; }
    void setTriggerd(bool triggered) { mTriggered = triggered; }
    const Desc* getDesc() const { return mDesc; }
    void setDesc(const Desc* desc) { mDesc = desc; }
    Engine::Int32 getCurSkillTimeCount() const { return mCurSkillTimeCount; }

    // Living actors of the caster's battle within `radius` (plus their size) of `pt` and
    // inside the arc of `angleDegree` (full opening) around `dir`, nearest first; equal
    // distances keep index order. Camps are not looked at. True when any was found.
    bool doArcCollisionDetection(const Vector2& pt, const Vector2& dir, float radius,
                                 Engine::Int32 angleDegree, std::vector<Actor*>& targets) const;
    static bool isTargetInArc(const Vector2& ptTarget, const Vector2& ptArc, const Vector2& dir,
                              float radius, Engine::Int32 angleDegree);

protected:
    BattleSkillObject* createBattleSkillObject(Engine::Int32 objID);
    // Applies effect `effectID` for `duration` seconds to `target` in the name of this cast.
    void applyEffect(Engine::Int32 effectID, Engine::Int32 duration, Actor* target);
    bool isTriggerSkill() const { return mDesc != nullptr && mDesc->mContinueType == CT_Trigger; }

    Engine::Int32 mID = 0;
    Engine::Int32 mLevel = 0;
    State mState = S_Wait;
    Actor* mCaster = nullptr;  // not owned
    Engine::Int32 mTargetIndex = -1;
    Vector2 mTarget;
    bool mTriggered = false;
    Engine::Int32 mCurSkillTimeCount = 0;  // current cast segment, 1 for the first
    const Desc* mDesc = nullptr;           // the table's row, not owned
};
