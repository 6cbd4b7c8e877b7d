// The set-up of a player that an off-line load brought into memory. Main thread only.
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::handlePlayerLoaded(Player* player) {
    if (player == nullptr) {
        return;
    }
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        if (!player->hasBuyNum(type)) {
            player->setBuyNum(type, mVipManager.getBuyNum(type, player->getVipLevel()));
        }
    }
    mLogger.log("Player [%s:%s] loaded.", player->getAccount(), player->getName());
}
