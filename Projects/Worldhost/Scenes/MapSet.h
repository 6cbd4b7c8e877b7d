#pragma once

#include <map>
#include <memory>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Map.h"

// The maps by id (scene id); owns every Map. Main thread only.
class MapSet {
public:
    typedef std::map<Engine::Int32, std::unique_ptr<Map>> MapTable;

    MapSet();
    ~MapSet();
    MapSet(const MapSet&) = delete;
    MapSet& operator=(const MapSet&) = delete;

    // The component while it exists, else null.
    static MapSet* getInstance();

    // Reads the map table whole into new maps, then merges it by id: a new id is added, a
    // live map takes the new table fields and keeps its twin, players, lines and talk NPCs;
    // live maps the file does not name stay. False, the live table unchanged, when the file
    // cannot be read, an id repeats or a size does not fit in position units.
    [[nodiscard]] bool loadMaps(const char* filename);
    // Null for an unknown id.
    Map* getMap(Engine::Int32 mapID) const;
    MapTable& getAllMaps() { return mMaps; }
    void clearAllMaps();

private:
    static MapSet* mInstance;

    Engine::ConsoleLogger mLogger;
    MapTable mMaps;
};
