/*
 * Ties a script twin to each map's lifetime; without a running interpreter none is made, nothing
 * logged.
 */
#include "Projects/Worldhost/Map.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/MapProxy.h"

Map::Map(Engine::Int32 id) : mID(id) {
    if (Py_IsInitialized() && !tryCreatePyObject("map", "Map")) {
        Engine::ConsoleLogger("Map").error("Creating the script object of map %d failed.", id);
    }
}

Map::~Map() { destroyPyObject(); }
