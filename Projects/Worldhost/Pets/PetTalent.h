#pragma once

#include <vector>

#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"

// One talent of a pet job (a row of "petTalent.txt"): what one activation grants (attribute
// bonus, skill levels, battle point) and costs (talent points, money, items), how often it
// can be activated and which talents must be complete first. Main thread only (filled at
// start-up, read-only after).
class PetTalent {
public:
    struct AttribAddition {
        Engine::Int32 mAttribute = -1;       // Pet::MagicAttribute 0..6
        Engine::Int32 mAddition = 0;         // flat
        Engine::Int32 mAdditionPercent = 0;  // percent
    };
    struct SkillAddition {
        Engine::Int32 mSkillId = 0;
        Engine::Int32 mAddition = 0;  // levels
    };

    Engine::Int32 mId = 0;
    std::vector<AttribAddition> mAttribAdditions;
    std::vector<SkillAddition> mSkillAdditions;
    std::vector<Engine::Int32> mPrerequisites;
    Engine::Int32 mMaxActivate = 1;
    Engine::Int32 mBattlePointAddition = 0;
    Engine::Int32 mTalentPointCost = 1;
    std::vector<Item::ItemBase> mMaterialsCost;
    Engine::Int32 mMoneyCost = 0;
};
