/*
 * Builds and sends the item messages for a client: one added item, the gift flag and the whole
 * bag. Messages are laid out in a flat buffer as a fixed header followed by item records, with a
 * running length that says where the next record goes. Both the add notice and the bag write their
 * records through buildItemInfo(). A client id of -1 means there is nobody to send to.
 */
#include <cstring>
#include <vector>

#include "Projects/Worldhost/Items/EquipmentInfoWriter.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Worldhost.h"
#include "ZeroedBuffer.h"

// What the world offers the item features: the item record, bag and item notices, gifts and
// the lottery.

namespace {

// Room of one ItemInfo with its attributes.
size_t itemInfoSize(const Item* item) {
    return item == nullptr
               ? 0
               : sizeof(ItemInfo) + sizeof(ItemAttribute) * item->getItemAttribute().size();
}

}  // namespace

// length goes in as the offset to write at and comes back moved past the record, so calls can be
// chained on one buffer.
void Worldhost::buildItemInfo(Item* item, Engine::Int32 position, char* buffer,
                              Engine::Int32& length) {
    writeItemInfo(item, position, buffer, length);
}

void Worldhost::notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item,
                              Engine::Int32 index) {
    if (clientID == -1) return;
    // Other types send the bare header even when an item is given.
    const bool withInfo = (type == 0 || type == 1) && item != nullptr;
    std::vector<char> buffer(sizeof(S2CNotifyAddItem) + (withInfo ? itemInfoSize(item) : 0));
    S2CNotifyAddItem notice{};
    notice.mProtocol = S2C_NotifyAddItem;
    notice.mType = static_cast<Engine::Int8>(type);
    notice.mIndex = index;
    std::memcpy(buffer.data(), &notice, sizeof(notice));
    Engine::Int32 length = static_cast<Engine::Int32>(sizeof(notice));
    // length still equals the header size here, so the record lands right behind the header.
    if (withInfo) buildItemInfo(item, item->getPosition(), buffer.data(), length);
    if (!sendToConnection(clientID, buffer.data(), length))
        mLogger.error("notifyAddItem send failed!!!");
}

void Worldhost::notifyPlayerHasGift(Engine::Int32 clientID, bool hasGift) {
    if (!mServer || clientID == -1) return;
    const Engine::UInt8 notice[] = {kPlayerHasGiftId, static_cast<Engine::UInt8>(hasGift ? 1 : 0)};
    (void)mServer->sendDataDirect(clientID, notice, sizeof(notice));
}

Engine::Int32 Worldhost::buildPlayerBag(Player* player, char* buffer) {
    // The header is filled in while the slots are counted and copied to the front last; length
    // starts at its size to keep that room free.
    S2CGetBagData header{};
    header.mProtocol = S2C_GetBagData;
    Engine::Int32 length = static_cast<Engine::Int32>(sizeof(header));
    ItemSet* items = ItemSet::getInstance();
    for (Engine::Int32 slot = 0; slot < Player::MaxBagSize; ++slot) {
        // Locked slots do not count towards the bag size, but empty unlocked ones do: 30 unlocked
        // slots with 4 items give mBagSize 30 and mItemNum 4.
        if (player->isBagLocked(slot)) continue;
        ++header.mBagSize;
        Item* item = items != nullptr ? items->getItem(player->getItem(slot)) : nullptr;
        if (item == nullptr) continue;
        buildItemInfo(item, slot, buffer, length);
        ++header.mItemNum;
    }
    std::memcpy(buffer, &header, sizeof(header));
    return length;
}

void Worldhost::sendPlayerBag(Player* player) {
    if (player == nullptr || player->getClientID() == -1) return;
    // Kept per thread and cleared only as far as the last bag was written.
    thread_local Engine::ZeroedBuffer bag(kItemReplyBufferSize);
    char* const buffer = bag.take();
    // No capacity is passed on, so kItemReplyBufferSize has to cover a full bag.
    const Engine::Int32 length = buildPlayerBag(player, buffer);
    bag.release(static_cast<size_t>(length));
    (void)sendToConnection(player->getClientID(), buffer, length);
}
