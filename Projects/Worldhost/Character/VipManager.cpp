#include "Projects/Worldhost/Character/VipManager.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

VipManager* VipManager::mInstance = nullptr;

VipManager::VipManager() : mLogger("VipManager") { mInstance = this; }

VipManager::~VipManager() {
    if (mInstance == this) mInstance = nullptr;
}

VipManager* VipManager::getInstance() { return mInstance; }

bool VipManager::loadBuyNumConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

bool VipManager::loadVipLevelConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
