#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

// Skill class 23 of the skill table: makes one object of its list at the chosen point of every
// `mDelta`-th segment. Main thread only.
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

// Parses one row of the table into the settings of its BattleSkillGenObjectAnim skills and recycles
// them.
class BattleSkillGenObjectAnimFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const BattleSkillGenObjectAnim::Desc& getSelfDesc() const { return mSelfDesc; }

private:
    BattleSkillGenObjectAnim::Desc mSelfDesc;
};
