#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

// Skill class 1 of the skill table: sweeps an arc at the end of every cast segment, one hit record
// per segment. Main thread only.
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

// Parses one row of the table into the settings of its BattleSkillAttack skills and recycles them.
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
