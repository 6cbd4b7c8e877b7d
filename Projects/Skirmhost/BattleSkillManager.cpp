/*
 * Publishes the latest constructed manager as the shared instance and fills its id set from column
 * 0 of a table, skipping negative ids.
 */
#include "Projects/Skirmhost/BattleSkillManager.h"

#include "Engine/TabFile.h"

BattleSkillManager* BattleSkillManager::mInstance = nullptr;

BattleSkillManager::BattleSkillManager() : mLogger("BattleSkillManager") { mInstance = this; }

BattleSkillManager::~BattleSkillManager() {
    if (mInstance == this) mInstance = nullptr;
}

bool BattleSkillManager::loadConfig(const std::string& path) {
    Engine::TabFile table;
    if (!table.load(path.c_str())) {
        mLogger.error("Load %s failed.", path.c_str());
        return false;
    }
    std::set<Engine::Int32> ids;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, 0, -1);
        if (id >= 0) ids.insert(id);
    }
    // Swapping after the full read makes a reload replace the old ids, not add to them.
    mIDs.swap(ids);
    return true;
}
