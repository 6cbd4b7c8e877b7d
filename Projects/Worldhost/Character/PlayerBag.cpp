// The player's bag: 300 slots of item pool indexes, with stacking and the moves between the
// bag and a role's equipment.

#include <cstring>
#include <map>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/ItemSet.h"

namespace {

bool sameItem(const Item* item, Engine::Int32 itemType, Engine::Int32 itemID) {
    return item->getItemType() == itemType && item->getID() == itemID;
}

}  // namespace

bool Player::hasItemByType(Engine::Int32 itemType, Engine::Int32 itemID) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return false;
    for (const BagItem& slot : mBagItems) {
        Item* item = items->getItem(slot.mItemIndex);
        if (item != nullptr && sameItem(item, itemType, itemID)) return true;
    }
    return false;
}

bool Player::isBagLocked(Engine::Int32 bagIndex) const {
    return bagIndex < 0 || bagIndex >= MaxBagSize || mBagItems[bagIndex].mLocked;
}

void Player::setBagLocked(Engine::Int32 bagIndex, bool isLocked) {
    if (bagIndex >= 0 && bagIndex < MaxBagSize) mBagItems[bagIndex].mLocked = isLocked;
}

Engine::Int32 Player::getBagFreeSpace() const {
    Engine::Int32 free = 0;
    for (const BagItem& slot : mBagItems) {
        if (!slot.mLocked && slot.mItemIndex == -1) ++free;
    }
    return free;
}

Engine::Int32 Player::getItem(Engine::Int32 bagIndex) const {
    if (isBagLocked(bagIndex)) return -1;
    return mBagItems[bagIndex].mItemIndex;
}

Engine::Int32 Player::getItemByType(Engine::Int32 itemType, Engine::Int32 itemID) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return -1;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item != nullptr && sameItem(item, itemType, itemID)) return slot.mItemIndex;
    }
    return -1;
}

Engine::Int32 Player::getItemNum(Engine::Int32 itemType, Engine::Int32 itemID) const {
    std::vector<Engine::Int32> unused;
    return getItemNumAndIndex(itemType, itemID, unused);
}

Engine::Int32 Player::getItemNumAndIndex(Engine::Int32 itemType, Engine::Int32 itemID,
                                         std::vector<Engine::Int32>& itemIndexList) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return 0;
    Engine::Int64 total = 0;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item == nullptr || !sameItem(item, itemType, itemID)) continue;
        total += item->getNum();
        itemIndexList.push_back(slot.mItemIndex);
    }
    return total > INT32_MAX ? INT32_MAX : static_cast<Engine::Int32>(total);
}

bool Player::addItem(Engine::Int32 itemIndex, Engine::Int32* combinedItemIndex, bool autoSaveToDB) {
    ItemSet* items = ItemSet::getInstance();
    Item* incoming = items != nullptr ? items->getItem(itemIndex) : nullptr;
    if (incoming == nullptr) return false;
    if (incoming->getPlayerUUID()[0] != '\0' && std::strcmp(incoming->getPlayerUUID(), mUUID) != 0)
        return false;

    // Plan the stack top-ups; they are applied only when the whole count fits on stacks.
    Engine::Int64 remaining = incoming->getNum();
    std::map<Engine::Int32, Engine::Int32> planned;  // stack item index -> units to add
    bool stackFound = false;
    Engine::Int32 freeSlot = -1;
    for (Engine::Int32 i = 0; i < MaxBagSize && remaining > 0; ++i) {
        const BagItem& slot = mBagItems[i];
        if (slot.mLocked) continue;
        Item* stack = items->getItem(slot.mItemIndex);
        if (stack == nullptr) {
            if (freeSlot == -1) freeSlot = i;
            continue;
        }
        if (stack == incoming || !sameItem(stack, incoming->getItemType(), incoming->getID()))
            continue;
        const Engine::Int64 room =
            static_cast<Engine::Int64>(incoming->getMaxNum()) - stack->getNum();
        const Engine::Int64 add = remaining > room ? room : remaining;
        if (add > 0) planned[slot.mItemIndex] += static_cast<Engine::Int32>(add);
        remaining -= add > 0 ? add : 0;
        stackFound = true;
    }

    Engine::Int32 reported = -1;
    if (remaining > 0) {
        if (freeSlot == -1) return false;
        mBagItems[freeSlot].mItemIndex = itemIndex;
        mItemsByIndex[itemIndex] = freeSlot;
        incoming->setPlayerUUID(mUUID);
        incoming->setHash(mHash);
        incoming->setPosition(freeSlot);
        incoming->setStatus(Item::S_InBag);
        if (autoSaveToDB) incoming->saveToDB();
        reported = itemIndex;
    } else if (stackFound) {
        for (const auto& entry : planned) {
            Item* stack = items->getItem(entry.first);
            stack->changeNum(entry.second);
            stack->saveToDB();
            reported = entry.first;
        }
        // The incoming units now sit on the stacks: the incoming item is destroyed.
        incoming->setStatus(Item::S_InBag);
        incoming->changeNum(-incoming->getNum());
        if (items->getItem(itemIndex) == incoming) items->removeItem(itemIndex);
    } else {
        return false;
    }
    if (combinedItemIndex != nullptr) *combinedItemIndex = reported;
    if (!mLoading && getBagFreeSpace() == 0) notifyBagFull(true);
    return true;
}

