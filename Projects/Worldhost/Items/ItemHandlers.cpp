// The item messages of a playing client: the bag listing, wearing and taking off equipment,
// using, dismantling and selling items. Main thread, inside the frame.

#include <algorithm>
#include <boost/python.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Items/ItemUse.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Operation-log types of a dismantling (spar gain and resource flow) and of a sale.
const Engine::Int32 kLogDropSpar = 31;
const Engine::Int32 kLogResource = 24;
const Engine::Int32 kLogSellItem = 11;
// The first parameter of those entries: the item messages.
const Engine::Int32 kLogItemMessage = 6;
// Amounts a dismantling or a sale gives are kept within 0..kMaxGain.
const Engine::Int64 kMaxGain = 2000000000;

using ClientMessages::boundPlayer;
using ClientMessages::readRequest;
using ItemUse::poolItem;

// The item of the player's bag at that pool index, or null.
Item* bagItem(Player* player, Engine::Int32 index) {
    // Ownership is checked before the pool is read, so an index sent by a client reaches another
    // player's item through this lookup in no case; callers treat null as a refusal.
    return player->hasItem(index) ? poolItem(index) : nullptr;
}

// The cap is applied while the amount is still 64 bits wide, so the narrowing cast cannot wrap:
// 2500000000 gives 2000000000 and -5 gives 0. Callers must widen their operands before
// multiplying, or the product overflows before it gets here.
Engine::Int32 clampedGain(Engine::Int64 amount) {
    return static_cast<Engine::Int32>(std::max<Engine::Int64>(0, std::min(amount, kMaxGain)));
}

// Destroys a stack of the bag (or one just taken out of it): its row, then its units.
void destroyStack(Item* item, Engine::Int32 count) {
    // The row goes first because taking away the last unit can free the pool slot; the item
    // pointer must not be used after changeNum.
    item->deleteFromDB();
    item->changeNum(-count);
}

// The account, name and levels are read at the moment of the call. The meaning of p0 to p3 depends
// on the type; callers that log a balance change the player first, so that the entry shows the new
// amount.
void logFor(Player* player, Engine::Int32 type, Engine::Int32 p0, Engine::Int32 p1,
            Engine::Int32 p2, Engine::Int32 p3, const std::string& description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          p0, p1, p2, p3, description.c_str(), "NULL");
}

}  // namespace

// Like the other handlers here, it answers false only when the request cannot be read or the
// client has no bound player; a refused action is reported in the reply and still returns true.
bool Worldhost::processProtocol_GetBagData(GameClient* client, const char* data, int length) {
    C2SGetBagData request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    std::vector<char> buffer(kItemReplyBufferSize);
    // The returned size, not the buffer's capacity, is what goes out on the wire.
    const Engine::Int32 size = buildPlayerBag(player, buffer.data());
    (void)sendToConnection(client->getClientID(), buffer.data(), size);
    return true;
}

