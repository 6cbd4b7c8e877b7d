#include "Projects/Worldhost/Items/ItemSet.h"

#include <string>

#include "Projects/Worldhost/Script/ItemProxy.h"

Engine::Int32 ItemSet::createItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    return addItem(type, itemID, uuid);
}

Engine::Int32 ItemSet::addItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    std::string className = std::string(Item::kScriptClassPrefix) + Item::getTypeName(type);
    Engine::Int32 index = takeSlot(uuid, className.c_str());
    if (index >= 0) {
        Item* item = getItem(index);
        item->setItemType(type);
        item->setID(itemID);
        item->setNum(1);
    }
    return index;
}
