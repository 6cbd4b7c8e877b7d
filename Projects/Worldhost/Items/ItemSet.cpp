/*
 * Fills pool slots with new items: a catalogue template for the asked type and id supplies the
 * fixed fields, and random draws supply the special id and the attribute percents. The template is
 * looked up before a slot is taken, so an unknown kind costs no slot. Pool bookkeeping comes from
 * LoosePool, templates from ItemTemplateSet and draws from WorldRandom.
 */
#include "Projects/Worldhost/Items/ItemSet.h"

#include <ctime>
#include <string>

#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Script/ItemProxy.h"
#include "Projects/Worldhost/WorldRandom.h"

namespace {

// The percent of an attribute whose weight has no roll range.
const Engine::Int32 kUnrolledPercent = 100;

}  // namespace

ItemSet::ItemSet() : LoosePool("ItemSet", "item"), mLogger("ItemSet") {}

Engine::Int32 ItemSet::createItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    return addItem(type, itemID, uuid);
}

Engine::Int32 ItemSet::addItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    // An unsized or full pool is refused without a log line, before the catalogue is asked.
    if (getTotal() == 0 || getUsed() >= getTotal()) return -1;
    ItemTemplateSet* catalogue = ItemTemplateSet::getInstance();
    if (catalogue == nullptr) {
        mLogger.error("ItemTemplateSet instance is invalid.");
        return -1;
    }
    const ItemTemplate* itemTemplate = catalogue->getTemplate(type, itemID);
    if (itemTemplate == nullptr) {
        mLogger.error("ItemTemplate %d:%d is invalid.", static_cast<Engine::Int32>(type), itemID);
        return -1;
    }
    // The twin is made before the fields are set: its script constructor sees a bare item.
    const Engine::Int32 index =
        takeSlot(uuid, Item::getScriptClassName(itemTemplate->getItemType()));
    // The index from takeSlot is checked through this lookup: a null item means no slot was
    // obtained.
    Item* item = getItem(index);
    if (item == nullptr) return -1;
    const Engine::Int32 now = static_cast<Engine::Int32>(std::time(nullptr));
    item->updateTemplate(itemTemplate);
    item->setNum(1);
    if (itemTemplate->getAvailableTime() != 0) {
        item->setAvailableTime(now + itemTemplate->getAvailableTime());
    }
    item->setLevelLimitation(itemTemplate->getLevelLimitation());
    item->setSuitID(itemTemplate->getSuitID());
    const bool wearable = type == Item::IMT_Weapon || type == Item::IMT_Armor;
    item->setSpecialID(wearable && itemTemplate->getSpecialType() != 0
                           ? catalogue->createItemSpecialID(itemTemplate->getSpecialType())
                           : 0);
    for (const auto& entry : itemTemplate->getItemAttribute()) {
        // Works on a copy, because the template's weight describes a roll range while the item's
        // weight holds the percent rolled from it. Writing to the template would spoil the range
        // for later items.
        Item::ItemAttribute rolled = entry.second;
        Engine::Int32 low = 0;
        Engine::Int32 high = 0;
        rolled.mWeight = Item::getAttrPer(entry.second.mWeight, low, high)
                             ? WorldRandom::draw(low, high)
                             : kUnrolledPercent;
        item->setItemAttribute(entry.first, rolled);
    }
    return index;
}
