#include "Projects/Worldhost/Character/BagCharge.h"

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Items/ItemSet.h"

void chargeBagItem(Player* player, Engine::Int32 itemType, Engine::Int32 itemID,
                   Engine::Int32 count) {
    ItemSet* items = ItemSet::getInstance();
    if (player == nullptr || items == nullptr) return;
    // Each pass either pays the rest or empties one stack, so the bag bounds the loop.
    for (Engine::Int32 pass = 0; count > 0 && pass < Player::MaxBagSize; ++pass) {
        Item* stack = items->getItem(player->getItemByType(itemType, itemID));
        if (stack == nullptr) return;
        const Engine::Int32 take = stack->getNum() < count ? stack->getNum() : count;
        count -= take;
        stack->changeNum(-take);
    }
}
