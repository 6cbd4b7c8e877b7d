#pragma once

#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Public/Error.h"

class Player;

// Skill upgrade (a level for energy) and skill advance (a successor skill for bag items) of
// the player's current role, from "skillupgrade.txt" and "skilladvance.txt". Filled once at
// start-up. Main thread only.
class SkillStrengthen {
public:
    struct Matrial {
        Engine::Int32 mType = 0;
        Engine::Int32 mID = 0;
        Engine::Int32 mNum = 0;
    };
    struct Res {
        Engine::Int32 mResID = 0;
        Engine::Int32 mNum = 0;
    };
    struct AdvanceInfo {
        Engine::Int32 mID = 0;
        Engine::Int32 mNewID = 0;
        std::vector<Matrial> mMaterial;
        std::vector<Res> mRes;  // kept in the row; advance neither tests nor charges them
    };

    SkillStrengthen();
    ~SkillStrengthen();
    SkillStrengthen(const SkillStrengthen&) = delete;
    SkillStrengthen& operator=(const SkillStrengthen&) = delete;

    // The component while it exists, else null.
    static SkillStrengthen* getInstance();

    // Reads both files of the directory (directory + file name).
    [[nodiscard]] bool loadConfig(const char* directory);
    void clearConfig();

    // Energy cost of raising a skill from a level, -1 when no row.
    Engine::Int32 getUpgradeCost(Engine::Int32 level) const;
    const AdvanceInfo* getAdvanceInfo(Engine::Int32 skillID) const;

    [[nodiscard]] Error canStrengthen(Player* player, Engine::Int32 skillID,
                                      Engine::Int32 level) const;
    // level is the role's level of the skill; raised by one on success.
    [[nodiscard]] Error upgrade(Player* player, Engine::Int32& skillID, Engine::Int32& level);
    // skillID becomes the successor's id on success; the level carries over.
    [[nodiscard]] Error advance(Player* player, Engine::Int32& skillID, Engine::Int32 level);

private:
    static SkillStrengthen* mInstance;

    Engine::ConsoleLogger mLogger;
    std::unordered_map<Engine::Int32, Engine::Int32> mUpgradeInfo;
    std::unordered_map<Engine::Int32, AdvanceInfo> mAdvanceInfo;
};
