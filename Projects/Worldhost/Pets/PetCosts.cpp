/*
 * Charges a player's bag for pet operations, gives units back to it, and writes the matching log
 * entries. Taking uses the same check as asking, so a count that fails it never reaches the
 * removal. Giving back makes items in the item pool, one stack at a time, and hands each to the
 * bag. No state is kept between calls. The money entries read the player's balance when they are
 * written, so a caller changes the money first and logs afterwards.
 */
#include "Projects/Worldhost/Pets/PetCosts.h"

#include <algorithm>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

namespace {

constexpr Engine::Int32 kLogMoneyGained = 11;
constexpr Engine::Int32 kLogItemFlow = 14;
constexpr Engine::Int32 kLogMoneySpent = 17;
constexpr Engine::Int32 kLogPetTalent = 57;
// The kind of S2C_NotifyAddItem for an item that took a slot of its own.
constexpr Engine::Int32 kNotifyNewItem = 0;

void log(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1, Engine::Int32 p2,
         Engine::Int32 p3) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, "", "NULL");
}

}  // namespace

namespace PetCosts {

bool hasMaterial(const Player* player, Engine::Int32 type, Engine::Int32 id, Engine::Int32 num) {
    // Tested before the player, so a free cost passes even with a null player.
    if (num == 0) return true;
    return player != nullptr && num > 0 && player->getItemNum(type, id) >= num;
}

bool takeMaterial(Player* player, Engine::Int32 type, Engine::Int32 id, Engine::Int32 num) {
    if (num == 0) return true;
    if (!hasMaterial(player, type, id, num)) return false;
    return player->removeItemAndDestroy(type, id, num);
}

void returnItem(Player* player, const Item::ItemBase& base, Engine::Int32 reason,
                Engine::ConsoleLogger& logger) {
    ItemSet* items = ItemSet::getInstance();
    if (player == nullptr) return;
    // With 250 units and a maximum stack of 99 the loop delivers 99, 99 and 52; a count below 1
    // creates nothing.
    Engine::Int32 remaining = base.mNum;
    while (remaining >= 1) {
        const Engine::Int32 index =
            items != nullptr ? items->createItem(base.mType, base.mID, nullptr) : -1;
        Item* item = items != nullptr ? items->getItem(index) : nullptr;
        if (item == nullptr || item->getMaxNum() < 1) {
            // A maximum stack below 1 would keep remaining from ever shrinking, so the loop ends
            // here and the item just made goes back to the pool.
            if (item != nullptr) items->removeItem(index);
            logger.error("Create item failed when return item");
            return;
        }
        const Engine::Int32 units =
            std::min<Engine::Int32>(remaining, static_cast<Engine::Int32>(item->getMaxNum()));
        item->setNum(units);
        remaining -= units;
        Engine::Int32 stored = -1;
        if (!player->addItem(index, stored, true)) {
            logger.error("Add Item [%d: %d] to player %s failed!", static_cast<int>(base.mType),
                         base.mID, Engine::StringUtils::logText(player->getName()).c_str());
            // The bag refused this stack, so it is removed from the pool here. Stacks delivered in
            // earlier rounds stay with the player.
            items->removeItem(index);
            return;
        }
        // The new item took its own slot only when stored names it. After a merge no new-item
        // notice is sent, but the units are still logged below.
        if (stored == index)
            player->notifyAddItem(player->getClientID(), kNotifyNewItem, item, index);
        log(player, kLogItemFlow, reason, base.mType, base.mID, units);
    }
}

void logMoneySpent(Player* player, Engine::Int32 reason, Engine::Int32 amount) {
    log(player, kLogMoneySpent, reason, amount, 0, player->getMoney());
}

void logMoneyGained(Player* player, Engine::Int32 reason, Engine::Int32 amount) {
    log(player, kLogMoneyGained, reason, amount, 0, player->getMoney());
}

void logTalentActivated(Player* player, Pet* pet, Engine::Int32 talentID) {
    log(player, kLogPetTalent, pet->getJob(), pet->getID(), pet->getStage(), talentID);
}

void raisePetEvent(Engine::Int32 message, Player* player, Pet* pet) {
    if (player == nullptr || pet == nullptr || !PythonEngine::isRunning()) return;
    PythonEngine::invoke(message, player->getPyObject(), pet->getPyObject());
}

}  // namespace PetCosts
