#include "Projects/Worldhost/Scenes/MapSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

MapSet* MapSet::mInstance = nullptr;

MapSet::MapSet() : mLogger("MapSet") { mInstance = this; }

MapSet::~MapSet() {
    if (mInstance == this) mInstance = nullptr;
}

MapSet* MapSet::getInstance() { return mInstance; }

bool MapSet::loadMaps(const char* path) {
    Engine::TabFile table;
    return SettingsLoader::loadTable(table, mLogger, path);
}

Map* MapSet::getMap(Engine::Int32 sceneID) {
    auto it = mMaps.find(sceneID);
    return it == mMaps.end() ? nullptr : it->second.get();
}

void MapSet::clearAllMaps() { mMaps.clear(); }
