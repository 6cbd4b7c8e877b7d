#pragma once

#include "Engine/Types.h"
#include "PyProxy.h"

class MapProxy;

// A map of the world tables. The constructor makes its twin (class "Map" of script module
// "map"), the destructor releases it; it keeps no twin state. Main thread only (or under the
// script lock).
class Map : public Engine::PyBase<Map, MapProxy> {
public:
    // A twin that cannot be made is logged; the map then has none (None to scripts).
    explicit Map(Engine::Int32 id);
    ~Map() override;

    Engine::Int32 getID() const { return mID; }

private:
    // Set at construction
    const Engine::Int32 mID;
};
