/*
 * Keeps two tables by VIP level and answers from them how much a player may buy and which level a
 * purchase total earns. The allowance table is indexed by the level itself, the threshold list by
 * the level minus one. Each load builds its rows aside and swaps them in, so an unreadable file
 * leaves the held table alone.
 */
#include "Projects/Worldhost/Character/VipManager.h"

#include <unistd.h>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/SettingsLoader.h"

VipManager* VipManager::mInstance = nullptr;

VipManager::VipManager() : mLogger("VipManager") { mInstance = this; }

VipManager::~VipManager() {
    clear();
    if (mInstance == this) mInstance = nullptr;
}

VipManager* VipManager::getInstance() { return mInstance; }

bool VipManager::loadBuyNumConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::vector<std::map<Engine::Int32, Engine::Int32>> rows;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        std::map<Engine::Int32, Engine::Int32> allowances;
        for (Engine::Int32 type = 0; type < BNT_Count; ++type) {
            allowances[type] = table.getInteger(row, type, 0);
        }
        rows.push_back(std::move(allowances));
    }
    mBuyNumInfo.swap(rows);
    return true;
}

bool VipManager::loadVipLevelConfig(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    std::vector<Engine::Int32> thresholds;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        thresholds.push_back(table.getInteger(row, 0, 0));
    }
    mVipLevelInfo.swap(thresholds);
    return true;
}

bool VipManager::isConfigReady(const char* path) const {
    // Asks only whether the process may read the file, not whether its content loads.
    return path != nullptr && access(path, R_OK) == 0;
}

void VipManager::clear() {
    mBuyNumInfo.clear();
    mVipLevelInfo.clear();
}

Engine::Int32 VipManager::getMaxVipLevel() const {
    // An empty table gives -1.
    return static_cast<Engine::Int32>(mBuyNumInfo.size()) - 1;
}

Engine::Int32 VipManager::getBuyNum(Engine::Int32 buyType, Engine::Int32 vipLevel) const {
    if (vipLevel < 0 || vipLevel >= static_cast<Engine::Int32>(mBuyNumInfo.size())) return 0;
    const auto& row = mBuyNumInfo[static_cast<size_t>(vipLevel)];
    auto found = row.find(buyType);
    return found != row.end() ? found->second : 0;
}

Engine::Int32 VipManager::getVipLevelByGoldMoneyPurchased(Engine::Int32 goldMoney) const {
    // Searching from the end finds the highest level only if thresholds ascend. With 100, 500,
    // 1000, an amount of 600 fails at 1000, passes at 500 and gives level 2.
    for (size_t i = mVipLevelInfo.size(); i > 0; --i) {
        if (mVipLevelInfo[i - 1] <= goldMoney) return static_cast<Engine::Int32>(i);
    }
    return 0;
}

Engine::Int32 VipManager::getVipLevelInfo(Engine::Int32 vipLevel) const {
    // The index is one below the level it unlocks: with those thresholds, 2 returns 1000, the
    // price of level 3.
    if (vipLevel < 0 || vipLevel >= static_cast<Engine::Int32>(mVipLevelInfo.size())) return -1;
    return mVipLevelInfo[static_cast<size_t>(vipLevel)];
}

void VipManager::resetBuyNum(Player* player) const {
    if (player == nullptr) return;
    const Engine::Int32 vipLevel = player->getVipLevel();
    // Needed because getBuyNum returns 0 for such a level, which would wipe the player's counters.
    if (vipLevel < 0 || vipLevel >= static_cast<Engine::Int32>(mBuyNumInfo.size())) return;
    for (Engine::Int32 type = 0; type < BNT_Count; ++type) {
        player->setBuyNum(type, getBuyNum(type, vipLevel));
    }
}
