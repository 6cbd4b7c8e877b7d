#include "Projects/Worldhost/Items/ItemUse.h"

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/WorldRandom.h"

namespace ItemUse {

namespace {

// Item attribute ids run 0..6.
const Engine::Int32 kAttributeIDs = 7;

}  // namespace

Player* boundPlayer(GameClient* client) {
    PlayerSet* players = PlayerSet::getInstance();
    if (client == nullptr || players == nullptr) return nullptr;
    return players->getPlayer(client->getPlayerIndex());
}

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
    Item::AttributeTable attributes;
    for (Engine::Int32 attribute = 0; attribute < kAttributeIDs; ++attribute) {
        auto value = kind->getItemAttributeByAttr(attribute);
        if (value.mBase == 0 && value.mAdd == 0) continue;
        value.mWeight = 100;
        attributes[attribute] = value;
    }
    item->setItemAttribute(attributes);
    return true;
}

Engine::Int32 drawIndex(Engine::Int32 count) {
    return count > 0 ? WorldRandom::draw(0, count - 1) : 0;
}

}  // namespace ItemUse
