#include "Projects/Worldhost/Scenes/DungeonSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

DungeonSet* DungeonSet::mInstance = nullptr;

DungeonSet::DungeonSet() : mLogger("DungeonSet") { mInstance = this; }

DungeonSet::~DungeonSet() {
    if (mInstance == this) mInstance = nullptr;
}

DungeonSet* DungeonSet::getInstance() { return mInstance; }

bool DungeonSet::loadDungeons(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

void DungeonSet::clearAllDungeons() {}
