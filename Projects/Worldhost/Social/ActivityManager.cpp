#include "Projects/Worldhost/Social/ActivityManager.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

ActivityManager* ActivityManager::mInstance = nullptr;

ActivityManager::ActivityManager() : mLogger("ActivityManager") { mInstance = this; }

ActivityManager::~ActivityManager() {
    if (mInstance == this) mInstance = nullptr;
}

ActivityManager* ActivityManager::getInstance() { return mInstance; }

bool ActivityManager::loadConfig(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

void ActivityManager::update() {}

void ActivityManager::clearActivities() {}
