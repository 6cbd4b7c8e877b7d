// The player's bag: 300 slots of item pool indexes, with stacking and the moves between the
// bag and a role's equipment.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplate.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"

namespace {

// Keeps the bag in two places that have to change together: the slot array, which gives each slot
// an item pool index, and a reverse map from pool index to slot, which answers hasItem. Items stay
// in the shared pool, so every lookup resolves a slot's index there and treats an index that
// resolves to nothing as no item. Additions pass canTakeItem first, which checks the owner, the
// reverse map and the roles' own slots. Removal clears the slot and the map entry but leaves the
// item's owner alone, so moveItem can take an item out and put it back. Units move between stacks
// through changeNum, and emptying a stack destroys its item.
bool sameItem(const Item* item, Engine::Int32 itemType, Engine::Int32 itemID) {
    return item->getItemType() == itemType && item->getID() == itemID;
}

const Engine::Int32 kIDPrefixDivisor = 1000;

// Integer division drops the last three digits of the template id, so prefix 12 matches ids 12000
// to 12999; id 12345 gives 12345 / 1000 = 12.
bool samePrefix(const Item* item, Engine::Int32 itemType, Engine::Int32 prefix) {
    return item->getItemType() == itemType && item->getID() / kIDPrefixDivisor == prefix;
}

// Whether the role that the item names still wears it or holds it in a casket slot. The
// role's own slots decide, not the item's status, which scripts may set. A role clears the
// item's role UUID before it hands the item back to the bag, so an item on its way off a role
// is not counted.
bool heldByRole(const Item& item) {
    // Without a role set, with an empty role UUID or with a role that cannot be found, the item
    // counts as not held.
    RoleSet* roles = RoleSet::getInstance();
    const Role* role = roles != nullptr && item.getRoleUUID()[0] != '\0'
                           ? roles->getRoleByUUID(item.getRoleUUID())
                           : nullptr;
    if (role == nullptr) return false;
    for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
        if (role->getEquipmentIndex(position) == item.getIndex()) return true;
        for (Engine::Int32 slot = 0; slot < Role::kStoneSlots; ++slot) {
            // A casket slot yields the item object, so pointers are compared here, while an
            // equipment slot yields a pool index.
            if (role->getStone(position, slot) == &item) return true;
        }
    }
    return false;
}

}  // namespace

// Looks at locked slots too, unlike getItemByIDPrefix, so this can be true while that one gives
// -1.
bool Player::hasItemByIDPrefix(Engine::Int32 itemType, Engine::Int32 itemIDPrefix) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return false;
    for (const BagItem& slot : mBagItems) {
        Item* item = items->getItem(slot.mItemIndex);
        if (item != nullptr && samePrefix(item, itemType, itemIDPrefix)) return true;
    }
    return false;
}

// The UUID is resolved through the shared pool and then checked against this bag's map, so another
// player's item gives false.
bool Player::hasItemByUUID(const char* uuid) const {
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItemByUUID(uuid) : nullptr;
    return item != nullptr && hasItem(item->getIndex());
}

Engine::Int32 Player::getItemByIDPrefix(Engine::Int32 itemType, Engine::Int32 itemIDPrefix) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return -1;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item != nullptr && samePrefix(item, itemType, itemIDPrefix)) return slot.mItemIndex;
    }
    return -1;
}

// Appends to itemIndexList without clearing it, so a caller that reuses a list keeps its earlier
// entries. The entries are item pool indexes in slot order, not slot numbers.
Engine::Int32 Player::getItemNumAndIndexByIDPrefix(
    Engine::Int32 itemType, Engine::Int32 itemIDPrefix,
    std::vector<Engine::Int32>& itemIndexList) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return 0;
    Engine::Int64 total = 0;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item == nullptr || !samePrefix(item, itemType, itemIDPrefix)) continue;
        total += item->getNum();
        itemIndexList.push_back(slot.mItemIndex);
    }
    return total > INT32_MAX ? INT32_MAX : static_cast<Engine::Int32>(total);
}

// Turns the UUID into a pool index and leaves the rest to removeItemOnly, which refuses an item
// that is not in this bag.
bool Player::removeItemOnlyByUUID(const char* uuid) {
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItemByUUID(uuid) : nullptr;
    return item != nullptr && removeItemOnly(item->getIndex());
}

