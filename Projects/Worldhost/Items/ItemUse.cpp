#include "Projects/Worldhost/Items/ItemUse.h"

#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/WorldRandom.h"

namespace ItemUse {

namespace {

// The percent of an attribute that is not rolled.
const Engine::Int32 kUnrolledPercent = 100;

}  // namespace

Item* poolItem(Engine::Int32 index) {
    ItemSet* items = ItemSet::getInstance();
    return items != nullptr ? items->getItem(index) : nullptr;
}

bool canUse(Item* item) { return item != nullptr && item->canUse(); }

bool doUse(Item* item) { return item != nullptr && item->doUse(); }

Engine::Int32 sellPrice(const Item* item) { return item != nullptr ? item->getSellPrice() : 0; }

bool retemplate(Item* item, Engine::Int32 type, Engine::Int32 itemID) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    const ItemTemplate* kind =
        item != nullptr && catalogue != nullptr
            ? catalogue->getTemplate(static_cast<Item::ItemType>(type), itemID)
            : nullptr;
    if (kind == nullptr) return false;
    item->updateTemplate(kind);
    // Every attribute the kind lists, those of base and add 0 as well.
    Item::AttributeTable attributes = kind->getItemAttribute();
    for (auto& entry : attributes) entry.second.mWeight = kUnrolledPercent;
    item->setItemAttribute(attributes);
    return true;
}

Engine::Int32 drawIndex(Engine::Int32 count) {
    return count > 0 ? WorldRandom::draw(0, count - 1) : 0;
}

}  // namespace ItemUse