bool Player::addItemByBagIndex(Engine::Int32 itemIndex, Engine::Int32 bagIndex) {
    if (isBagLocked(bagIndex) || mBagItems[bagIndex].mItemIndex != -1) return false;
    mBagItems[bagIndex].mItemIndex = itemIndex;
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItem(itemIndex) : nullptr;
    if (item != nullptr) {
        item->setStatus(Item::S_InBag);
        item->setPosition(bagIndex);
        item->setPlayerUUID(mUUID);
        item->setHash(mHash);
        mItemsByIndex[itemIndex] = bagIndex;
    }
    return true;
}

bool Player::removeItemOnly(Engine::Int32 itemIndex) {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr || items->getItem(itemIndex) == nullptr || !hasItem(itemIndex))
        return false;
    Engine::Int32 slot = -1;
    for (Engine::Int32 i = 0; i < MaxBagSize; ++i) {
        if (mBagItems[i].mItemIndex == itemIndex) {
            slot = i;
            break;
        }
    }
    if (slot == -1) return false;
    mBagItems[slot].mItemIndex = -1;
    mItemsByIndex.erase(itemIndex);
    notifyAddItem(mClientID, 2, nullptr, itemIndex);
    if (getBagFreeSpace() > 0) notifyBagFull(false);
    return true;
}

bool Player::removeItemAndDestroy(Engine::Int32 itemType, Engine::Int32 itemID,
                                  Engine::Int32 itemNum) {
    // A negative count would add units; it is refused.
    if (itemNum < 0) return false;
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return false;
    std::vector<Engine::Int32> indexes;
    if (getItemNumAndIndex(itemType, itemID, indexes) < itemNum) return false;
    if (itemNum == 0) return true;
    Engine::Int32 count = itemNum;
    for (Engine::Int32 index : indexes) {
        Item* item = items->getItem(index);
        if (item == nullptr) continue;
        const Engine::Int32 n = item->getNum();
        if (count < n) {
            item->changeNum(-count);
            item->saveToDB();
            count = 0;
        } else {
            item->changeNum(-n);
            count -= n;
        }
        if (count == 0) break;
    }
    if (getBagFreeSpace() > 0) notifyBagFull(false);
    return true;
}

bool Player::notifyRoleEquipped(Role* role, Item* item) {
    if (role == nullptr || item == nullptr) return false;
    if (hasItem(item->getIndex())) return removeItemOnly(item->getIndex());
    return true;
}

bool Player::notifyRoleUnequipped(Role* role, Item* item) {
    if (role == nullptr || item == nullptr || !hasRole(role->getIndex())) return false;
    Engine::Int32 placed = -1;
    if (!addItem(item->getIndex(), &placed, true)) return false;
    if (placed == item->getIndex()) notifyAddItem(mClientID, 0, item, placed);
    return true;
}

void Player::notifyBagFull(bool full) { notifyModified(MAT_BagIsMax, 0, full ? 1 : 0); }
