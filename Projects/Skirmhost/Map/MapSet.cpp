/*
 * Hands out one loaded grid per map id. A map enters the cache only after its load succeeded, and
 * the pointer returned stays valid until clearAllMaps or the destructor frees the map.
 */
#include "Projects/Skirmhost/Map/MapSet.h"

#include <cstdio>

#include "Projects/Skirmhost/Map/Map.h"

MapSet* MapSet::mInstance = nullptr;

MapSet::MapSet(std::string root) : mRoot(std::move(root)), mLogger("MapSet") { mInstance = this; }

MapSet::~MapSet() {
    clearAllMaps();
    if (mInstance == this) {
        mInstance = nullptr;
    }
}

Map* MapSet::loadMaps(Engine::Int32 id) {
    auto found = mMaps.find(id);
    if (found != mMaps.end()) {
        return found->second.get();
    }
    char name[64];
    std::snprintf(name, sizeof(name), "settings/Battle/BattleMap/map_%d.data", id);
    const std::string path = mRoot + name;
    auto map = std::make_unique<Map>();
    map->setID(id);
    if (!map->loadData(path.c_str())) {
        return nullptr;
    }
    // Taken before the move empties `map`; the Map object itself stays where it is.
    Map* loaded = map.get();
    mMaps.emplace(id, std::move(map));
    return loaded;
}

void MapSet::clearAllMaps() { mMaps.clear(); }
