/*
 * Initialises and resets an item and turns its type number into the name used for its script
 * class.
 */
#include "Projects/Worldhost/Item.h"

namespace {

// Type names by type value 0..7.
const char* const kTypeNames[] = {"Unknown",    "Weapon",   "Armor",  "Box",
                                  "Consumable", "Material", "Talent", "Stone"};
const Engine::Int32 kTypeNameCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

}  // namespace

Item::Item() : mType(IMT_Unknown), mNum(0) {}

const char* Item::getTypeName(Engine::Int32 type) {
    // Also catches IMT_Unknown, whose value -1 would index before the table.
    if (type < 0 || type >= kTypeNameCount) {
        return kTypeNames[0];
    }
    return kTypeNames[type];
}

void Item::clear() {
    PoolObject::clear();
    mType = IMT_Unknown;
    mNum = 0;
}
