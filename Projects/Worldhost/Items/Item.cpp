#include "Projects/Worldhost/Items/Item.h"

#include <algorithm>
#include <cstdio>

#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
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
      mSpar(0),
      mSpecialID(0) {}

// The table's rows come with the item feature; an unreadable file leaves it empty.
bool Item::loadAttrPercentInfo(const char* path) {
    Engine::TabFile table;
    if (path != nullptr) (void)table.load(path);
    return true;
}

void Item::setRoleUUID(const char* uuid) { copyTextField(mRoleUUID, sizeof(mRoleUUID), uuid); }

std::string Item::getAttrStr() const {
    std::string text;
    char entry[64];
    for (const auto& attribute : mAttributes) {
        std::snprintf(entry, sizeof(entry), "%d,%d,%d,%d;", attribute.first, attribute.second.mBase,
                      attribute.second.mAdd, attribute.second.mPercent);
        text += entry;
    }
    return text;
}

void Item::saveToDB() {
    if (mLoading) return;
    if (GameDB* db = GameDB::getInstance()) (void)db->saveItemOnly(-1, this);
}

void Item::deleteFromDB() {
    if (GameDB* db = GameDB::getInstance()) (void)db->deleteItem(-1, this);
}

void Item::changeNum(Engine::Int32 delta) {
    if (mStatus != S_InBag) return;
    const Engine::Int64 num = static_cast<Engine::Int64>(mNum) + delta;
    Player* owner = nullptr;
    if (getPlayerUUID()[0] != '\0') {
        PlayerSet* players = PlayerSet::getInstance();
        owner = players != nullptr ? players->getPlayerByUUID(getPlayerUUID()) : nullptr;
    }
    if (num > 0) {
        mNum = static_cast<Engine::Int32>(std::min<Engine::Int64>(num, mMaxNum));
        if (owner != nullptr) owner->notifyAddItem(owner->getClientID(), 1, this, getIndex());
        return;
    }
    mNum = 0;
    // The stack is used up: it leaves its owner's bag, its row and its pool slot.
    if (owner != nullptr) (void)owner->removeItemOnly(getIndex());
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
    mSpecialID = 0;
    mAttributes.clear();
}