// Puts a bag item on one of the player's roles. The reply header is filled in step by step and
// copied to the front of the buffer last, while the worn item's record is built behind it.
bool Worldhost::processProtocol_EquipItem(GameClient* client, const char* data, int length) {
    C2SEquipItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    std::vector<char> buffer(kItemReplyBufferSize);
    S2CEquipItem reply{};
    reply.mProtocol = S2C_EquipItem;
    reply.mResult = Err_Unknown;
    reply.mItemIndex = request.mItemIndex;
    reply.mRoleIndex = request.mRoleIndex;
    // Starts just past the header, so buildItemInfo writes behind it; on a refusal it stays at the
    // header's 10 bytes and no item record is sent.
    Engine::Int32 size = static_cast<Engine::Int32>(sizeof(reply));

    RoleSet* roles = RoleSet::getInstance();
    // The role index comes from the client, so the player must own the role before it is fetched
    // from the shared set.
    Role* role = roles != nullptr && player->hasRole(request.mRoleIndex)
                     ? roles->getRole(request.mRoleIndex)
                     : nullptr;
    Item* item = bagItem(player, request.mItemIndex);
    if (role == nullptr || item == nullptr) {
        std::memcpy(buffer.data(), &reply, sizeof(reply));
        (void)sendToConnection(client->getClientID(), buffer.data(), size);
        return true;
    }
    // Read before the equipment changes, since refreshRoleBattlePoint needs the old and the new
    // figure.
    const Engine::Int32 before = role->getBattlePoint(false);
    Engine::Int32 after = before;
    const Error result = role->setEquipment(item);
    reply.mResult = static_cast<Engine::Int8>(result);
    bool lookChanged = false;
    if (result == Err_Ok) {
        buildItemInfo(item, item->getPosition(), buffer.data(), size);
        after = role->getBattlePoint(true);
        player->UpdateOneRoleSharedAttr(role);
        // Only a weapon, clothes or a wrap changes how the role looks; other pieces skip the
        // presence message at the end. Decided before the script event, so the item need not be
        // read again after it.
        lookChanged = item->getItemType() == Item::IMT_Weapon ||
                      item->getItemSubType() == Item::IST_Clothes ||
                      item->getItemSubType() == Item::IST_Wrap;
    }
    // The scripts are told before the reply is sent, and after a refusal as well as a success.
    if (PythonEngine::isRunning()) {
        PythonEngine::invoke(MSG_PLAYER_EQUIP_ITEM, player->getPyObject(),
                             boost::python::make_tuple(role->getPyObject(), item->getPyObject()));
    }
    std::memcpy(buffer.data(), &reply, sizeof(reply));
    (void)sendToConnection(client->getClientID(), buffer.data(), size);
    // What follows concerns changed attributes, so a refusal ends here, after its reply.
    if (result != Err_Ok) return true;
    refreshRoleBattlePoint(player, role, before, after);
    notifySharedAttr(player);
    if (lookChanged) sendRolePresence(player);
    return true;
}

