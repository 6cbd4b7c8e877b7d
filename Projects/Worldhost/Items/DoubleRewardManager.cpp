#include "Projects/Worldhost/Items/DoubleRewardManager.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

DoubleRewardManager* DoubleRewardManager::mInstance = nullptr;

DoubleRewardManager::DoubleRewardManager() : mLogger("DoubleRewardManager") { mInstance = this; }

DoubleRewardManager::~DoubleRewardManager() {
    if (mInstance == this) mInstance = nullptr;
}

DoubleRewardManager* DoubleRewardManager::getInstance() { return mInstance; }

bool DoubleRewardManager::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

void DoubleRewardManager::update() {}
