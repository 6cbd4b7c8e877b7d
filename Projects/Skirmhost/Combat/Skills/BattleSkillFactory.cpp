/*
 * Parks released skills in a first-in, first-out list and reads the numbered object ids of a row.
 */
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

#include <utility>

#include "Projects/Skirmhost/Combat/BattleParams.h"

using Engine::Int32;

void BattleSkillFactory::releaseSkill(BattleSkill* skill) {
    if (skill != nullptr) mFreeList.emplace_back(skill);
}

std::unique_ptr<BattleSkill> BattleSkillFactory::takeParked() {
    if (mFreeList.empty()) return nullptr;
    // The pointer is moved out before the pop, which would otherwise destroy the skill.
    std::unique_ptr<BattleSkill> skill = std::move(mFreeList.front());
    mFreeList.pop_front();
    return skill;
}

std::vector<Int32> BattleSkillFactory::readObjectIds(
    const std::map<std::string, std::string>& params) {
    std::vector<Int32> ids;
    const Int32 n = BattleParams::getInt(params, "num", 0);
    // With "num" 3 and "id2" 0, the result holds only the first and third ids.
    for (Int32 i = 1; i <= n; ++i) {
        const Int32 id = BattleParams::getInt(params, numbered("id", i), 0);
        if (id > 0) ids.push_back(id);
    }
    return ids;
}