bool Player::moveItem(Engine::Int32 srcBagIndex, Engine::Int32 dstBagIndex) {
    ItemSet* items = ItemSet::getInstance();
    // isBagLocked also answers true for an index outside the bag, so this test has to come before
    // the array is read below.
    if (isBagLocked(srcBagIndex) || isBagLocked(dstBagIndex) || items == nullptr) return false;
    Item* from = items->getItem(mBagItems[srcBagIndex].mItemIndex);
    if (from == nullptr) return false;
    // Onto itself: merging would count the stack twice and destroy it.
    if (srcBagIndex == dstBagIndex) return true;
    Item* to = items->getItem(mBagItems[dstBagIndex].mItemIndex);
    const Engine::Int32 fromIndex = from->getIndex();
    if (to == nullptr) {
        // The item must leave its old slot first, because addItemByBagIndex refuses an item that
        // the bag still lists.
        if (!removeItemOnly(fromIndex) || !addItemByBagIndex(fromIndex, dstBagIndex)) return false;
        from->saveToDB();
        return true;
    }
    if (sameItem(to, from->getItemType(), from->getID())) {
        // With a maximum of 99, 80 units in the target and 30 in the source, room is 19: the
        // target becomes 99 and the source keeps 11. With at most 19 in the source, the whole
        // stack would move and the source item would be used up.
        const Engine::Int32 room = static_cast<Engine::Int32>(to->getMaxNum()) - to->getNum();
        if (room >= from->getNum()) {
            to->changeNum(from->getNum());
            from->changeNum(-from->getNum());
            to->saveToDB();
            return true;
        }
        // A full target gives room 0 and ends here with both stacks unchanged, so two stacks of
        // the same item are not swapped. Only a target above its maximum, with negative room,
        // falls through to the swap.
        if (room >= 0) {
            to->changeNum(room);
            from->changeNum(-room);
            to->saveToDB();
            from->saveToDB();
            return true;
        }
    }
    const Engine::Int32 toIndex = to->getIndex();
    // Both items come out before either goes back, since addItemByBagIndex accepts only an empty
    // slot. Both pool indexes were read beforehand, and each item then goes into the slot the
    // other one left.
    if (!removeItemOnly(fromIndex) || !removeItemOnly(toIndex)) return false;
    (void)addItemByBagIndex(fromIndex, dstBagIndex);
    (void)addItemByBagIndex(toIndex, srcBagIndex);
    from->saveToDB();
    to->saveToDB();
    return true;
}

void Player::sortBag() {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return;
    // type -> "id_availableTime" (ordered as text) -> items in slot order
    std::map<Engine::Int32, std::map<std::string, std::vector<Item*>>> groups;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item == nullptr) continue;
        char key[32];
        // Items share a stack here only when both the template id and the time agree. The key is
        // compared as text, so id 1000 sorts before id 200. Two 32-bit numbers, the underscore and
        // the terminator need at most 24 characters, which fits the buffer.
        std::snprintf(key, sizeof(key), "%d_%d", item->getID(), item->getAvailableTime());
        groups[item->getItemType()][key].push_back(item);
    }
    // The slots and the map are emptied before any merging, so an item used up below no longer has
    // a place in the bag. The groups hold the item pointers meanwhile.
    for (BagItem& slot : mBagItems) slot.mItemIndex = -1;
    mItemsByIndex.clear();

    // Stacks go only into unlocked slots: a stack in a locked one would be out of view and
    // never saved.
    Engine::Int32 pos = 0;
    // The result could reach MaxBagSize only if the unlocked slots ran out. That cannot happen
    // here: each item came from an unlocked slot of its own and is placed at most once, so there
    // are never more stacks than unlocked slots.
    auto nextUnlocked = [this](Engine::Int32 from) {
        while (from < MaxBagSize && mBagItems[from].mLocked) ++from;
        return from;
    };
    // Writes the slot, the reverse map and the item's own position together, so that the three
    // agree after the sort.
    auto place = [this](Item* item, Engine::Int32 slot) {
        mBagItems[slot].mItemIndex = item->getIndex();
        mItemsByIndex[item->getIndex()] = slot;
        item->setPosition(slot);
    };
    for (auto& type : groups) {
        for (auto& key : type.second) {
            // The head is the stack being filled. With a maximum of 99 and stacks of 60, 50 and
            // 30, the head takes 39 and reaches 99, the second item keeps 11, moves to the next
            // slot and becomes the head, and the third adds its 30 to make 41.
            Item* head = nullptr;
            for (Item* item : key.second) {
                if (head == nullptr) {
                    pos = nextUnlocked(pos);
                    place(item, pos);
                    head = item;
                    continue;
                }
                Engine::Int32 room = static_cast<Engine::Int32>(head->getMaxNum()) - head->getNum();
                // A head above its maximum counts as full; a negative room would otherwise move
                // units backwards out of it.
                if (room < 0) room = 0;
                if (item->getNum() > room) {
                    head->changeNum(room);
                    item->changeNum(-room);
                    pos = nextUnlocked(pos + 1);
                    place(item, pos);
                    head = item;
                } else {
                    const Engine::Int32 units = item->getNum();
                    head->changeNum(units);
                    // Out of the bag already: the destroyed item leaves only the pool.
                    item->changeNum(-units);
                }
            }
            // The next group starts behind the last stack of this one, so different items never
            // compete for a slot.
            pos += 1;
        }
    }
    // Saving waits until the layout is final, so each surviving item is written once with its last
    // count and position.
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        if (Item* item = items->getItem(slot.mItemIndex)) item->saveToDB();
    }
}

