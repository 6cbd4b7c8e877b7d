#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

// The battle server's effect table, loaded once at start-up and shared by every battle. This
// holds the table's ids; the effects themselves are not built here yet. Main thread only.
class BattleEffectManager {
public:
    BattleEffectManager();
    ~BattleEffectManager();
    BattleEffectManager(const BattleEffectManager&) = delete;
    BattleEffectManager& operator=(const BattleEffectManager&) = delete;

    static BattleEffectManager* getInstance() { return mInstance; }

    // Reads the tab-separated table; false (logged, old table kept) when it cannot be read.
    [[nodiscard]] bool loadConfig(const std::string& path);
    bool hasID(Engine::Int32 id) const { return mIDs.count(id) != 0; }
    size_t size() const { return mIDs.size(); }

private:
    static BattleEffectManager* mInstance;

    Engine::ConsoleLogger mLogger;
    std::set<Engine::Int32> mIDs;  // ids of the rows, in ascending order
};
