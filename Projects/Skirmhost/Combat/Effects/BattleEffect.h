#pragma once

#include <string>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/BattleAttribute.h"
#include "Projects/Skirmhost/Combat/BattleParams.h"

class Actor;
class BattleEventHandler;

// One row of the effect table: a buff or debuff kind with its settings. One shared object per
// row serves every actor of every battle, so whatever belongs to one application lives in its
// EffectDesc, never here. Main thread only.
class BattleEffect {
public:
    enum Duration {
        D_Instant = 0,    // applied and ended at once, never stored
        D_Temporary = 1,  // counts down in seconds
        D_Permanent = 2,  // counts up; ends only by removal
    };

    // One row of "effects.txt".
    struct Desc {
        Engine::Int32 mID = -1;
        Engine::Int32 mClass = 0;
        std::string mName;
        std::string mTag;
        Engine::Int32 mBuffType = 0;
        Engine::Int32 mVfx = 0;
        Engine::Int32 mOverrideID = 0;  // override group; 0: none
        Engine::Int32 mOverridePriority = 0;
        Engine::Int32 mNextLevelEffectID = 0;  // 0 or less: top level
        Engine::Int32 mBaseLevelEffectID = 0;
        bool mPromoteReqSameSource = false;
    };

    // One application on an actor.
    struct EffectDesc {
        Engine::Int32 mCasterIndex = -1;
        Engine::Int32 mTimeLeft = 0;  // temporary: seconds left; permanent: seconds elapsed
        Engine::Int32 mTimeOrigin = 0;
        BattleEffect* mEffect = nullptr;  // shared, not owned
        Duration mDurationType = D_Temporary;
        Engine::Int32 mSlotIndex = 0;  // position in the actor's list
        BattleAttribute mUserData;     // what the begin wants the end to undo
        Engine::Int32 mSkillID = -1;
        Engine::Int32 mSkillLevel = 0;
    };

    BattleEffect() = default;
    virtual ~BattleEffect() = default;
    BattleEffect(const BattleEffect&) = delete;
    BattleEffect& operator=(const BattleEffect&) = delete;

    // Takes the row; kinds read their parameters after calling this.
    virtual void startup(const Desc& desc, const BattleParams::Map& params);
    // The application starts on `actor`; false: it did not take place.
    virtual bool beginEffect(Actor* actor, EffectDesc& desc, BattleAttribute& userData);
    virtual void endEffect(Actor* actor, EffectDesc& desc);
    // Once a second while the application is live, before its time is aged.
    virtual void update(Actor* actor, EffectDesc& desc);

    const Desc& getDesc() const { return mDesc; }

protected:
    static constexpr float kPercent = 0.01f;

    // Puts a listening kind on the combat event bus.
    static void listenToCombatEvents(BattleEventHandler* handler);
    // The "delta" period in seconds; below 1 it would divide by zero and is read (and logged)
    // as every second.
    static Engine::Int32 readPeriod(const BattleParams::Map& params, const Desc& desc);
    // The chance test of the attack riders: a draw in 0..99 at most `percent` (p + 1 in 100).
    static bool passChance(Engine::Int32 percent);

    Desc mDesc;
};
