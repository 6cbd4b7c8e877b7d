/*
 * Holds the shops by id and fills them from a table file in a settings folder. A load has two
 * phases: each row becomes a new Shop in a local map, and the registry is touched only after the
 * last row has passed. Each row's talk NPC is checked against NpcSet, so the NPCs have to be there
 * first. The constructor publishes the object through a static pointer, which getInstance() hands
 * out.
 */
#include "Projects/Worldhost/Items/ShopSet.h"

#include <string>

#include "Engine/FileUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Scenes/NpcSet.h"
#include "Projects/Worldhost/SettingsLoader.h"

namespace {

constexpr const char* kShopsFile = "shops.txt";

enum ShopColumn {
    SC_ID = 0,
    SC_TalkNpcID,
    SC_Name,
    SC_CommodityFile,
};

}  // namespace

ShopSet* ShopSet::mInstance = nullptr;

ShopSet::ShopSet() : mLogger("ShopSet") { mInstance = this; }

ShopSet::~ShopSet() {
    clearAllShops();
    // If another ShopSet was constructed later, the pointer already names that one and must
    // survive this destructor.
    if (mInstance == this) mInstance = nullptr;
}

ShopSet* ShopSet::getInstance() { return mInstance; }

Shop* ShopSet::getShop(Engine::Int32 id) const {
    auto found = mShops.find(id);
    return found != mShops.end() ? found->second.get() : nullptr;
}

void ShopSet::clearAllShops() { mShops.clear(); }

bool ShopSet::isConfigReady(const char* folder) {
    if (folder == nullptr) return false;
    // The two texts are simply joined, so the folder must end with its separator: "data" would
    // give "datashops.txt".
    return Engine::FileUtils::canAccessPath((std::string(folder) + kShopsFile).c_str());
}

bool ShopSet::loadShops(const char* folder) {
    if (NpcSet::getInstance() == nullptr || folder == nullptr) return false;
    const std::string path = std::string(folder) + kShopsFile;
    Engine::TabFile table;
    if (!SettingsLoader::loadTable(table, mLogger, path.c_str())) return false;
    ShopMap loaded;
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 id = table.getInteger(row, SC_ID, 0);
        const Engine::Int32 talkNpcID = table.getInteger(row, SC_TalkNpcID, 0);
        if (!NpcSet::getInstance()->isValid(talkNpcID)) {
            mLogger.error("Load shop %d failed because of talknpc id %d invalid.", id, talkNpcID);
            return false;
        }
        auto shop = std::make_unique<Shop>();
        shop->setID(id);
        shop->setTalkNpcID(talkNpcID);
        shop->setName(table.getString(row, SC_Name, ""));
        const std::string commodityFile =
            std::string(folder) + table.getString(row, SC_CommodityFile, "");
        if (!shop->loadShop(commodityFile.c_str())) return false;
        // Only ids of this file count as repeated; an id that is already in the registry is an
        // update, handled below.
        if (loaded.count(id) != 0) {
            mLogger.error("Load shop failed because of id %d repeated.", id);
            return false;
        }
        loaded[id] = std::move(shop);
    }
    for (auto& entry : loaded) {
        Shop* registered = getShop(entry.first);
        if (registered == nullptr) {
            // Ownership moves to the registry, leaving a null pointer in loaded that is not
            // visited again.
            mShops[entry.first] = std::move(entry.second);
            continue;
        }
        // The registered shop keeps its twin, which scripts may hold.
        registered->setName(entry.second->getName());
        registered->setID(entry.second->getID());
        registered->setTalkNpcID(entry.second->getTalkNpcID());
        registered->setAllCommodities(entry.second->getAllCommodities());
    }
    return true;
}
