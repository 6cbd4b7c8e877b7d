/*
 * Loads dungeons from a table and finds them by id or by battle. A load first builds a separate
 * set from the rows and merges it into the live dungeons only once every row has passed, then
 * rebuilds both indexes from the result. The lookups read what the last successful load left.
 */
#include "Projects/Worldhost/Scenes/DungeonSet.h"

#include <new>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

// Columns of "dungeon.txt" that the server reads; the others belong to the client.
enum DungeonColumn {
    DC_ID = 0,
    DC_Name = 1,
    DC_Type = 8,
    DC_LevelLimitation = 9,
    DC_PreTask = 10,
    DC_Degree = 14,
    DC_BattleID = 19,
    DC_Count = 21,
    DC_RewardExperience = 22,
    DC_RewardMoney = 23,
    DC_RewardID = 24,
    DC_Vitality = 25,
    DC_MinTime = 30,
};

// Going through the setters applies their limits: a vitality of -5 in the table is stored as 0,
// and a long name is cut to fit.
void fillFromRow(Dungeon& dungeon, const Engine::TabFile& table, Engine::Int32 row) {
    dungeon.setID(table.getInteger(row, DC_ID, 0));
    dungeon.setName(table.getString(row, DC_Name, ""));
    dungeon.setDungeonType(static_cast<Dungeon::DungeonType>(table.getInteger(row, DC_Type, 0)));
    dungeon.setLevelLimitation(table.getInteger(row, DC_LevelLimitation, 0));
    dungeon.setPreTask(table.getInteger(row, DC_PreTask, 0));
    dungeon.setDungeonDegree(
        static_cast<Dungeon::DungeonDegree>(table.getInteger(row, DC_Degree, 0)));
    dungeon.setBattleID(table.getInteger(row, DC_BattleID, 0));
    dungeon.setCount(table.getInteger(row, DC_Count, 0));
    dungeon.setRewardExperience(table.getInteger(row, DC_RewardExperience, 0));
    dungeon.setRewardMoney(table.getInteger(row, DC_RewardMoney, 0));
    dungeon.setRewardID(table.getInteger(row, DC_RewardID, 0));
    dungeon.setVitalityNeeded(table.getInteger(row, DC_Vitality, 0));
    dungeon.setMinTime(table.getInteger(row, DC_MinTime, 0));
}

}  // namespace

DungeonSet* DungeonSet::mInstance = nullptr;

DungeonSet::DungeonSet() : mLogger("DungeonSet") { mInstance = this; }

DungeonSet::~DungeonSet() {
    // If a newer set has registered itself since, it stays registered when this older one is
    // destroyed.
    if (mInstance == this) mInstance = nullptr;
    clearAllDungeons();
}

DungeonSet* DungeonSet::getInstance() { return mInstance; }

bool DungeonSet::loadDungeons(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;

    // Staging area: an early return below destroys what was built so far and leaves the live
    // dungeons and indexes untouched.
    std::unordered_map<Engine::Int32, std::unique_ptr<Dungeon>> loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, DC_ID, 0);
        std::unique_ptr<Dungeon> dungeon(new (std::nothrow) Dungeon(id));
        if (!dungeon) {
            mLogger.error("No more memory.");
            return false;
        }
        fillFromRow(*dungeon, table, row);
        // Catches repeats within the file only; an id that is already live is no error and is
        // handled by the merge below.
        if (loaded.count(id) != 0) {
            mLogger.error("Dungeon id %d already exists.", id);
            return false;
        }
        loaded.emplace(id, std::move(dungeon));
    }

    for (auto& entry : loaded) {
        // With 1 and 2 live and 2 and 3 in the file, 1 stays as it is, 2 is overwritten in place
        // and 3 is moved in. Overwriting keeps the object's address, so pointers from getDungeon
        // stay valid across a reload.
        auto live = mDungeons.find(entry.first);
        if (live == mDungeons.end()) {
            mDungeons.emplace(entry.first, std::move(entry.second));
        } else {
            live->second->copyFields(*entry.second);
        }
    }
    // Destroys the staged dungeons that were only copied from, along with their script objects;
    // the moved ones left null pointers behind.
    loaded.clear();

    // From scratch, so a dungeon that moved to another battle is listed under the new one only.
    mDungeonList.clear();
    mBattle.clear();
    for (const auto& entry : mDungeons) {
        const Engine::Int32 battleID = entry.second->getBattleID();
        mDungeonList[entry.first] = battleID;
        // The inner map serves as a set: if dungeons 3 and 5 both have battle 7, mBattle[7] holds
        // the keys 3 and 5.
        mBattle[battleID][entry.first] = 0;
    }
    return true;
}

// The set keeps ownership; the pointer is good until clearAllDungeons or the set's destruction.
Dungeon* DungeonSet::getDungeon(Engine::Int32 dungeonID) const {
    auto it = mDungeons.find(dungeonID);
    return it == mDungeons.end() ? nullptr : it->second.get();
}

std::vector<Engine::Int32> DungeonSet::getDungeonList() const {
    std::vector<Engine::Int32> ids;
    ids.reserve(mDungeons.size());
    for (const auto& entry : mDungeons) ids.push_back(entry.first);
    return ids;
}

std::vector<Engine::Int32> DungeonSet::getDungeonListByBattle(Engine::Int32 battleID) const {
    std::vector<Engine::Int32> ids;
    auto it = mBattle.find(battleID);
    if (it == mBattle.end()) return ids;
    ids.reserve(it->second.size());
    for (const auto& entry : it->second) ids.push_back(entry.first);
    return ids;
}

void DungeonSet::clearAllDungeons() {
    mDungeons.clear();
    mDungeonList.clear();
    mBattle.clear();
}
