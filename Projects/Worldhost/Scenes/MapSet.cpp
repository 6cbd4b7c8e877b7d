/*
 * Loads the map table in two phases and answers lookups by id. Rows are first parsed into a table
 * of their own, and once the last row has passed they are merged into the live one. The merge
 * updates a live map in place, so a pointer from getMap outlasts a reload but not clearAllMaps or
 * the set itself.
 */
#include "Projects/Worldhost/Scenes/MapSet.h"

#include <limits>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Columns of "settings/maps.txt".
enum MapColumn {
    // The values are column positions in the file, counted from 0, so their order has to match the
    // file's.
    MC_ID = 0,
    MC_Name,
    MC_LevelLimitation,
    MC_NormalMap,
    MC_MaxPlayersPerLine,
    MC_Width,
    MC_Height,
    MC_StartX,
    MC_StartY,
};

constexpr Engine::Int32 kDefaultPlayersPerLine = 100;
// Sizes are written in tiles and kept in position units.
constexpr Engine::Int32 kDefaultSize = 3000;
constexpr Engine::Int64 kUnitsPerTile = 100;

// The cell in position units; false when that does not fit an Int32.
bool readSize(const Engine::TabFile& table, Engine::Int32 row, Engine::Int32 col,
              Engine::Int32& out) {
    // The product is formed in 64 bits, so a huge cell is caught below instead of wrapping: 3000
    // tiles give 300000 units, while 21474837 tiles give 2147483700, just past the Int32 maximum
    // of 2147483647.
    const Engine::Int64 units = table.getInteger(row, col, kDefaultSize) * kUnitsPerTile;
    if (units > std::numeric_limits<Engine::Int32>::max() ||
        units < std::numeric_limits<Engine::Int32>::min())
        return false;
    out = static_cast<Engine::Int32>(units);
    return true;
}

}  // namespace

MapSet* MapSet::mInstance = nullptr;

MapSet::MapSet() : mLogger("MapSet") { mInstance = this; }

MapSet::~MapSet() {
    clearAllMaps();
    // If a newer set has taken over the pointer, destroying the older one leaves it alone.
    if (mInstance == this) mInstance = nullptr;
}

MapSet* MapSet::getInstance() { return mInstance; }

bool MapSet::loadMaps(const char* filename) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, filename)) return false;
    MapTable loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto map = std::make_unique<Map>();
        const Engine::Int32 id = table.getInteger(row, MC_ID, 0);
        map->setID(id);
        map->setName(table.getString(row, MC_Name, ""));
        map->setLevelLimitation(table.getInteger(row, MC_LevelLimitation, 0));
        map->setNormalMap(table.getInteger(row, MC_NormalMap, 0) == 1);
        map->setMaxPlayersPerLine(
            table.getInteger(row, MC_MaxPlayersPerLine, kDefaultPlayersPerLine));
        Engine::Int32 width = 0;
        Engine::Int32 height = 0;
        if (!readSize(table, row, MC_Width, width)) {
            // The message counts rows from 1 but columns from 0.
            mLogger.error("Load map %d failed: width at row %d column %d is too large.", id,
                          row + 1, static_cast<int>(MC_Width));
            return false;
        }
        if (!readSize(table, row, MC_Height, height)) {
            mLogger.error("Load map %d failed: height at row %d column %d is too large.", id,
                          row + 1, static_cast<int>(MC_Height));
            return false;
        }
        map->setWidth(width);
        map->setHeight(height);
        map->setStartX(table.getInteger(row, MC_StartX, 0));
        map->setStartY(table.getInteger(row, MC_StartY, 0));
        // Only repeats within this file are refused; an id that is already live is an update.
        if (loaded.count(id) != 0) {
            mLogger.error("Load map %d failed because of id repeated.", id);
            return false;
        }
        loaded[id] = std::move(map);
    }
    // No check below can reject the load any more, so the live table is first touched here.
    for (auto& entry : loaded) {
        auto live = mMaps.find(entry.first);
        if (live == mMaps.end()) {
            mMaps[entry.first] = std::move(entry.second);
        } else {
            // The live map keeps its twin, which scripts may hold, and its players.
            live->second->copyTableFields(*entry.second);
        }
    }
    return true;
}

Map* MapSet::getMap(Engine::Int32 mapID) const {
    auto found = mMaps.find(mapID);
    return found != mMaps.end() ? found->second.get() : nullptr;
}

void MapSet::clearAllMaps() { mMaps.clear(); }
