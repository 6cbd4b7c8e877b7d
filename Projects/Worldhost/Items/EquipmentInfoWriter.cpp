/*
 * Packs an item into a byte buffer as an optional position byte, a fixed ItemInfo and one
 * ItemAttribute per attribute. The offset is both the place to write and the running length, so
 * consecutive calls lay records end to end.
 */
#include "Projects/Worldhost/Items/EquipmentInfoWriter.h"

#include <cstring>

#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/SharedRecords.h"

void writeItemInfo(Item* item, Engine::Int32 position, char* buffer, Engine::Int32& offset) {
    if (item == nullptr) return;
    // Fetched once, so the count in the header and the records after it come from the same table.
    const Item::AttributeTable attributes = item->getItemAttribute();
    ItemInfo info{};
    info.mItemIndex = item->getIndex();
    info.mType = item->getItemType();
    info.mID = item->getID();
    info.mQuality = item->getQuality();
    info.mSpar = item->getSpar();
    info.mSuitID = item->getSuitID();
    info.mSpecialID = item->getSpecialID();
    info.mAvailableTime = item->getAvailableTime();
    info.mItemNum = static_cast<Engine::UInt16>(item->getNum());
    info.mPosition = static_cast<Engine::UInt16>(position);
    // A reader needs this count to know how many ItemAttribute records follow.
    info.mAttrNum = static_cast<Engine::Int8>(attributes.size());
    // Copied bytewise because the offset need not be aligned for the structure.
    std::memcpy(buffer + offset, &info, sizeof(info));
    offset += static_cast<Engine::Int32>(sizeof(info));
    for (const auto& entry : attributes) {
        ItemAttribute attribute{};
        attribute.mAttrType = static_cast<Engine::Int8>(entry.first);
        attribute.mBase = entry.second.mBase;
        attribute.mAdd = entry.second.mAdd;
        // The rolled percent of the item.
        attribute.mPercent = entry.second.mWeight;
        std::memcpy(buffer + offset, &attribute, sizeof(attribute));
        offset += static_cast<Engine::Int32>(sizeof(attribute));
    }
}

void buildEquipmentInfo(Item* item, Engine::Int32 position, char* buffer, Engine::Int32& offset) {
    if (item == nullptr) return;
    // RoleEquipmentInfo: the position byte, then the item's record.
    buffer[offset] = static_cast<char>(static_cast<Engine::Int8>(position));
    // The record starts right after the byte: from offset 0 the position lies at 0 and ItemInfo at
    // 1, which repeats the position in 16 bits.
    offset += static_cast<Engine::Int32>(sizeof(RoleEquipmentInfo::mPosition));
    writeItemInfo(item, position, buffer, offset);
}
