#pragma once

#include <map>
#include <memory>
#include <string>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"

class Map;

// The cache of battle map grids: a map's file is read the first time a battle on it starts
// and kept for the life of the process; a failed load is retried on the next request.
//
// Singleton owned by the program object: the constructor registers it, the destructor
// clears the registration and frees every map. Main thread only.
class MapSet {
public:
    // `root` is put before "settings/Battle/BattleMap/map_%d.data" (empty: the working
    // folder).
    explicit MapSet(std::string root = "");
    ~MapSet();
    MapSet(const MapSet&) = delete;
    MapSet& operator=(const MapSet&) = delete;

    static MapSet* getInstance() { return mInstance; }

    // The grid of map `id`, loaded on first use; null when its file cannot be loaded.
    Map* loadMaps(Engine::Int32 id);
    void clearAllMaps();

private:
    static MapSet* mInstance;

    const std::string mRoot;
    std::map<Engine::Int32, std::unique_ptr<Map>> mMaps;
    Engine::ConsoleLogger mLogger;
};
