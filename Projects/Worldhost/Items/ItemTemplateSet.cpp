#include "Projects/Worldhost/Items/ItemTemplateSet.h"

#include "Projects/Worldhost/SettingsLoader.h"

ItemTemplateSet* ItemTemplateSet::mInstance = nullptr;

ItemTemplateSet::ItemTemplateSet() : mLogger("ItemTemplateSet") { mInstance = this; }

ItemTemplateSet::~ItemTemplateSet() {
    if (mInstance == this) mInstance = nullptr;
}

ItemTemplateSet* ItemTemplateSet::getInstance() { return mInstance; }

bool ItemTemplateSet::loadTemplates(const char* dir) {
    return SettingsLoader::checkFolder(mLogger, dir);
}

ItemTemplate* ItemTemplateSet::getTemplate(Item::ItemType type, Engine::Int32 itemID) {
    auto it = mTemplates.find(std::make_pair(static_cast<Engine::Int32>(type), itemID));
    return it == mTemplates.end() ? nullptr : it->second.get();
}

void ItemTemplateSet::addTemplate(Item::ItemType type, Engine::Int32 itemID,
                                  std::unique_ptr<ItemTemplate> itemTemplate) {
    if (itemTemplate == nullptr) return;
    mTemplates[std::make_pair(static_cast<Engine::Int32>(type), itemID)] = std::move(itemTemplate);
}

void ItemTemplateSet::addItemSuitInfo(const ItemSuitInfo& row) {
    mSuits[row.mSuitID][row.mNum] = row;
}

std::map<Engine::Int32, ItemSuitInfo> ItemTemplateSet::getItemSuitInfo(Engine::Int32 suitID) {
    auto it = mSuits.find(suitID);
    return it == mSuits.end() ? std::map<Engine::Int32, ItemSuitInfo>() : it->second;
}

void ItemTemplateSet::clearAllTemplates() {
    mTemplates.clear();
    mSuits.clear();
}
