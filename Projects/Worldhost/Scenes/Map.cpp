/*
 * Holds a map's table fields and tracks which line each player is on. Two tables mirror each
 * other, player to line and line to players, and addPlayer and removePlayer must change both
 * together. Coordinates are only checked against the map's size, so the position itself has to be
 * kept elsewhere.
 */
#include "Projects/Worldhost/Scenes/Map.h"

#include <cstring>

#include "Engine/ConsoleLogger.h"
#include "Projects/Worldhost/Script/MapProxy.h"

Map::Map(Engine::Int32 id) {
    // Gives the fields their first values; the id is set afterwards because clear resets it to 0.
    clear();
    mID = id;
    if (Py_IsInitialized() && !tryCreatePyObject("map", "Map")) {
        Engine::ConsoleLogger("Map").error("Creating the script object of map %d failed.", id);
    }
}

Map::~Map() {
    clear();
    destroyPyObject();
}

void Map::clear() {
    mID = 0;
    std::memset(mName, 0, sizeof(mName));
    mMaxPlayersPerLine = kDefaultPlayersPerLine;
    mWidth = 0;
    mHeight = 0;
    mStartX = 0;
    mStartY = 0;
    mLevelLimitation = 0;
    mNormalMap = true;
    mTalkNpc.clear();
    mAllPlayers.clear();
    mAllPlayersByLine.clear();
}

void Map::setName(const char* name) {
    const char* source = name != nullptr ? name : "";
    // Zeroing first supplies the terminator, since at most 63 of the 64 bytes are copied. The
    // source must therefore not be mName itself, which would be wiped before it is read.
    std::memset(mName, 0, sizeof(mName));
    std::memcpy(mName, source, strnlen(source, sizeof(mName) - 1));
}

void Map::copyTableFields(const Map& other) {
    mID = other.mID;
    setName(other.mName);
    mLevelLimitation = other.mLevelLimitation;
    mNormalMap = other.mNormalMap;
    mMaxPlayersPerLine = other.mMaxPlayersPerLine;
    mHeight = other.mHeight;
    mWidth = other.mWidth;
    mStartX = other.mStartX;
    mStartY = other.mStartY;
}

Engine::Int32 Map::newLineNumber() const {
    // Lines + 1 unless an explicit placement took it: then the next free number above.
    Engine::Int64 number = static_cast<Engine::Int64>(mAllPlayersByLine.size()) + 1;
    auto line = mAllPlayersByLine.lower_bound(static_cast<Engine::Int32>(number));
    while (line != mAllPlayersByLine.end() && line->first == number) {
        ++number;
        ++line;
    }
    return static_cast<Engine::Int32>(number);
}

bool Map::addPlayer(Engine::Int32 playerIndex, Engine::Int32 x, Engine::Int32 y,
                    Engine::Int32 defaultLine) {
    // Tested before the removal below, so a refused call leaves the player on his present line.
    if (playerIndex == -1 || x < 0 || x > mWidth || y < 0 || y > mHeight) return false;
    removePlayer(playerIndex);
    Engine::Int32 line = defaultLine;
    if (defaultLine == kAnyLine) {
        bool found = false;
        for (const auto& entry : mAllPlayersByLine) {
            if (static_cast<Engine::Int64>(entry.second.size()) < mMaxPlayersPerLine) {
                line = entry.first;
                found = true;
                break;
            }
        }
        if (!found) line = newLineNumber();
    }
    mAllPlayersByLine[line][playerIndex] = playerIndex;
    mAllPlayers[playerIndex] = line;
    return true;
}

bool Map::removePlayer(Engine::Int32 playerIndex) {
    if (playerIndex == -1) return false;
    auto found = mAllPlayers.find(playerIndex);
    if (found == mAllPlayers.end()) return false;
    auto line = mAllPlayersByLine.find(found->second);
    // Only the player's entry goes; the line must stay, as newLineNumber counts the lines to
    // number the next one.
    if (line != mAllPlayersByLine.end()) line->second.erase(playerIndex);
    mAllPlayers.erase(found);
    return true;
}

bool Map::isPlayerInMap(Engine::Int32 playerIndex) const {
    return mAllPlayers.count(playerIndex) != 0;
}

// The -1 cannot be mistaken for a real line, because addPlayer treats that number as kAnyLine and
// never stores it.
Engine::Int32 Map::getPlayerLine(Engine::Int32 playerIndex) const {
    auto found = mAllPlayers.find(playerIndex);
    return found != mAllPlayers.end() ? found->second : -1;
}

void Map::getLinePlayers(Engine::Int32 lineID, std::vector<Engine::Int32>& playerIdxList) const {
    auto line = mAllPlayersByLine.find(lineID);
    if (line == mAllPlayersByLine.end()) return;
    playerIdxList.reserve(playerIdxList.size() + line->second.size());
    for (const auto& entry : line->second) playerIdxList.push_back(entry.first);
}

bool Map::playerMoveTo(Engine::Int32 playerIdx, Engine::Int32 x, Engine::Int32 y) const {
    return isPlayerInMap(playerIdx) && x >= 0 && x <= mWidth && y >= 0 && y <= mHeight;
}
