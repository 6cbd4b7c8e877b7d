#pragma once

#include <memory>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/BattleSkill.h"

// The five skill kinds of the skill table and their factories, one pair per class id:
// 1 combo attack, 2 roll, 4 objects on nearby enemies, 21 objects at every cast start,
// 23 objects at chosen points of the timeline. Main thread only.

// Class 1: sweeps an arc at the end of every cast segment, one hit record per segment.
class BattleSkillAttack : public BattleSkill {
public:
    struct Desc {
        float mRange = 0.0f;
        Engine::Int32 mAngle = 0;  // degrees, full opening
        Engine::Int32 mHitStrength = 0;
        Engine::Int32 mMaxDamage = 0;
        float mDamageModifier = 0.0f;
        Engine::Int32 mVfx = 0;
        float mDashSpeed = 0.0f;
    };

    void startup(const std::vector<Desc>& hitRecords, float dashSpeed, bool isPlayer);
    void onBegin() override;
    void onCastBegin() override;
    void onCastEnd() override;

    Engine::Int32 getCurAttackIndex() const { return mCurAttackIndex; }

private:
    void hit(const Desc& record);

    Engine::Int32 mCurAttackIndex = 0;
    std::vector<Desc> mAttackDesc;
    float mDashSpeed = 0.0f;
    bool mIsPlayer = false;
};

// Class 2: dashes along the aimed direction during each cast segment.
class BattleSkillRoll : public BattleSkill {
public:
    struct Desc {
        float mRollSpeed = 0.0f;
        float mWalkPercent = 0.0f;
        Engine::Int32 mEffect = 0;
        Engine::Int32 mEffect2 = 0;
        Engine::Int32 mEffect3 = 0;
        Engine::Int32 mDuration = 0;
        Engine::Int32 mDuration2 = 0;
        Engine::Int32 mDuration3 = 0;
        Engine::Int32 mSkillObjectID = 0;
        bool mInv = false;  // cannot be hurt or knocked back while rolling
    };

    void startup(const Desc& desc) { mRollDesc = desc; }
    void onBegin() override;
    void onCastBegin() override;
    void onCastEnd() override;
    void onEnd() override;

private:
    Desc mRollDesc;
};

// Class 21: makes its objects at every cast start, with the row's damage settings.
class BattleSkillGenObject : public BattleSkill {
public:
    void startup(const std::vector<Engine::Int32>& objects) { mObjects = objects; }
    void onCastBegin() override;

private:
    std::vector<Engine::Int32> mObjects;
};

// Class 23: makes one object of its list at the chosen point of every `mDelta`-th segment.
class BattleSkillGenObjectAnim : public BattleSkill {
public:
    enum GenObjectTime {
        GOT_SkillBegin = 0,
        GOT_CastBegin = 1,
        GOT_CastEnd = 2,
    };

    struct Desc {
        float mDistance = 0.0f;
        bool mAutoLock = false;
        Engine::Int32 mDelta = 1;
        Engine::Int32 mGenObjectTime = GOT_CastBegin;
        Engine::Int32 mEffectPre = 0;
        Engine::Int32 mDurationPre = 0;
        Engine::Int32 mEffectPost = 0;
        Engine::Int32 mDurationPost = 0;
        std::vector<Engine::Int32> mObjects;
    };

    void startup(const Desc& desc);
    void onBegin() override;
    void onCastBegin() override;
    void onCastEnd() override;
    void onEnd() override;

private:
    void makeObject();

    Desc mSelfDesc;
};

// Class 4: places objects on the enemies found near the caster, then its remains.
class BattleSkillGenObjectOnFoe : public BattleSkill {
public:
    struct Desc {
        float mRadius = 0.0f;
        Engine::Int32 mCount = 0;
        Engine::Int32 mFadeVfx = 0;
        Engine::Int32 mRemainObj = 0;
        Engine::Int32 mVfxObj = 0;
        std::vector<Engine::Int32> mObjects;
    };

    void startup(const Desc& desc);
    void onBegin() override;
    void onCastBegin() override;
    void onEnd() override;

private:
    void makeObjectsOnEnemies();
    void makeRemains();

    Desc mOwnDesc;
    std::vector<Vector2> mHitPoses;
    std::vector<Engine::Int32> mEnemies;
    Engine::Int32 mHitActors = 0;
    Engine::Int32 mRemainObjGen = 0;
};

class BattleSkillAttackFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const std::vector<BattleSkillAttack::Desc>& getAttackDesc() const { return mAttackDesc; }

private:
    std::vector<BattleSkillAttack::Desc> mAttackDesc;
    float mDashSpeed = 0.0f;
    bool mIsPlayer = false;
};

class BattleSkillRollFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;

private:
    BattleSkillRoll::Desc mRollDesc;
};

class BattleSkillGenObjectFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const std::vector<Engine::Int32>& getObjects() const { return mObjects; }

private:
    std::vector<Engine::Int32> mObjects;
};

class BattleSkillGenObjectAnimFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const BattleSkillGenObjectAnim::Desc& getSelfDesc() const { return mSelfDesc; }

private:
    BattleSkillGenObjectAnim::Desc mSelfDesc;
};

class BattleSkillGenObjectOnFoeFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const BattleSkillGenObjectOnFoe::Desc& getOwnDesc() const { return mOwnDesc; }

private:
    BattleSkillGenObjectOnFoe::Desc mOwnDesc;
};
