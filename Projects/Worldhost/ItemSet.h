#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Item.h"

// The fixed pool of items, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class ItemSet {
public:
    ItemSet();
    ~ItemSet();
    ItemSet(const ItemSet&) = delete;
    ItemSet& operator=(const ItemSet&) = delete;

    static ItemSet* getInstance();

    // Builds maxItems free slots.
    [[nodiscard]] bool initItems(Engine::Int32 maxItems);
    // Releases every item (and its twin).
    void clearItems();

    // Takes a slot for an item of that type and id with the given UUID (a new one when null)
    // and count 1 and gives it its twin (class "Item" + the type's name); -1 when the pool is
    // full or the twin cannot be made (the script error is printed and the slot given back).
    // Without a running interpreter the item is made without a twin.
    Engine::Int32 createItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid);
    Engine::Int32 addItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid);
    // Drops the item's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removeItem(Engine::Int32 index);

    Item* getItem(Engine::Int32 index) const;
    Item* getItemByUUID(const char* uuid) const;
    Engine::Int32 getUsed() const { return static_cast<Engine::Int32>(mByUUID.size()); }
    Engine::Int32 getTotal() const { return static_cast<Engine::Int32>(mItems.size()); }

private:
    Engine::ConsoleLogger mLogger;
    std::vector<std::unique_ptr<Item>> mItems;
    std::vector<bool> mUsed;
    std::vector<Engine::Int32> mFree;  // free slots, the next one last
    std::map<std::string, Engine::Int32> mByUUID;
};
