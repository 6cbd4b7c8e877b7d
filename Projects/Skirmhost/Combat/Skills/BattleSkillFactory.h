#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"

// Turns one row of the skill table into running skills of its kind and recycles them, oldest
// first. Owns the parked skills. Main thread only.
class BattleSkillFactory {
public:
    BattleSkillFactory() = default;
    virtual ~BattleSkillFactory() = default;
    BattleSkillFactory(const BattleSkillFactory&) = delete;
    BattleSkillFactory& operator=(const BattleSkillFactory&) = delete;

    // Parses the row's parameters into the kind's settings.
    virtual void startup(BattleSkill::Desc& desc) = 0;
    // A parked or new skill carrying the factory's settings.
    virtual BattleSkill* createSkill() = 0;
    // Parks the skill (the factory owns it from here).
    void releaseSkill(BattleSkill* skill);
    size_t parkedCount() const { return mFreeList.size(); }

protected:
    // The skill at the front of the free list, or null.
    std::unique_ptr<BattleSkill> takeParked();
    // A parked skill of the factory's kind, or a new one.
    template <typename Kind>
    Kind* parkedOrNew() {
        std::unique_ptr<BattleSkill> parked = takeParked();
        if (Kind* kind = dynamic_cast<Kind*>(parked.get())) {
            parked.release();
            return kind;
        }
        return new Kind();
    }
    // `key` followed by the number, as the numbered parameters are named.
    static std::string numbered(const char* key, Engine::Int32 i) {
        return key + std::to_string(i);
    }
    // "num", then "id1" .. "idN": the values above 0, in order.
    static std::vector<Engine::Int32> readObjectIds(
        const std::map<std::string, std::string>& params);

    std::list<std::unique_ptr<BattleSkill>> mFreeList;
};
