/*
 * Looks up the player behind a connection, through the player index the connection carries, and
 * the id of the item a role wears; a missing link on the way ends in null or 0.
 */
#include "Projects/Worldhost/Login/ClientMessages.h"

#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Login/GameClient.h"

namespace ClientMessages {

Player* boundPlayer(GameClient* client) {
    PlayerSet* players = PlayerSet::getInstance();
    if (client == nullptr || players == nullptr) return nullptr;
    // The overload below does the lookup, so both forms treat an index alike.
    return boundPlayer(*players, client);
}

Player* boundPlayer(PlayerSet& players, const GameClient* client) {
    return client != nullptr ? players.getPlayer(client->getPlayerIndex()) : nullptr;
}

Engine::Int32 equippedID(const Role* role, Engine::Int32 position) {
    const Item* item = role != nullptr ? role->getEquipment(position) : nullptr;
    return item != nullptr ? item->getID() : 0;
}

}  // namespace ClientMessages