bool Player::canAddToBag(Engine::Int32 itemType, Engine::Int32 itemID,
                         Engine::Int32 itemNum) const {
    // Wraps the single item in a nested map, so both overloads follow the same packing rules.
    return canAddToBag({{itemType, {{itemID, itemNum}}}});
}

// Works on counts alone and changes neither the bag nor the items. Room on partly filled stacks is
// used up first, then whole free slots, and the free count is shared by all wanted entries, so
// items that fit one by one can still fail together.
bool Player::canAddToBag(
    const std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>>& wanted) const {
    ItemSet* items = ItemSet::getInstance();
    ItemTemplateSet* templates = ItemTemplateSet::getInstance();
    if (items == nullptr || templates == nullptr) return false;
    Engine::Int64 free = 0;
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int64>> room;
    for (const BagItem& slot : mBagItems) {
        if (slot.mLocked) continue;
        Item* item = items->getItem(slot.mItemIndex);
        if (item == nullptr) {
            ++free;
            continue;
        }
        const Engine::Int32 left = static_cast<Engine::Int32>(item->getMaxNum()) - item->getNum();
        // Room is summed per type and template id over all stacks, without regard to the use-from
        // time that sortBag keeps apart. Stacks at or above their maximum add nothing.
        if (left > 0) room[item->getItemType()][item->getID()] += left;
    }
    for (const auto& type : wanted) {
        for (const auto& entry : type.second) {
            Engine::Int64 count = entry.second;
            auto typeRoom = room.find(type.first);
            if (typeRoom != room.end()) {
                auto stack = typeRoom->second.find(entry.first);
                if (stack != typeRoom->second.end()) {
                    if (stack->second >= count) {
                        stack->second -= count;
                        continue;
                    }
                    count -= stack->second;
                    stack->second = 0;
                }
            }
            if (free < 1) return false;
            const ItemTemplate* entryTemplate =
                templates->getTemplate(static_cast<Item::ItemType>(type.first), entry.first);
            if (entryTemplate == nullptr) continue;
            const Engine::Int64 size = entryTemplate->getMaxNum();
            // A maximum of 0 would divide by zero in the next step.
            if (size <= 0) return false;
            // Rounds up to whole slots. For 250 wanted units with 20 units of room and a maximum
            // of 99, 230 remain and (230 + 98) / 99 = 3 slots are needed.
            const Engine::Int64 need = (count + size - 1) / size;
            if (need > free) return false;
            free -= need;
            room[type.first][entry.first] = size * need - count;
        }
    }
    return true;
}

// Locked slots count here, whereas getItemByType and getItemNum skip them, so a true answer does
// not promise units that can be used.
bool Player::hasItemByType(Engine::Int32 itemType, Engine::Int32 itemID) const {
    ItemSet* items = ItemSet::getInstance();
    if (items == nullptr) return false;
    for (const BagItem& slot : mBagItems) {
        Item* item = items->getItem(slot.mItemIndex);
        if (item != nullptr && sameItem(item, itemType, itemID)) return true;
    }
    return false;
}

// Indexes outside 0..299 count as locked, so callers can use this one call as their bounds check
// as well.
bool Player::isBagLocked(Engine::Int32 bagIndex) const {
    return bagIndex < 0 || bagIndex >= MaxBagSize || mBagItems[bagIndex].mLocked;
}

// Changes only the flag. An item in the slot stays there and in the reverse map, but the lookups
// that skip locked slots no longer find it. An index outside the bag is ignored.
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

// An unlocked empty slot gives -1 as well, so the result does not tell empty from locked.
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

// Sums in 64 bits and caps the result at the 32-bit maximum, so very large stacks cannot wrap to a
// negative count. Pool indexes are appended in slot order, the order in which removeItemAndDestroy
// uses them up.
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

