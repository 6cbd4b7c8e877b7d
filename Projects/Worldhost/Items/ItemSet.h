#pragma once

#include "Engine/ConsoleLogger.h"
#include "Engine/Types.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/LoosePool.h"

// The fixed pool of items, sized once at start-up; slots are reused, never moved. Reachable
// through getInstance() while it exists. Main thread only (or under the script lock: taking
// and freeing slots creates and releases twins).
class ItemSet : public LoosePool<Item> {
public:
    ItemSet();

    static ItemSet* getInstance() { return static_cast<ItemSet*>(instance()); }

    // Builds maxItems free slots.
    [[nodiscard]] bool initItems(Engine::Int32 maxItems) { return initSlots(maxItems); }
    // Releases every item (and its twin).
    void clearItems() { clearSlots(); }

    // Takes a slot for an item of the catalogue's kind (type, id) with the given UUID (a new
    // one when null): count 1, the template's fields, usable-from time and level limit, a
    // special id drawn for weapons and armour, and each template attribute with a percent
    // rolled in its weight's range (100 when the weight has none); then its twin (class
    // "Item" + the type's name). -1 when the pool is full, the catalogue lacks the kind
    // (logged) or the twin cannot be made (the script error is printed); no slot is lost.
    // Without a running interpreter the item is made without a twin.
    Engine::Int32 createItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid);
    Engine::Int32 addItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid);
    // Drops the item's UUID entry, clears it and frees the slot; a free or unknown slot is
    // ignored.
    void removeItem(Engine::Int32 index) { freeSlot(index); }
    // removeItem of the item with that UUID; nothing when absent.
    void removeItemByUUID(const char* uuid) {
        if (Item* item = getItemByUUID(uuid)) removeItem(item->getIndex());
    }

    // The item takes the new template (its kind's fields follow it).
    void updateItem(Item* item, const ItemTemplate* oldTemplate, const ItemTemplate* newTemplate) {
        (void)oldTemplate;
        if (item != nullptr) item->updateTemplate(newTemplate);
    }

    Item* getItem(Engine::Int32 index) const { return getObject(index); }
    Item* getItemByUUID(const char* uuid) const { return getObjectByUUID(uuid); }

private:
    Engine::ConsoleLogger mLogger;
};
