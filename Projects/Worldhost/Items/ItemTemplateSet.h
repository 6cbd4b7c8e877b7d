#pragma once

#include <map>
#include <memory>
#include <utility>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"

// One row of a suit: the bonus given when mNum pieces are worn.
struct ItemSuitInfo {
    Engine::Int32 mSuitID = 0;
    Engine::Int32 mNum = 0;
    Engine::Int32 mPower = 0;
    Engine::Int32 mAttrType = -1;  // -1: no attribute bonus
    Engine::Int32 mAttrValue = 0;
};

// Item templates of the item settings folder. Main thread only.
class ItemTemplateSet {
public:
    ItemTemplateSet();
    ~ItemTemplateSet();
    ItemTemplateSet(const ItemTemplateSet&) = delete;
    ItemTemplateSet& operator=(const ItemTemplateSet&) = delete;

    // The component while it exists, else null.
    static ItemTemplateSet* getInstance();

    [[nodiscard]] bool loadTemplates(const char* dir);
    // The template of an item, null when none is loaded.
    ItemTemplate* getTemplate(Item::ItemType type, Engine::Int32 itemID);
    // Adds one template (replacing one of the same type and id).
    void addTemplate(Item::ItemType type, Engine::Int32 itemID,
                     std::unique_ptr<ItemTemplate> itemTemplate);
    // Adds one suit row under (mSuitID, mNum), replacing a row with the same key.
    void addItemSuitInfo(const ItemSuitInfo& row);
    // The rows of a suit keyed by the pieces worn; empty for an unknown suit.
    std::map<Engine::Int32, ItemSuitInfo> getItemSuitInfo(Engine::Int32 suitID);
    void clearAllTemplates();

private:
    static ItemTemplateSet* mInstance;

    Engine::ConsoleLogger mLogger;
    std::map<std::pair<Engine::Int32, Engine::Int32>, std::unique_ptr<ItemTemplate>> mTemplates;
    std::map<Engine::Int32, std::map<Engine::Int32, ItemSuitInfo>> mSuits;
};
