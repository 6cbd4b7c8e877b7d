#include "Projects/Worldhost/Items/ItemUse.h"

#include <boost/python.hpp>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "Dependencies/Include/PyProxy.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"

namespace ItemUse {

namespace {

// Item attribute ids run 0..6.
const Engine::Int32 kAttributeIDs = 7;

std::map<std::pair<Engine::Int32, Engine::Int32>, Engine::Int32>& prices() {
    static std::map<std::pair<Engine::Int32, Engine::Int32>, Engine::Int32> table;
    return table;
}

Player* ownerOf(const Item* item) {
    if (item->getPlayerUUID()[0] == '\0') return nullptr;
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr ? players->getPlayerByUUID(item->getPlayerUUID()) : nullptr;
}

// Calls a method of the item's twin with the owner's twin; false on a script error.
bool askTwin(Item* item, const char* method) {
    if (item == nullptr) return false;
    // The script may consume the item (and so release its twin) while it runs.
    boost::python::object twin = item->getPyObject();
    if (twin.is_none()) return false;
    Player* owner = ownerOf(item);
    if (owner == nullptr) return false;
    try {
        return boost::python::extract<bool>(twin.attr(method)(owner->getPyObject()))();
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
}

}  // namespace

bool canUse(Item* item) {
    if (item == nullptr) return false;
    const Engine::Int32 from = item->getAvailableTime();
    if (from != 0 && static_cast<std::time_t>(from) > std::time(nullptr)) return false;
    return askTwin(item, "canUse");
}

bool doUse(Item* item) { return askTwin(item, "doUse"); }

Engine::Int32 sellPrice(const Item* item) {
    if (item == nullptr) return 0;
    auto found = prices().find({item->getItemType(), item->getID()});
    return found != prices().end() ? found->second : 0;
}

void setSellPrice(Engine::Int32 type, Engine::Int32 itemID, Engine::Int32 price) {
    prices()[{type, itemID}] = price;
}

void clearSellPrices() { prices().clear(); }

bool retemplate(Item* item, Engine::Int32 type, Engine::Int32 itemID) {
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    const ItemTemplate* kind =
        item != nullptr && catalogue != nullptr
            ? catalogue->getTemplate(static_cast<Item::ItemType>(type), itemID)
            : nullptr;
    if (kind == nullptr) return false;
    item->setID(itemID);
    Item::AttributeTable attributes;
    for (Engine::Int32 attribute = 0; attribute < kAttributeIDs; ++attribute) {
        auto value = kind->getItemAttributeByAttr(attribute);
        if (value.mBase == 0 && value.mAdd == 0) continue;
        value.mPercent = 100;
        attributes[attribute] = value;
    }
    item->setItemAttribute(attributes);
    return true;
}

Engine::Int32 drawIndex(Engine::Int32 count) { return count > 0 ? std::rand() % count : 0; }

}  // namespace ItemUse
