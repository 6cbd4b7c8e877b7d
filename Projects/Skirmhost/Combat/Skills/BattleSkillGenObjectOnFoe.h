#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

// Skill class 4 of the skill table: places objects on the enemies found near the caster, then its
// remains. Main thread only.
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

// Parses one row of the table into the settings of its BattleSkillGenObjectOnFoe skills and
// recycles them.
class BattleSkillGenObjectOnFoeFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const BattleSkillGenObjectOnFoe::Desc& getOwnDesc() const { return mOwnDesc; }

private:
    BattleSkillGenObjectOnFoe::Desc mOwnDesc;
};
