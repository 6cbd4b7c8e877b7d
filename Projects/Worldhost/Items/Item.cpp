/*
 * Fills an item from its template, keeps its stack count and passes use requests to its script
 * twin. The owner is not held as a pointer but looked up through the player UUID for each count
 * change or use, so an owner missing from the pool shows up as null. setNum and changeNum share
 * one path, which also destroys an item whose count falls to zero or below. The percent table is
 * common to all items and must be loaded before getAttrPer can answer.
 */
#include "Projects/Worldhost/Items/Item.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Engine/TabFile.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Script/PyText.h"

namespace {

// Type names by type value 0..7.
const char* const kTypeNames[] = {"Unknown",    "Weapon",   "Armor",  "Box",
                                  "Consumable", "Material", "Talent", "Stone"};
// Taken from the array (8 names), so a name added above widens the range checks of both name
// lookups with it.
const Engine::Int32 kTypeNameCount = sizeof(kTypeNames) / sizeof(kTypeNames[0]);

// Level limitation of a free slot.
const Engine::UInt16 kFreeLevelLimitation = 1;

// Weight -> roll range, shared by every item.
std::map<Engine::Int32, Item::ItemPercent>& percentTable() {
    // A local static is built on first use, so no caller can reach the map before it exists.
    static std::map<Engine::Int32, Item::ItemPercent> table;
    return table;
}

// Calls a method of the item's twin with the owner's twin; false on a script error.
bool askTwin(boost::python::object& twin, const char* method, boost::python::object& owner) {
    // An answer that does not convert to bool also raises error_already_set, so it ends as false
    // like an exception in the script.
    try {
        return boost::python::extract<bool>(Engine::callScriptMethod(twin, method, owner))();
    } catch (const boost::python::error_already_set&) {
        Engine::reportScriptError(__FILE__, __LINE__);
        return false;
    }
}

}  // namespace

Item::Item()
    : mTemplate(nullptr),
      mType(IMT_Unknown),
      mSubType(IST_Unknown),
      mName(),
      mStatus(S_InBag),
      mLoading(false),
      mNum(0),
      mMaxNum(0),
      mAvailableTime(0),
      mPosition(-1),
      mRoleUUID(),
      mHash(0),
      mLevelLimitation(kFreeLevelLimitation),
      mJobLimitation(0),
      mSellPrice(0),
      mSuitID(0),
      mQuality(0),
      mSpar(0),
      mSpecialID(0) {}

// Rows are added to what the table already holds: loading the same file again without
// clearAttrPercentInfo in between fails on the first repeated weight.
bool Item::loadAttrPercentInfo(const char* path) {
    static Engine::ConsoleLogger logger("Item");
    Engine::TabFile table;
    if (path == nullptr || !table.load(path)) return true;
    std::map<Engine::Int32, ItemPercent>& percents = percentTable();
    for (Engine::Int32 row = 0; row < table.rowNum(); ++row) {
        const Engine::Int32 weight = table.getInteger(row, 0, 0);
        ItemPercent range;
        range.mLValue = table.getInteger(row, 1, 0);
        range.mRValue = table.getInteger(row, 2, 0);
        // Equal ends are allowed and leave a single percent; a range of 30 to 20 is refused.
        if (percents.count(weight) != 0 || range.mLValue > range.mRValue) {
            logger.log("Load item percent info failed because of weight %d repeated.", weight);
            logger.error("Refused row %d of %s (column %d).", row, path,
                         percents.count(weight) != 0 ? 0 : 1);
            return false;
        }
        percents[weight] = range;
    }
    return true;
}

// l and r keep their values when the weight is unknown, so test the result before using them.
bool Item::getAttrPer(Engine::Int32 weight, Engine::Int32& l, Engine::Int32& r) {
    const auto found = percentTable().find(weight);
    if (found == percentTable().end()) return false;
    l = found->second.mLValue;
    r = found->second.mRValue;
    return true;
}

void Item::clearAttrPercentInfo() { percentTable().clear(); }

void Item::updateTemplate(const ItemTemplate* itemTemplate) {
    mTemplate = itemTemplate;
    // With null only the pointer changes; the fields copied from the former template stay until
    // clear. Level limit, suit and attributes are never taken from the template here.
    if (itemTemplate == nullptr) return;
    mType = itemTemplate->getItemType();
    mSubType = itemTemplate->getItemSubType();
    setID(itemTemplate->getID());
    setName(itemTemplate->getName());
    mMaxNum = itemTemplate->getMaxNum();
    mJobLimitation = itemTemplate->getJobLimitation();
    mSellPrice = itemTemplate->getSellPrice();
    mQuality = itemTemplate->getQuality();
    mSpar = itemTemplate->getSpar();
}

void Item::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }

void Item::setRoleUUID(const char* uuid) { copyTextField(mRoleUUID, sizeof(mRoleUUID), uuid); }

