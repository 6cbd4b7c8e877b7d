#include "Projects/Worldhost/Items/RandomSystem.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

RandomSystem* RandomSystem::mInstance = nullptr;

RandomSystem::RandomSystem() : mLogger("RandomSystem") { mInstance = this; }

RandomSystem::~RandomSystem() {
    if (mInstance == this) mInstance = nullptr;
}

RandomSystem* RandomSystem::getInstance() { return mInstance; }

bool RandomSystem::loadCost(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

bool RandomSystem::loadConfigs(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}