// Takes the piece off one position of a role. The reply stays Err_Failed unless the role belongs
// to the player, the position is in range and the removal succeeds.
bool Worldhost::processProtocol_UnequipItem(GameClient* client, const char* data, int length) {
    C2SUnequipItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CUnequipItem reply{};
    reply.mProtocol = S2C_UnequipItem;
    reply.mResult = Err_Failed;
    reply.mRoleIndex = request.mRoleIndex;
    reply.mEquipPosition = request.mEquipPosition;
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr && player->hasRole(request.mRoleIndex)
                     ? roles->getRole(request.mRoleIndex)
                     : nullptr;
    Engine::Int32 before = 0;
    Engine::Int32 after = 0;
    // The position arrives as a signed byte, so negative values must be refused as well as those
    // from EP_Count up.
    const bool validPosition =
        request.mEquipPosition >= 0 && request.mEquipPosition < Role::EP_Count;
    if (role != nullptr && validPosition) {
        before = role->getBattlePoint(false);
        if (role->removeEquipment(request.mEquipPosition)) {
            reply.mResult = Err_Ok;
            after = role->getBattlePoint(true);
            player->UpdateOneRoleSharedAttr(role);
        }
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (reply.mResult != Err_Ok) return true;
    // Err_Ok is set only inside the branch that checked the role, so role is not null here and
    // both battle points are filled in.
    refreshRoleBattlePoint(player, role, before, after);
    notifySharedAttr(player);
    return true;
}

// Uses an item once, or repeatedly when mIsAuto is set. One successful use is enough for Err_Ok,
// even if a later one is refused.
bool Worldhost::processProtocol_UseItem(GameClient* client, const char* data, int length) {
    C2SUseItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CUseItem reply{};
    reply.mProtocol = S2C_UseItem;
    reply.mResult = Err_Failed;
    reply.mItemIndex = request.mItemIndex;
    Item* item = bagItem(player, request.mItemIndex);
    if (item != nullptr) {
        // The item is known by its UUID as well: a use that consumes the last unit frees the
        // pool slot, which another item may take meanwhile.
        const std::string uuid = item->getUUID();
        // Looks the item up afresh on each call instead of keeping the pointer, and gives null
        // once the stack has left the bag or its slot holds another item.
        auto stillHeld = [&]() {
            Item* held = bagItem(player, request.mItemIndex);
            return held != nullptr && uuid == held->getUUID() ? held : nullptr;
        };
        // Automatic use ends at the latest after as many uses as the stack held.
        const Engine::Int32 bound = request.mIsAuto != 0 ? std::max(1, item->getNum()) : 1;
        // An automatic request on a stack of 5 makes up to 5 uses and stops at the first that
        // canUse or doUse refuses; a plain request makes one at most.
        for (Engine::Int32 uses = 0; uses < bound; ++uses) {
            Item* held = stillHeld();
            if (held == nullptr || !ItemUse::canUse(held) || !ItemUse::doUse(held)) break;
            reply.mResult = Err_Ok;
        }
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Dismantles a weapon or armour stack into spar. An empty pool index answers Err_Invalid,
// another's item Err_NotOwner, and an item of a different type leaves Err_Unknown.
bool Worldhost::processProtocol_DropItem(GameClient* client, const char* data, int length) {
    C2SDropItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CDropItem reply{};
    reply.mProtocol = S2C_DropItem;
    reply.mResult = Err_Unknown;
    reply.mItemIndex = request.mItemIndex;
    Item* item = poolItem(request.mItemIndex);
    if (item == nullptr) {
        reply.mResult = Err_Invalid;
    } else if (!player->hasItem(request.mItemIndex)) {
        reply.mResult = Err_NotOwner;
    } else if (item->getItemType() == Item::IMT_Weapon || item->getItemType() == Item::IMT_Armor) {
        // The stack leaves the bag before anything is paid, so a failed removal gives no spar; the
        // item itself stays readable until destroyStack.
        if (!player->removeItemOnly(request.mItemIndex)) {
            reply.mResult = Err_Failed;
        } else {
            const Engine::Int32 count = item->getNum();
            const Engine::Int32 factor =
                PythonEngine::isRunning() ? PythonEngine::getDoubleSpar() : 1;
            // The cast on count makes the whole product 64-bit: 2 units of 30 spar with a factor
            // of 2 give 120.
            const Engine::Int32 spar =
                clampedGain(static_cast<Engine::Int64>(count) * item->getSpar() * factor);
            player->addSpar(spar);
            const std::string itemID = std::to_string(item->getID());
            // This entry holds the spar of one unit, the next one the total paid; both end with
            // the balance after the gain.
            logFor(player, kLogDropSpar, kLogItemMessage, item->getSpar(), item->getID(),
                   player->getSpar(), itemID);
            logFor(player, kLogResource, kLogItemMessage, item->getID(), spar, player->getSpar(),
                   "");
            // The scripts may free the item meanwhile and another item may take its pool slot:
            // only the same item, known by its UUID, is destroyed.
            const std::string uuid = item->getUUID();
            PlayerEvents::raise(MSG_PLAYER_DROP_ITEM, player, item->getQuality());
            // The pool is asked directly, because the stack has already left the bag and bagItem
            // would answer null.
            Item* dropped = poolItem(request.mItemIndex);
            if (dropped != nullptr && uuid == dropped->getUUID()) destroyStack(dropped, count);
            player->saveToDB();
            reply.mResult = Err_Ok;
        }
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Sells a whole stack for money; boxes, and items not in the player's bag, are refused with
// Err_Failed.
bool Worldhost::processProtocol_SellItem(GameClient* client, const char* data, int length) {
    C2SSellItem request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CSellItem reply{};
    reply.mProtocol = S2C_SellItem;
    reply.mResult = Err_Failed;
    Item* item = bagItem(player, request.mItemIndex);
    if (item != nullptr && item->getItemType() != Item::IMT_Box) {
        const Engine::Int32 count = item->getNum();
        const Engine::Int32 money =
            clampedGain(static_cast<Engine::Int64>(ItemUse::sellPrice(item)) * count);
        player->addMoney(money);
        // Logged after the money is added, to show the new balance, and before the stack is
        // destroyed, while its id can still be read.
        logFor(player, kLogSellItem, kLogItemMessage, money, 0, player->getMoney(),
               std::to_string(item->getID()));
        destroyStack(item, count);
        player->saveToDB();
        reply.mResult = Err_Ok;
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

bool Worldhost::processProtocol_BuyItem(GameClient*, const char*, int) { return true; }
