#pragma once

#include <list>
#include <map>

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

    // The line the player (pool index) is on in this map; -1 when he is not in it.
    Engine::Int32 getPlayerLine(Engine::Int32 playerIndex) const;
    // Fills indices with the pool indices of the players on that line.
    void getLinePlayers(Engine::Int32 line, std::list<Engine::Int32>& indices) const;
    // Puts the player (pool index, not -1) onto a line of the map: the given one, or line 1
    // for -1. The position is not stored.
    bool addPlayer(Engine::Int32 playerIndex, Engine::Int32 x, Engine::Int32 y, Engine::Int32 line);
    // Takes a player out of the map; nothing when he is not in it.
    void removePlayer(Engine::Int32 playerIndex);

private:
    // Set at construction
    const Engine::Int32 mID;
    // Player pool index -> line; filled by the scene feature.
    std::map<Engine::Int32, Engine::Int32> mPlayerLines;
};
