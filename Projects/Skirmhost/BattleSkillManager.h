#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The battle server's skill table, loaded once at start-up and shared by every battle. This
// holds the table's ids; the skills themselves are not built here yet. Main thread only.
class BattleSkillManager {
public:
    BattleSkillManager();
    ~BattleSkillManager();
    BattleSkillManager(const BattleSkillManager&) = delete;
    BattleSkillManager& operator=(const BattleSkillManager&) = delete;

    static BattleSkillManager* getInstance() { return mInstance; }

    // Reads the tab-separated table; false (logged, old table kept) when it cannot be read.
    [[nodiscard]] bool loadConfig(const std::string& path);
    bool hasID(Engine::Int32 id) const { return mIDs.count(id) != 0; }
    size_t size() const { return mIDs.size(); }

private:
    static BattleSkillManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::set<Engine::Int32> mIDs;  // ids of the rows, in ascending order
};
