/*
 * Keeps the names of talk NPCs by id: a load fills a separate table and swaps it in after the last
 * row, and the lookups read whichever table is current.
 */
#include "Projects/Worldhost/Scenes/NpcSet.h"

#include "Engine/TabFile.h"
#include "Projects/Worldhost/SettingsLoader.h"
#include "Projects/Worldhost/Social/NameFilter.h"

namespace {

enum NpcColumn {
    NC_ID = 0,
    NC_Name,
};

}  // namespace

NpcSet* NpcSet::mInstance = nullptr;

NpcSet::NpcSet() : mLogger("TalkNpcSet") { mInstance = this; }

NpcSet::~NpcSet() {
    if (mInstance == this) mInstance = nullptr;
}

NpcSet* NpcSet::getInstance() { return mInstance; }

bool NpcSet::loadTalkNpcTable(const char* filename) {
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, filename)) return false;
    NpcTable loaded;
    NameFilter* filter = NameFilter::getInstance();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, NC_ID, 0);
        const char* name = table.getString(row, NC_Name, "");
        // emplace keeps the first entry and reports false for an id already present, so the
        // insertion is also the duplicate check.
        if (!loaded.emplace(id, name).second) {
            mLogger.error("Load talk npc info failed because of id %d repeated.", id);
            return false;
        }
        if (filter != nullptr) filter->addMaskWord(name);
    }
    mTalkNpc.swap(loaded);
    return true;
}

void NpcSet::clearAllTalkNpc() { mTalkNpc.clear(); }

const char* NpcSet::getNpcName(Engine::Int32 npcID) const {
    auto found = mTalkNpc.find(npcID);
    // The pointer belongs to the table entry, so it must not be kept across a later load or clear.
    return found != mTalkNpc.end() ? found->second.c_str() : "";
}
