#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "Engine/Types.h"
#include "PyProxy.h"

class MapProxy;

// A map (scene) of "settings/maps.txt": its size and entry point, and the players inside it
// spread over numbered lines. A player is on exactly one line of a map he is in. The
// constructor makes its twin (class "Map" of script module "map"), the destructor releases
// it; it keeps no twin state. Main thread only (or under the script lock).
class Map : public Engine::PyBase<Map, MapProxy> {
public:
    // Players per line that a cleared map places.
    static constexpr Engine::Int32 kDefaultPlayersPerLine = 50;
    // The line a caller passes for automatic placement.
    static constexpr Engine::Int32 kAnyLine = -1;

    // Player pool index -> line; line -> its players (key and value both the pool index).
    typedef std::unordered_map<Engine::Int32, Engine::Int32> PlayerTable;
    typedef std::map<Engine::Int32, PlayerTable> LineTable;
    // NPC id -> NPC id.
    typedef std::unordered_map<Engine::Int32, Engine::Int32> TalkNpcTable;

    // A cleared map with that id. A twin that cannot be made is logged; the map then has none
    // (None to scripts).
    explicit Map(Engine::Int32 id = 0);
    ~Map() override;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Id 0, no name, kDefaultPlayersPerLine, sizes, start and level limit 0, a normal map,
    // no players, lines or talk NPCs. The twin stays.
    void clear();

    Engine::Int32 getID() const { return mID; }
    void setID(Engine::Int32 id) { mID = id; }
    const char* getName() const { return mName; }
    // Keeps at most 63 bytes.
    void setName(const char* name);
    Engine::Int32 getLevelLimitation() const { return mLevelLimitation; }
    void setLevelLimitation(Engine::Int32 level) { mLevelLimitation = level; }
    bool isNormalMap() const { return mNormalMap; }
    void setNormalMap(bool normal) { mNormalMap = normal; }
    // Sizes and the entry point in position units.
    Engine::Int32 getWidth() const { return mWidth; }
    void setWidth(Engine::Int32 width) { mWidth = width; }
    Engine::Int32 getHeight() const { return mHeight; }
    void setHeight(Engine::Int32 height) { mHeight = height; }
    Engine::Int32 getStartX() const { return mStartX; }
    void setStartX(Engine::Int32 x) { mStartX = x; }
    Engine::Int32 getStartY() const { return mStartY; }
    void setStartY(Engine::Int32 y) { mStartY = y; }
    Engine::Int32 getMaxPlayersPerLine() const { return mMaxPlayersPerLine; }
    void setMaxPlayersPerLine(Engine::Int32 count) { mMaxPlayersPerLine = count; }
    // Copies the table fields (id, name, level limit, normal flag, players per line, sizes,
    // entry point) of another map; players, lines, talk NPCs and the twin stay.
    void copyTableFields(const Map& other);

    // Puts a player (pool index) on a line: false for index -1 or a point outside
    // 0..width x 0..height (both bounds inclusive); the point is not stored. kAnyLine takes
    // the first line in ascending number with room below the players-per-line limit, else
    // opens a new line numbered (lines + 1), or the next free number above when an explicit
    // placement already took that one; any other number is used as given, full or missing
    // (then created). A player already in the map leaves his old line first.
    bool addPlayer(Engine::Int32 playerIndex, Engine::Int32 x, Engine::Int32 y,
                   Engine::Int32 defaultLine);
    // Takes a player off his line and the map (the line stays, even empty); false when he is
    // not in the map.
    bool removePlayer(Engine::Int32 playerIndex);
    bool isPlayerInMap(Engine::Int32 playerIndex) const;
    // The player's line; -1 when he is not in the map.
    Engine::Int32 getPlayerLine(Engine::Int32 playerIndex) const;
    const PlayerTable& getAllPlayers() const { return mAllPlayers; }
    const LineTable& getAllLines() const { return mAllPlayersByLine; }
    // Appends the pool index of every player on the line (in no particular order); nothing
    // for a line the map does not have. The list is not emptied first.
    void getLinePlayers(Engine::Int32 lineID, std::vector<Engine::Int32>& playerIdxList) const;
    // A check only: the player is in the map and 0 <= x <= width, 0 <= y <= height.
    bool playerMoveTo(Engine::Int32 playerIdx, Engine::Int32 x, Engine::Int32 y) const;

    bool isTalkNpcInMap(Engine::Int32 npcID) const { return mTalkNpc.count(npcID) != 0; }
    // No effect when the NPC is on the map already.
    void addTalkNpc(Engine::Int32 npcID) { mTalkNpc.emplace(npcID, npcID); }
    const TalkNpcTable& getAllTalkNpc() const { return mTalkNpc; }
    void setTalkNpcs(const TalkNpcTable& npcs) { mTalkNpc = npcs; }
    void clearAllTalkNpc() { mTalkNpc.clear(); }

private:
    // The number a new automatic line gets.
    Engine::Int32 newLineNumber() const;

    // Table fields
    Engine::Int32 mID;
    char mName[64];
    Engine::Int32 mMaxPlayersPerLine;
    Engine::Int32 mWidth;
    Engine::Int32 mHeight;
    Engine::Int32 mStartX;
    Engine::Int32 mStartY;
    Engine::Int32 mLevelLimitation;
    bool mNormalMap;
    // Run-time state; a player index is a key of mAllPlayers exactly when it is a key of the
    // table of the line mAllPlayers gives for it. Lines are never removed.
    TalkNpcTable mTalkNpc;
    PlayerTable mAllPlayers;
    LineTable mAllPlayersByLine;
};