// Units are not split between stacks and a free slot: 50 units with stack room for 20 go whole
// into the free slot and the stacks stay as they are. An item without units is refused, since the
// scan never starts and no stack is found.
bool Player::addItem(Engine::Int32 itemIndex, Engine::Int32* combinedItemIndex, bool autoSaveToDB) {
    ItemSet* items = ItemSet::getInstance();
    Item* incoming = items != nullptr ? items->getItem(itemIndex) : nullptr;
    if (incoming == nullptr || !canTakeItem(*incoming)) return false;

    // Plan the stack top-ups; they are applied only when the whole count fits on stacks.
    Engine::Int64 remaining = incoming->getNum();
    std::map<Engine::Int32, Engine::Int32> planned;  // stack item index -> units to add
    bool stackFound = false;
    Engine::Int32 freeSlot = -1;
    // The scan stops once the stacks can take everything. If units remain afterwards, every slot
    // has been seen, so a freeSlot of -1 then really means that no unlocked slot is free.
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
        // An overfull stack has negative room and is left out of the plan, and remaining is not
        // raised by it.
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
        // autoSaveToDB matters only when the item takes a slot of its own; stacks that are topped
        // up below are saved either way.
        if (autoSaveToDB) incoming->saveToDB();
        reported = itemIndex;
    } else if (stackFound) {
        for (const auto& entry : planned) {
            Item* stack = items->getItem(entry.first);
            stack->changeNum(entry.second);
            stack->saveToDB();
            // When several stacks share the units, the last one wins, which is the stack with the
            // highest pool index because the plan is ordered by index.
            reported = entry.first;
        }
        // The incoming units now sit on the stacks: the incoming item is destroyed.
        incoming->setStatus(Item::S_InBag);
        incoming->changeNum(-incoming->getNum());
        // Emptying the item may already have taken it out of the pool. Looking the index up again
        // and comparing pointers avoids a second removal, or the removal of another item now at
        // that index.
        if (items->getItem(itemIndex) == incoming) items->removeItem(itemIndex);
    } else {
        return false;
    }
    if (combinedItemIndex != nullptr) *combinedItemIndex = reported;
    // Filling the last free slot is what triggers this. During loading the message is held back,
    // as items are still arriving.
    if (!mLoading && getBagFreeSpace() == 0) notifyBagFull(true);
    return true;
}

// Refuses an occupied slot and never merges, so a caller such as moveItem has to empty the slot
// first.
bool Player::addItemByBagIndex(Engine::Int32 itemIndex, Engine::Int32 bagIndex) {
    if (isBagLocked(bagIndex) || mBagItems[bagIndex].mItemIndex != -1) return false;
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItem(itemIndex) : nullptr;
    if (item != nullptr && !canTakeItem(*item)) return false;
    mBagItems[bagIndex].mItemIndex = itemIndex;
    if (item != nullptr) {
        item->setStatus(Item::S_InBag);
        item->setPosition(bagIndex);
        item->setPlayerUUID(mUUID);
        item->setHash(mHash);
        mItemsByIndex[itemIndex] = bagIndex;
    }
    return true;
}

bool Player::canTakeItem(const Item& item) const {
    // An item without an owner UUID is free to take; one with an owner must carry exactly this
    // player's UUID.
    if (item.getPlayerUUID()[0] != '\0' && std::strcmp(item.getPlayerUUID(), mUUID) != 0)
        return false;
    return !hasItem(item.getIndex()) && !heldByRole(item);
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
    // Slot and map entry are both cleared before the free slots are counted, so the count below
    // includes the slot just freed.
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
    // The total is checked before anything is consumed, so a shortage leaves the bag unchanged.
    // The indexes are gathered up front because emptied items disappear while the loop runs.
    if (getItemNumAndIndex(itemType, itemID, indexes) < itemNum) return false;
    if (itemNum == 0) return true;
    Engine::Int32 count = itemNum;
    for (Engine::Int32 index : indexes) {
        Item* item = items->getItem(index);
        if (item == nullptr) continue;
        const Engine::Int32 n = item->getNum();
        // Taking 70 from stacks of 50 and 40 empties the first, leaving 20 to take; 20 is less
        // than 40, so the second stack survives with 20 and is saved. A stack that matches the
        // rest exactly is emptied.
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
    // An item that never was in the bag needs no removal, so equipping it directly succeeds.
    if (hasItem(item->getIndex())) return removeItemOnly(item->getIndex());
    return true;
}

// The role must have let go of the item before this call, because addItem refuses one that the
// role still holds. With neither stack room nor a free slot this returns false and the bag is
// unchanged.
bool Player::notifyRoleUnequipped(Role* role, Item* item) {
    if (role == nullptr || item == nullptr || !hasRole(role->getIndex())) return false;
    Engine::Int32 placed = -1;
    if (!addItem(item->getIndex(), &placed, true)) return false;
    if (placed == item->getIndex()) notifyAddItem(mClientID, 0, item, placed);
    return true;
}

// The full state travels as the absolute value, 1 for full and 0 for not full, with a delta of 0.
void Player::notifyBagFull(bool full) { notifyModified(MAT_BagIsMax, 0, full ? 1 : 0); }
