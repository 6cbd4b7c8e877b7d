#pragma once

#include <map>
#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Map.h"

// The maps by scene id. Main thread only.
class MapSet {
public:
    MapSet();
    ~MapSet();
    MapSet(const MapSet&) = delete;
    MapSet& operator=(const MapSet&) = delete;

    // The component while it exists, else null.
    static MapSet* getInstance();

    [[nodiscard]] bool loadMaps(const char* path);
    // Null for an unknown scene.
    Map* getMap(Engine::Int32 sceneID);
    // The table map id -> map.
    std::map<Engine::Int32, std::unique_ptr<Map>>& getAllMaps() { return mMaps; }
    void clearAllMaps();

private:
    static MapSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<Engine::Int32, std::unique_ptr<Map>> mMaps;
};
