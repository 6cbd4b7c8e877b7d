#include "Projects/Worldhost/Scenes/Map.h"

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/MapProxy.h"

Map::Map(Engine::Int32 id) : mID(id) {
    if (Py_IsInitialized() && !tryCreatePyObject("map", "Map")) {
        Engine::ConsoleLogger("Map").error("Creating the script object of map %d failed.", id);
    }
}

Map::~Map() { destroyPyObject(); }

Engine::Int32 Map::getPlayerLine(Engine::Int32 playerIndex) const {
    auto found = mPlayerLines.find(playerIndex);
    return found != mPlayerLines.end() ? found->second : -1;
}

void Map::getLinePlayers(Engine::Int32 line, std::list<Engine::Int32>& indices) const {
    indices.clear();
    for (const auto& entry : mPlayerLines) {
        if (entry.second == line) indices.push_back(entry.first);
    }
}

void Map::removePlayer(Engine::Int32 playerIndex) { mPlayerLines.erase(playerIndex); }

bool Map::addPlayer(Engine::Int32 playerIndex, Engine::Int32, Engine::Int32, Engine::Int32 line) {
    if (playerIndex == -1) return false;
    mPlayerLines[playerIndex] = line == -1 ? 1 : line;
    return true;
}
