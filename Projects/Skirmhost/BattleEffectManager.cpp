/*
 * Collects the ids from the effect table's first column into a local set and swaps it in once
 * every row has been read.
 */
#include "Projects/Skirmhost/BattleEffectManager.h"

#include "Engine/TabFile.h"

BattleEffectManager* BattleEffectManager::mInstance = nullptr;

BattleEffectManager::BattleEffectManager() : mLogger("BattleEffectManager") { mInstance = this; }

BattleEffectManager::~BattleEffectManager() {
    if (mInstance == this) mInstance = nullptr;
}

bool BattleEffectManager::loadConfig(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) {
        mLogger.error("Load %s failed.", path.c_str());
        return false;
    }
    std::set<Engine::Int32> ids;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, 0, -1);
        // An id that reads below 0 is skipped, and a repeated id collapses into one entry.
        if (id >= 0) ids.insert(id);
    }
    mIDs.swap(ids);
    return true;
}
