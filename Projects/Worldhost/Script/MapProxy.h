#pragma once

#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Map.h"
#include "PyProxy.h"

// The server side of the script class "Map" (module "map"); class "MapProxy" of the
// built-in module MMap. Its destructor frees nothing. Main thread only (or under the
// script lock).
class MapProxy : public Engine::PyProxy<Map> {
public:
    MapProxy() = default;
    ~MapProxy() override = default;

    // The map id; -1 when unbound.
    Engine::Int32 getID() const;
};
