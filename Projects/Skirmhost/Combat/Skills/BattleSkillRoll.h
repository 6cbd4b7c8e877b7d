#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

// Skill class 2 of the skill table: dashes along the aimed direction during each cast segment. Main
// thread only.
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

// Parses one row of the table into the settings of its BattleSkillRoll skills and recycles them.
class BattleSkillRollFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;

private:
    BattleSkillRoll::Desc mRollDesc;
};
