#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"

namespace Engine {
class TabFile;
}

// The item catalogue: one template per item kind (type, id), the suit bonus table and the
// special-effect lists, read from the nine tables of the item settings folder. Loaded at
// start-up and read-only afterwards; a second load merges into the live templates, which
// keep their addresses. Main thread only.
class ItemTemplateSet {
public:
    // One row of a suit: the bonus given when mNum pieces of the suit are worn.
    struct SuitInfo {
        Engine::Int32 mSuitID = 0;
        Engine::Int32 mNum = 0;
        Engine::Int32 mPower = 0;
        Engine::Int32 mAttrType = -1;  // an attribute id 0..6; anything else raises nothing
        Engine::Int32 mAttrValue = 0;  // percent
    };
    typedef std::map<Engine::Int32, std::unique_ptr<ItemTemplate>> TemplateMap;
    typedef std::map<Engine::Int32, SuitInfo> SuitMap;

    ItemTemplateSet();
    ~ItemTemplateSet();
    ItemTemplateSet(const ItemTemplateSet&) = delete;
    ItemTemplateSet& operator=(const ItemTemplateSet&) = delete;

    // The component while it exists, else null.
    static ItemTemplateSet* getInstance();

    // Reads the nine tables of folder (which ends with "/") in their fixed order; false on
    // the first failure, logged with file, row and column. Suits and specials are installed
    // file by file; item templates are merged only after every item file has loaded.
    [[nodiscard]] bool loadTemplates(const char* folder);
    // True when all nine files of folder can be reached; logs the first missing one.
    bool isConfigReady(const char* folder);
    // Deletes every template (the suit and special tables stay).
    void clearAllTemplates();

    // The template of an item kind, null when absent.
    ItemTemplate* getTemplate(Item::ItemType type, Engine::Int32 itemID);
    // The id -> template map of a type (empty for an absent type).
    const TemplateMap& getTemplates(Item::ItemType type) const;
    // Adds one template under (type, id), which it takes as its own type and id; an existing
    // template of that kind takes the new one's fields and keeps its address.
    void addTemplate(Item::ItemType type, Engine::Int32 itemID,
                     std::unique_ptr<ItemTemplate> itemTemplate);

    // Adds one suit row under (mSuitID, mNum), replacing a row with the same key.
    void addItemSuitInfo(const SuitInfo& row);
    // The rows of a suit keyed by the pieces worn; empty for an unknown suit.
    const SuitMap& getItemSuitInfo(Engine::Int32 suitID) const;
    // The power of a suit row, 0 when absent.
    Engine::Int32 getItemSuitPower(Engine::Int32 suitID, Engine::Int32 num) const;
    // The power of a special id, 0 when absent.
    Engine::Int32 getItemSpePower(Engine::Int32 specialID) const;
    // A special id drawn from the list of the special type (world random draw); 0 when the
    // type has no list.
    Engine::Int32 createItemSpecialID(Engine::Int32 specialType) const;

private:
    typedef std::map<Engine::Int32, TemplateMap> TypeMap;

    static ItemTemplateSet* mInstance;

    bool loadSuits(const std::string& path);
    bool loadSpecials(const std::string& path);
    bool loadItems(const std::string& path, TypeMap& fresh);
    void merge(TypeMap& fresh);

    Engine::ConsoleLogger mLogger;
    TypeMap mItemTemplates;
    std::map<Engine::Int32, SuitMap> mItemSuits;
    std::map<Engine::Int32, std::vector<Engine::Int32>> mItemSpecials;
    std::map<Engine::Int32, Engine::Int32> mItemSpecialPower;
};
