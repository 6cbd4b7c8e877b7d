// The gift messages: whether a gift waits (70), taking the first one as a gift box (71) and a
// gift's information (72).

#include <cstring>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/GiftSet.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Operation log of an item flow, and its reason for a gift.
constexpr Engine::Int32 kLogItemFlow = 14;
constexpr Engine::Int32 kItemFlowGift = 8;
// Kind of the added-item notification for an item in a slot of its own.
constexpr Engine::Int32 kAddedItemNew = 0;
// Length of the one-byte requests.
constexpr int kBareRequestLength = 1;

Player* giftOwner(GameClient* client) {
    PlayerSet* players = PlayerSet::getInstance();
    if (client == nullptr || players == nullptr) return nullptr;
    return players->getPlayer(client->getPlayerIndex());
}

}  // namespace

void Worldhost::notifyPlayerHasGift(GameClient* client, bool hasGift) {
    if (client != nullptr) notifyPlayerHasGift(client->getClientID(), hasGift);
}

bool Worldhost::processProtocol_HasGift(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != kBareRequestLength) return false;
    Player* player = giftOwner(client);
    if (player == nullptr) return false;
    notifyPlayerHasGift(client, player->getGift() != -1);
    return true;
}

bool Worldhost::processProtocol_GetGift(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != kBareRequestLength) return false;
    Player* player = giftOwner(client);
    if (player == nullptr) return false;
    S2CGetGift reply;
    reply.mProtocol = S2C_GetGift;
    reply.mResult = Err_Unknown;
    const Engine::Int32 giftID = player->getBagFreeSpace() > 0 ? player->getGift() : -1;
    if (player->getBagFreeSpace() <= 0) {
        reply.mResult = Err_NotEnouthSpace;
    } else if (giftID == -1) {
        reply.mResult = Err_NotExist;
    } else {
        const Engine::Int32 boxIndex = mGiftSet.createBox(giftID, nullptr);
        Item* box = boxIndex != -1 ? mItemSet.getItem(boxIndex) : nullptr;
        if (boxIndex == -1) {
            // No box can be made for this gift: it is dropped, or it would block the others.
            (void)player->clearLastGift();
            reply.mResult = Err_NotExist;
        } else if (box != nullptr) {
            const Engine::Int32 itemType = box->getItemType();
            const Engine::Int32 itemID = box->getID();
            const Engine::Int32 count = box->getNum();
            Engine::Int32 placed = boxIndex;
            if (player->addItem(boxIndex, placed, true)) {
                (void)player->clearLastGift();
                reply.mResult = Err_Ok;
                if (placed == boxIndex) {
                    notifyAddItem(player->getClientID(), kAddedItemNew, box, boxIndex);
                }
                dbLog(player->getAccount(), player->getName(), player->getLevel(),
                      player->getVipLevel(), kLogItemFlow, kItemFlowGift, itemType, itemID, count,
                      "", "NULL");
            } else {
                // A box the bag refused belongs to nobody: give its slot back.
                mItemSet.removeItem(boxIndex);
            }
        }
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

bool Worldhost::processProtocol_GetGiftInfo(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != static_cast<int>(sizeof(C2SGetGiftInfo))) return false;
    if (giftOwner(client) == nullptr) return false;
    C2SGetGiftInfo request;
    std::memcpy(&request, data, sizeof(request));
    // No name or description is held for a gift: only the header goes out.
    (void)mGiftSet.getGiftInfo(request.mGiftID);
    S2CGetGiftInfo reply;
    reply.mProtocol = S2C_GetGiftInfo;
    reply.mGiftID = request.mGiftID;
    reply.mNameLength = 0;
    reply.mDescriptionLength = 0;
    reply.mLevelLimitation = 0;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}
