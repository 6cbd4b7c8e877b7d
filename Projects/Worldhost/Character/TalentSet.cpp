/*
 * Reads the talent table into a staging map and merges that into the live one, from which
 * getTalent looks up records by id. The constructor registers the object as the instance that
 * getInstance returns.
 */
#include "Projects/Worldhost/Character/TalentSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"

TalentSet* TalentSet::mInstance = nullptr;

TalentSet::TalentSet() : mLogger("TalentSet") { mInstance = this; }

TalentSet::~TalentSet() {
    clearTemplates();
    // Only the registered object unregisters itself, so a newer instance stays reachable.
    if (mInstance == this) mInstance = nullptr;
}

TalentSet* TalentSet::getInstance() { return mInstance; }

bool TalentSet::loadTemplates(const char* path) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path)) return false;
    // Rows are collected here first, so a repeated id can end the load before the live table is
    // touched.
    std::unordered_map<Engine::Int32, std::unique_ptr<Talent>> loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        auto talent = std::make_unique<Talent>();
        talent->setID(table.getInteger(row, 0, 0));
        talent->setName(table.getString(row, 1, ""));
        talent->setPowerCos(table.getInteger(row, 2, 0));
        talent->setType(table.getInteger(row, 3, 0));
        talent->setJobLimit(table.getInteger(row, 4, 0));
        talent->setLevelLimit(table.getInteger(row, 5, 0));
        talent->setLevel(table.getInteger(row, 6, 0));
        if (loaded.count(talent->getID()) != 0) {
            mLogger.error("Talent id %d already exists.", talent->getID());
            return false;
        }
        const Engine::Int32 id = talent->getID();
        loaded[id] = std::move(talent);
    }
    // A known id is overwritten in place to keep its address, and a new id moves in. Ids missing
    // from the file keep their old record.
    for (auto& entry : loaded) {
        auto found = mTalents.find(entry.first);
        if (found != mTalents.end()) {
            *found->second = *entry.second;
        } else {
            mTalents[entry.first] = std::move(entry.second);
        }
    }
    return true;
}

// Destroys the records, so pointers obtained from getTalent must not be used afterwards.
void TalentSet::clearTemplates() { mTalents.clear(); }

const Talent* TalentSet::getTalent(Engine::Int32 id) const {
    auto found = mTalents.find(id);
    return found != mTalents.end() ? found->second.get() : nullptr;
}
