#include "Projects/Worldhost/Items/EquipmentInfoWriter.h"

#include <cstring>

#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/ProtocolData.h"

void buildEquipmentInfo(Item* item, Engine::Int32 position, char* buffer, Engine::Int32& offset) {
    if (item == nullptr) return;
    const Item::AttributeTable attributes = item->getItemAttribute();
    RoleEquipmentInfo info{};
    info.mPosition = static_cast<Engine::Int8>(position);
    info.mItem.mItemIndex = item->getIndex();
    info.mItem.mType = item->getItemType();
    info.mItem.mID = item->getID();
    info.mItem.mQuality = item->getQuality();
    info.mItem.mSpar = item->getSpar();
    info.mItem.mSuitID = item->getSuitID();
    // Items carry no special id until the item catalogue gives them one.
    info.mItem.mSpecialID = 0;
    info.mItem.mAvailableTime = item->getAvailableTime();
    info.mItem.mItemNum = static_cast<Engine::UInt16>(item->getNum());
    info.mItem.mPosition = static_cast<Engine::UInt16>(position);
    info.mItem.mAttrNum = static_cast<Engine::Int8>(attributes.size());
    std::memcpy(buffer + offset, &info, sizeof(info));
    offset += static_cast<Engine::Int32>(sizeof(info));
    for (const auto& entry : attributes) {
        ItemAttribute attribute{};
        attribute.mAttrType = static_cast<Engine::Int8>(entry.first);
        attribute.mBase = entry.second.mBase;
        attribute.mAdd = entry.second.mAdd;
        attribute.mPercent = entry.second.mWeight;
        std::memcpy(buffer + offset, &attribute, sizeof(attribute));
        offset += static_cast<Engine::Int32>(sizeof(attribute));
    }
}
