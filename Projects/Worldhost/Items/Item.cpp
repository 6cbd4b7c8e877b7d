#include "Projects/Worldhost/Items/Item.h"

#include <algorithm>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Script/PyText.h"

namespace {

// Type names by type value 0..7.
const char* const kTypeNames[] = {"Unknown",    "Weapon",   "Armor",  "Box",
                                  "Consumable", "Material", "Talent", "Stone"};
const Engine::Int32 kTypeNameCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

}  // namespace

Item::Item()
    : mType(IMT_Unknown),
      mSubType(IST_Unknown),
      mStatus(S_InBag),
      mLoading(false),
      mNum(0),
      mMaxNum(1),
      mAvailableTime(0),
      mPosition(-1),
      mRoleUUID(),
      mHash(0),
      mLevelLimitation(0),
      mJobLimitation(0),
      mSuitID(0),
      mQuality(0),
      mSpar(0) {}

// The table's rows come with the item feature; an unreadable file leaves it empty.
bool Item::loadAttrPercentInfo(const char* path) {
    Engine::TabFile table;
    if (path != nullptr) (void)table.load(path);
    return true;
}

void Item::setRoleUUID(const char* uuid) { copyTextField(mRoleUUID, sizeof(mRoleUUID), uuid); }

// The item row statement comes with the persistence feature.
void Item::saveToDB() {}

void Item::changeNum(Engine::Int32 delta) {
    if (mStatus != S_InBag) return;
    const Engine::Int64 num = static_cast<Engine::Int64>(mNum) + delta;
    if (num > 0) {
        mNum = static_cast<Engine::Int32>(std::min<Engine::Int64>(num, mMaxNum));
        return;
    }
    mNum = 0;
    // An owned item leaves its owner's bag first; that step comes with the bag feature.
    if (getPlayerUUID()[0] != '\0') return;
    ItemSet* items = ItemSet::getInstance();
    if (items != nullptr && getIndex() >= 0 && items->getItem(getIndex()) == this)
        items->removeItem(getIndex());
}

const char* Item::getTypeName(Engine::Int32 type) {
    if (type < 0 || type >= kTypeNameCount) {
        return kTypeNames[0];
    }
    return kTypeNames[type];
}

void Item::clear() {
    PoolObject::clear();
    mType = IMT_Unknown;
    mSubType = IST_Unknown;
    mStatus = S_InBag;
    mLoading = false;
    mNum = 0;
    mMaxNum = 1;
    mAvailableTime = 0;
    mPosition = -1;
    mRoleUUID[0] = '\0';
    mHash = 0;
    mLevelLimitation = 0;
    mJobLimitation = 0;
    mSuitID = 0;
    mQuality = 0;
    mSpar = 0;
    mAttributes.clear();
}
