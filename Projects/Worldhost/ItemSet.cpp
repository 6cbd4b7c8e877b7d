/*
 * Hands out items from a fixed pool. Lookups rely on mUsed and the UUID map while allocation
 * relies on mFree, so the three have to change together. Making or releasing a script twin can run
 * script code that calls back into the pool, which dictates the order of steps in addItem and
 * removeItem.
 */
#include "Projects/Worldhost/ItemSet.h"

#include "Projects/Worldhost/ItemProxy.h"
#include "Projects/Worldhost/ObjectUUID.h"

namespace {

ItemSet* gInstance = nullptr;

const char kModule[] = "item";
const char kClassPrefix[] = "Item";

}  // namespace

ItemSet::ItemSet() : mLogger("ItemSet") { gInstance = this; }

ItemSet::~ItemSet() {
    clearItems();
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

ItemSet* ItemSet::getInstance() { return gInstance; }

bool ItemSet::initItems(Engine::Int32 maxItems) {
    // A filled pool is refused too; clearItems has to empty it before it can be sized again.
    if (maxItems <= 0 || !mItems.empty()) {
        mLogger.error("Invalid item pool size %d.", maxItems);
        return false;
    }
    mItems.reserve(static_cast<size_t>(maxItems));
    for (Engine::Int32 i = 0; i < maxItems; ++i) {
        mItems.push_back(std::make_unique<Item>());
        // Slots are taken from the back, so they are stored in descending order: three slots give
        // 2, 1, 0 and slot 0 goes out first.
        mFree.push_back(maxItems - 1 - i);
    }
    mUsed.assign(static_cast<size_t>(maxItems), false);
    return true;
}

void ItemSet::clearItems() {
    for (Engine::Int32 i = 0; i < getTotal(); ++i) {
        // Done while the vectors are still intact, because removeItem needs them; free slots are
        // skipped there.
        removeItem(i);
    }
    mItems.clear();
    mUsed.clear();
    mFree.clear();
    mByUUID.clear();
}

Engine::Int32 ItemSet::createItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    return addItem(type, itemID, uuid);
}

Engine::Int32 ItemSet::addItem(Item::ItemType type, Engine::Int32 itemID, const char* uuid) {
    if (mFree.empty()) {
        return -1;
    }
    std::string key = uuid != nullptr ? std::string(uuid) : newObjectUUID();
    // Checked before a slot is taken, so there is nothing to give back on a duplicate.
    if (mByUUID.count(key) != 0) {
        mLogger.error("Same uuid: %s", key.c_str());
        return -1;
    }
    // Take the slot before the twin is made: its script constructor may create items too.
    Engine::Int32 index = mFree.back();
    mFree.pop_back();
    Item* item = mItems[static_cast<size_t>(index)].get();
    if (Py_IsInitialized() &&
        !item->tryCreatePyObject(kModule,
                                 (std::string(kClassPrefix) + Item::getTypeName(type)).c_str())) {
        // Cleaned before it is returned, as the last slot pushed is the next one handed out.
        item->clear();
        mFree.push_back(index);
        return -1;
    }
    // Until this point the slot was neither free nor visible to getItem, so script code run by the
    // twin's constructor could not reach a half-made item.
    mUsed[static_cast<size_t>(index)] = true;
    item->setIndex(index);
    item->setItemType(type);
    item->setID(itemID);
    item->setNum(1);
    item->setUUID(key.c_str());
    // The key is read back from the item because removeItem erases by that same value.
    mByUUID[item->getUUID()] = index;
    return index;
}

void ItemSet::removeItem(Engine::Int32 index) {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return;
    }
    Item* item = mItems[static_cast<size_t>(index)].get();
    // Releasing the twin can run script code: the slot counts as free for lookups before,
    // and is handed out again only after the item is clean.
    mUsed[static_cast<size_t>(index)] = false;
    mByUUID.erase(item->getUUID());
    item->clear();
    mFree.push_back(index);
}

Item* ItemSet::getItem(Engine::Int32 index) const {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return mItems[static_cast<size_t>(index)].get();
}

Item* ItemSet::getItemByUUID(const char* uuid) const {
    if (uuid == nullptr) {
        return nullptr;
    }
    auto found = mByUUID.find(uuid);
    return found != mByUUID.end() ? getItem(found->second) : nullptr;
}
