#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Scenes/Dungeon.h"

// The dungeons by id, with an index from battle id to dungeons. Owns the dungeons. Main thread
// only (or under the script lock, as dungeons carry twins).
class DungeonSet {
public:
    DungeonSet();
    ~DungeonSet();
    DungeonSet(const DungeonSet&) = delete;
    DungeonSet& operator=(const DungeonSet&) = delete;

    // The component while it exists, else null.
    static DungeonSet* getInstance();

    // Reads the dungeon table. A new id is added; a live id takes the row's fields and keeps its
    // twin; live ids absent from the file stay. False (live table unchanged) when the file
    // cannot be read or an id repeats in it. The battle index is rebuilt from the live dungeons.
    [[nodiscard]] bool loadDungeons(const char* path);
    // Null for an id that is not in the table.
    Dungeon* getDungeon(Engine::Int32 dungeonID) const;
    // Every dungeon id, in no particular order.
    std::vector<Engine::Int32> getDungeonList() const;
    // The ids of the dungeons with that battle id; empty when none.
    std::vector<Engine::Int32> getDungeonListByBattle(Engine::Int32 battleID) const;
    // Deletes every dungeon (and its twin) and empties the indexes.
    void clearAllDungeons();

private:
    static DungeonSet* mInstance;

    // Dungeon id -> dungeon.
    std::unordered_map<Engine::Int32, std::unique_ptr<Dungeon>> mDungeons;
    // Dungeon id -> battle id.
    std::unordered_map<Engine::Int32, Engine::Int32> mDungeonList;
    // Battle id -> the ids of its dungeons (values 0).
    std::unordered_map<Engine::Int32, std::unordered_map<Engine::Int32, Engine::Int32>> mBattle;
    Engine::ConsoleLogger mLogger;
};
