#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

// Skill class 21 of the skill table: makes its objects at every cast start, with the row's damage
// settings. Main thread only.
class BattleSkillGenObject : public BattleSkill {
public:
    void startup(const std::vector<Engine::Int32>& objects) { mObjects = objects; }
    void onCastBegin() override;

private:
    std::vector<Engine::Int32> mObjects;
};

// Parses one row of the table into the settings of its BattleSkillGenObject skills and recycles
// them.
class BattleSkillGenObjectFactory : public BattleSkillFactory {
public:
    void startup(BattleSkill::Desc& desc) override;
    BattleSkill* createSkill() override;
    const std::vector<Engine::Int32>& getObjects() const { return mObjects; }

private:
    std::vector<Engine::Int32> mObjects;
};