bool Item::isAvailable() const {
    // Zero and negative times both mean usable at once.
    return mAvailableTime < 1 || mAvailableTime <= static_cast<Engine::Int64>(std::time(nullptr));
}

std::string Item::getAttrStr() const {
    std::string text;
    // The map iterates by ascending id, so equal tables give equal text: id 5 with base 100, add
    // 20 and percent 80 becomes "5,100,20,80;".
    for (const auto& attribute : mAttributes) {
        Engine::StringUtils::appendIntRecord(
            text, {attribute.first, attribute.second.mBase, attribute.second.mAdd,
                   attribute.second.mWeight});
    }
    return text;
}

void Item::saveToDB() {
    // A save during the rebuild could write a half-filled item over its own row.
    if (mLoading) return;
    if (GameDB* db = GameDB::getInstance()) (void)db->saveItemOnly(-1, this);
}

void Item::deleteFromDB() {
    if (GameDB* db = GameDB::getInstance()) (void)db->deleteItem(-1, this);
}

Player* Item::findOwner() const {
    if (getPlayerUUID()[0] == '\0') return nullptr;
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr ? players->getPlayerByUUID(getPlayerUUID()) : nullptr;
}

void Item::setNum(Engine::Int32 num) {
    if (mStatus != S_InBag) return;
    // Starting from 0 lets changeNum apply the cap and the destroy rule: with a stack size of 99,
    // setNum(150) gives 99 and setNum(0) destroys the item.
    mNum = 0;
    changeNum(num);
}

void Item::changeNum(Engine::Int32 delta) {
    if (mStatus != S_InBag) return;
    // Summed in 64 bits, since a large delta could overflow Int32 before the cap is applied.
    const Engine::Int64 num = static_cast<Engine::Int64>(mNum) + delta;
    Player* owner = findOwner();
    if (num > 0) {
        mNum = static_cast<Engine::Int32>(std::min<Engine::Int64>(num, mMaxNum));
        if (owner != nullptr) owner->notifyAddItem(owner->getClientID(), 1, this, getIndex());
        return;
    }
    mNum = 0;
    // The stack is used up: it leaves its owner's bag, its row and its pool slot.
    if (owner != nullptr) (void)owner->removeItemOnly(getIndex());
    // The row delete is queued while the item still has its identity; only then is the slot given
    // up. The pool check below keeps an index that now belongs to another item from being
    // released.
    deleteFromDB();
    ItemSet* items = ItemSet::getInstance();
    if (items != nullptr && getIndex() >= 0 && items->getItem(getIndex()) == this)
        items->removeItem(getIndex());
}

bool Item::canUse() {
    boost::python::object& twin = getPyObject();
    if (twin.is_none() || !isAvailable()) return false;
    Player* owner = findOwner();
    if (owner == nullptr) return false;
    return askTwin(twin, "canUse", owner->getPyObject());
}

bool Item::doUse() {
    boost::python::object& twin = getPyObject();
    // The usable-from time is not tested here, so a caller that depends on it asks canUse first.
    if (twin.is_none()) return false;
    Player* owner = findOwner();
    if (owner == nullptr) return false;
    // The script may consume the item (and so release this twin) while it runs.
    boost::python::object held = twin;
    return askTwin(held, "doUse", owner->getPyObject());
}

const char* Item::getTypeName(Engine::Int32 type) {
    if (type < 0 || type >= kTypeNameCount) {
        return kTypeNames[0];
    }
    return kTypeNames[type];
}

const char* Item::getScriptClassName(Engine::Int32 type) {
    // Built once and not changed afterwards, so the pointers handed out stay valid. Type 1 gives
    // "ItemWeapon", while -1 and 8 give "ItemUnknown".
    static const std::vector<std::string> kClassNames = [] {
        std::vector<std::string> names;
        for (const char* name : kTypeNames) names.push_back(std::string(kScriptClassPrefix) + name);
        return names;
    }();
    return kClassNames[static_cast<size_t>(type < 0 || type >= kTypeNameCount ? 0 : type)].c_str();
}

// The values match those of the constructor, so a reused slot starts like a new item; a new field
// needs its reset in both places.
void Item::clear() {
    PoolObject::clear();
    mTemplate = nullptr;
    mType = IMT_Unknown;
    mSubType = IST_Unknown;
    mName[0] = '\0';
    mStatus = S_InBag;
    mLoading = false;
    mNum = 0;
    mMaxNum = 0;
    mAvailableTime = 0;
    mPosition = -1;
    mRoleUUID[0] = '\0';
    mHash = 0;
    mLevelLimitation = kFreeLevelLimitation;
    mJobLimitation = 0;
    mSellPrice = 0;
    mSuitID = 0;
    mQuality = 0;
    mSpar = 0;
    mSpecialID = 0;
    mAttributes.clear();
}
