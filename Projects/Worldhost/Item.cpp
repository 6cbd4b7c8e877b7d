#include "Projects/Worldhost/Item.h"

#include <string>

#include "Projects/Worldhost/ItemProxy.h"
#include "Projects/Worldhost/PyText.h"

namespace {

// Type names by type value 0..7.
const char* const kTypeNames[] = {"Unknown",    "Weapon",   "Armor",  "Box",
                                  "Consumable", "Material", "Talent", "Stone"};
const Engine::Int32 kTypeNameCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

}  // namespace

Item::Item() : mIndex(-1), mType(IMT_Unknown), mID(0), mNum(0), mUUID(), mPlayerUUID() {}

Item::~Item() { destroyPyObject(); }

const char* Item::getTypeName(Engine::Int32 type) {
    if (type < 0 || type >= kTypeNameCount) {
        return kTypeNames[0];
    }
    return kTypeNames[type];
}

void Item::clear() {
    destroyPyObject();
    mIndex = -1;
    mType = IMT_Unknown;
    mID = 0;
    mNum = 0;
    mUUID[0] = '\0';
    mPlayerUUID[0] = '\0';
}

void Item::setUUID(const char* uuid) { copyTextField(mUUID, sizeof(mUUID), uuid); }

void Item::setPlayerUUID(const char* uuid) {
    copyTextField(mPlayerUUID, sizeof(mPlayerUUID), uuid);
}

bool Item::savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    return savePyState(buffer, length, capacity, (std::string("item ") + mUUID).c_str());
}

bool Item::loadPythonData(const char* data, Engine::Int32 length) {
    return loadPyState(data, length);
}
