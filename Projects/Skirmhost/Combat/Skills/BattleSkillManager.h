#pragma once

#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkill.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillFactory.h"

class Actor;
class BattleAttrContainer;
class Vector2;

// The battle server's skill table, loaded once at start-up and shared by every battle: one
// row per skill id and a factory per row of a known kind. It hands out running skills and is
// the one place where a skill hit turns into damage. Main thread only.
class BattleSkillManager {
public:
    enum SkillClass {
        SC_Attack = 1,
        SC_Roll = 2,
        SC_GenObjectOnFoe = 4,
        SC_GenObject = 21,
        SC_GenObjectAnim = 23,
    };

    BattleSkillManager();
    ~BattleSkillManager();
    BattleSkillManager(const BattleSkillManager&) = delete;
    BattleSkillManager& operator=(const BattleSkillManager&) = delete;

    static BattleSkillManager* getInstance() { return mInstance; }

    // Reads the tab-separated table; false (logged, old table kept) when it cannot be read.
    // A repeated id merges into the earlier row: later columns and parameters win.
    [[nodiscard]] bool loadConfig(const std::string& path);
    void clearConfig();
    bool hasID(Engine::Int32 id) const { return mSkills.count(id) != 0; }
    size_t size() const { return mSkills.size(); }

    const BattleSkill::Desc* getSkill(Engine::Int32 skillID) const;
    BattleSkillFactory* getFactory(Engine::Int32 skillID) const;

    // A running skill of the row aimed at `target`, or null (no row, no factory).
    BattleSkill* createSkill(Engine::Int32 skillID, const Vector2& target);
    // Hands the skill back to its row's factory (deleted when there is none).
    void releaseSkill(BattleSkill* skill);

    // Applies one hit of skill `skillID` from the caster (its actor index and attributes) to
    // `target`: the common-attack rule or the physical-skill rule by the row's damage type.
    // `mul` scales skill damage, `maxValue` above 0 caps it. Returns the damage dealt.
    Engine::Int32 applyDamage(Engine::Int32 skillID, Engine::Int32 skillLevel,
                              Engine::Int32 casterIndex, const BattleAttrContainer& casterAttrs,
                              Actor* target, float mul, Engine::Int32 maxValue);
    Engine::Int32 applySkillDamage(const BattleSkill::Desc* desc, Engine::Int32 skillLevel,
                                   Engine::Int32 casterIndex,
                                   const BattleAttrContainer& casterAttrs, Actor* target, float mul,
                                   Engine::Int32 maxValue);
    Engine::Int32 applyCommonAttackDamage(const BattleSkill::Desc* desc, Engine::Int32 skillLevel,
                                          Engine::Int32 casterIndex,
                                          const BattleAttrContainer& casterAttrs, Actor* target);

private:
    static std::unique_ptr<BattleSkillFactory> makeFactory(Engine::Int32 skillClass);

    static BattleSkillManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, BattleSkill::Desc> mSkills;
    std::map<Engine::Int32, std::unique_ptr<BattleSkillFactory>> mFactories;
};
