/*
 * Keeps a bot's picture of its items, bag, worn equipment and attributes, in step with what the
 * server sends. length measures an item message at the head of a byte run, and apply takes that
 * whole message and changes the BotItems record, also storing answers to requests for later
 * lookup. readItem and readRoles decode the nested records with a shared offset that moves on only
 * when the whole read succeeds. applyRoles then replaces the worn items with those of the decoded
 * roles.
 */
#include "tools/botclient/BotItems.h"

#include <cstddef>
#include <cstring>
#include <iterator>

#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"

namespace {

constexpr Engine::UInt8 kNotifyModifiedId = 41;
// One id byte, a two-byte type at 1, four bytes at 3 that are not read, and a four-byte value at
// 7.
constexpr Engine::Int32 kNotifyModifiedSize = 11;
constexpr Engine::Int32 kAtlasValueSize = 4;
// Kinds of an item push.
constexpr Engine::Int8 kPushAdded = 0;
constexpr Engine::Int8 kPushChanged = 1;
constexpr Engine::Int8 kPushRemoved = 2;
constexpr Engine::Int8 kResultOk = 1;
// Spreads the caskets' stones over one number range, four positions for each casket.
constexpr Engine::Int32 kStoneSlots = 4;

// Checks bounds, copies and moves offset past the record. On false, neither offset nor record has
// changed, so a caller can give up at any point.
template <typename T>
bool readAt(const char* data, Engine::Int32 length, Engine::Int32& offset, T& record) {
    if (offset < 0 ||
        static_cast<Engine::Int64>(offset) + static_cast<Engine::Int64>(sizeof(T)) > length)
        return false;
    std::memcpy(&record, data + offset, sizeof(T));
    offset += static_cast<Engine::Int32>(sizeof(T));
    return true;
}

// The length of a fixed header followed by one item record on success (result at
// resultOffset); rest when the bytes end first.
Engine::Int32 headerAndItem(const char* message, Engine::Int32 rest, Engine::Int32 header,
                            Engine::Int32 resultOffset) {
    // The result byte lies in the header, so the header must be whole before it is looked at.
    if (rest < header) return rest;
    // An answer with another result ends after its header and carries no item.
    if (message[resultOffset] != kResultOk) return header;
    Engine::Int32 offset = header;
    BotItem item;
    // readItem moves offset from the end of the header to the end of the item, which makes it the
    // message's length.
    return BotItemMessages::readItem(message, rest, offset, item) ? offset : rest;
}

// Names the answers that apply stores in mReplies. Bag listings, item pushes and attribute changes
// are not among them and only alter the state.
bool isReplyId(Engine::UInt8 id) {
    switch (id) {
        case S2C_EquipItem:
        case S2C_UnequipItem:
        case S2C_UseItem:
        case S2C_DropItem:
        case S2C_SellItem:
        case S2C_UpgradeItem:
        case S2C_AdvanceItem:
        case S2C_AtlasLoot:
        case S2C_CombineItem:
        case S2C_EquipStone:
        case S2C_UnequipStone:
        case S2C_CombineStone:
        case S2C_GetGoldMoneyUsage:
        case S2C_UseGoldMoney:
            return true;
        default:
            return false;
    }
}

// Takes the item of a pool index out of the bag and off every role.
void forget(BotItems& items, Engine::Int32 index) {
    items.mBag.erase(index);
    for (auto& role : items.mWorn) {
        for (auto at = role.second.begin(); at != role.second.end();) {
            // Erasing ends the iterator it is given, so the loop goes on from the one erase
            // returns and calls next only when nothing was removed.
            at = at->second.mIndex == index ? role.second.erase(at) : std::next(at);
        }
    }
}

}  // namespace

// The bag is keyed by pool index, so finding a slot takes a search. The pointer leads into mBag
// and ends when a push replaces or removes that item or a new listing comes in.
const BotItem* BotItems::inBag(Engine::Int32 slot) const {
    for (const auto& entry : mBag) {
        if (entry.second.mPosition == slot) return &entry.second;
    }
    return nullptr;
}

// Adds up stack counts, not entries: two stacks of 20 and 5 of the same item give 25.
Engine::Int32 BotItems::bagCount(Engine::Int32 type, Engine::Int32 id) const {
    Engine::Int32 count = 0;
    for (const auto& entry : mBag) {
        if (entry.second.mType == type && entry.second.mID == id) count += entry.second.mNum;
    }
    return count;
}

// Returns copies in the order of arrival, each one whole with its id byte in front.
std::vector<std::string> BotItems::repliesOf(Engine::UInt8 id) const {
    std::vector<std::string> found;
    for (const std::string& reply : mReplies) {
        if (!reply.empty() && static_cast<Engine::UInt8>(reply[0]) == id) found.push_back(reply);
    }
    return found;
}

namespace BotItemMessages {

bool readItem(const char* data, Engine::Int32 length, Engine::Int32& offset, BotItem& item) {
    // Works on a copy of offset, so a failed read leaves the caller's position alone. The item
    // itself may be partly filled by then and should be used only on true.
    Engine::Int32 at = offset;
    ItemInfo info;
    if (!readAt(data, length, at, info) || info.mAttrNum < 0) return false;
    // Clears what the caller's item held before, above all its attributes, which are appended
    // below.
    item = BotItem();
    item.mIndex = info.mItemIndex;
    item.mType = info.mType;
    item.mID = info.mID;
    item.mQuality = info.mQuality;
    item.mSpar = info.mSpar;
    item.mSuitID = info.mSuitID;
    item.mSpecialID = info.mSpecialID;
    item.mAvailableTime = info.mAvailableTime;
    item.mNum = info.mItemNum;
    item.mPosition = info.mPosition;
    for (Engine::Int8 i = 0; i < info.mAttrNum; ++i) {
        ItemAttribute attribute;
        if (!readAt(data, length, at, attribute)) return false;
        item.mAttributes.push_back(
            {attribute.mAttrType, attribute.mBase, attribute.mAdd, attribute.mPercent});
    }
    offset = at;
    return true;
}

// Adds count roles to the end of roles without clearing it. When a later role is cut short, the
// ones before it stay in the vector, but offset does not move.
bool readRoles(const char* data, Engine::Int32 length, Engine::Int32& offset, Engine::Int32 count,
               std::vector<BotRole>& roles) {
    Engine::Int32 at = offset;
    for (Engine::Int32 r = 0; r < count; ++r) {
        RoleInfo info;
        if (!readAt(data, length, at, info)) return false;
        BotRole role;
        role.mIndex = info.mIndex;
        role.mID = info.mID;
        role.mJob = info.mJob;
        role.mLevel = info.mLevel;
        // Skills and talents are fixed-size records the bot does not keep, so they are passed over
        // as one block. The size is worked out in 64 bits and checked before it is added to at.
        const Engine::Int64 fixed =
            static_cast<Engine::Int64>(info.mSkillNum) * sizeof(SkillInfo) +
            static_cast<Engine::Int64>(info.mTalentNum) * sizeof(TalentInfo);
        if (info.mSkillNum < 0 || info.mTalentNum < 0 || at + fixed > length) return false;
        at += static_cast<Engine::Int32>(fixed);
        for (Engine::Int8 c = 0; c < info.mCasketNum; ++c) {
            CasketInfo casket;
            if (!readAt(data, length, at, casket)) return false;
            for (Engine::Int8 s = 0; s < casket.mSlotNum; ++s) {
                StoneInfo slot;
                if (!readAt(data, length, at, slot)) return false;
                // An empty slot is just its StoneInfo. Reading a position byte and an item here
                // would take bytes of the next slot.
                if (slot.mHasItem == 0) continue;
                Engine::Int8 position = 0;
                BotItem stone;
                // The position byte must be read to reach the item, though its value is not used
                // for stones.
                if (!readAt(data, length, at, position) || !readItem(data, length, at, stone))
                    return false;
                // Gives each stone a position of its own within the role: casket position 2 and
                // slot order 1 become 2 * 4 + 1 = 9.
                stone.mPosition = casket.mPos * kStoneSlots + slot.mOrder;
                role.mStones.push_back(stone);
            }
        }
        for (Engine::Int8 e = 0; e < info.mEquipmentNum; ++e) {
            Engine::Int8 position = 0;
            BotItem item;
            if (!readAt(data, length, at, position) || !readItem(data, length, at, item))
                return false;
            // The byte in front of the item replaces the position in its own record, and
            // applyRoles uses it as the key.
            item.mPosition = position;
            role.mEquipment.push_back(item);
        }
        // The sign text is not kept, but its bytes must be skipped to reach the next role.
        if (info.mSignLength < 0 || static_cast<Engine::Int64>(at) + info.mSignLength > length)
            return false;
        at += info.mSignLength;
        roles.push_back(role);
    }
    offset = at;
    return true;
}

// Ids whose messages carry items are measured by reading those items, since an item's length
// depends on its attribute count.
Engine::Int32 length(const char* message, Engine::Int32 rest) {
    if (rest < 1) return 0;
    switch (static_cast<Engine::UInt8>(message[0])) {
        case S2C_EquipItem:
            return headerAndItem(message, rest, sizeof(S2CEquipItem),
                                 offsetof(S2CEquipItem, mResult));
        case S2C_EquipStone:
        case S2C_CombineStone:
            return headerAndItem(message, rest, sizeof(S2CEquipStone),
                                 offsetof(S2CEquipStone, mResult));
        case S2C_UnequipItem:
            return sizeof(S2CUnequipItem);
        case S2C_UseItem:
            return sizeof(S2CUseItem);
        case S2C_DropItem:
            return sizeof(S2CDropItem);
        case S2C_SellItem:
            return sizeof(S2CSellItem);
        case S2C_UpgradeItem:
            return sizeof(S2CUpgradeItem);
        case S2C_AdvanceItem:
            return sizeof(S2CAdvanceItem);
        case S2C_CombineItem:
            return sizeof(S2CCombineItem);
        case S2C_UnequipStone:
            return sizeof(S2CUnequipStone);
        case S2C_GetGoldMoneyUsage:
            return sizeof(S2CGetGoldMoneyUsage);
        case S2C_UseGoldMoney:
            return sizeof(S2CUseGoldMoney);
        // A header and mNum values of four bytes each, so 3 values add 12 bytes.
        case S2C_AtlasLoot: {
            S2CAtlasLoot header;
            Engine::Int32 offset = 0;
            if (!readAt(message, rest, offset, header) || header.mNum < 0) return rest;
            const Engine::Int64 whole =
                static_cast<Engine::Int64>(sizeof(header)) + header.mNum * kAtlasValueSize;
            return whole <= rest ? static_cast<Engine::Int32>(whole) : rest;
        }
        case S2C_NotifyAddItem: {
            S2CNotifyAddItem header;
            Engine::Int32 offset = 0;
            if (!readAt(message, rest, offset, header)) return rest;
            // Pushes of other kinds, such as a removal, end after the header, which is where
            // offset stands now.
            if (header.mType != kPushAdded && header.mType != kPushChanged) return offset;
            BotItem item;
            return readItem(message, rest, offset, item) ? offset : rest;
        }
        case S2C_GetBagData: {
            S2CGetBagData header;
            Engine::Int32 offset = 0;
            if (!readAt(message, rest, offset, header)) return rest;
            // The items follow one another with no length of their own, so each must be read to
            // find the next.
            for (Engine::UInt16 i = 0; i < header.mItemNum; ++i) {
                BotItem item;
                if (!readItem(message, rest, offset, item)) return rest;
            }
            return offset;
        }
        default:
            return 0;
    }
}

// Expects one whole message with length as its exact size, as the length function gives it. A
// message that cannot be read to its end changes none of the item maps.
void apply(BotItems& items, const char* message, Engine::Int32 length) {
    if (length < 1) return;
    const Engine::UInt8 id = static_cast<Engine::UInt8>(message[0]);
    // Stored before decoding and whatever the result, so refused requests can be found through
    // repliesOf too.
    if (isReplyId(id)) items.mReplies.emplace_back(message, static_cast<size_t>(length));
    Engine::Int32 offset = 0;
    switch (id) {
        case S2C_GetBagData: {
            S2CGetBagData header;
            if (!readAt(message, length, offset, header)) return;
            // The listing is gathered aside and swapped in once all its items are read, so a
            // broken one leaves the old bag whole. The swap also drops items that are no longer
            // listed.
            std::map<Engine::Int32, BotItem> bag;
            for (Engine::UInt16 i = 0; i < header.mItemNum; ++i) {
                BotItem item;
                if (!readItem(message, length, offset, item)) return;
                bag[item.mIndex] = item;
            }
            items.mBag.swap(bag);
            items.mBagSize = header.mBagSize;
            // Counts full listings, so a new one can be told from the last even when the bag is
            // unchanged.
            ++items.mBagListings;
            break;
        }
        case S2C_NotifyAddItem: {
            S2CNotifyAddItem header;
            if (!readAt(message, length, offset, header)) return;
            const Engine::Int32 index = header.mIndex;
            if (header.mType == kPushRemoved) {
                // Only the bag entry goes. An item worn under the same index stays in mWorn.
                items.mBag.erase(index);
                break;
            }
            BotItem item;
            if (!readItem(message, length, offset, item)) return;
            // A push names a bag item: a new one, or a stack whose count changed.
            if (header.mType == kPushAdded || items.mBag.count(index) != 0) {
                // Takes the index off every role as well, so an item that comes back to the bag is
                // not still listed as worn.
                forget(items, index);
                items.mBag[index] = item;
            }
            break;
        }
        case S2C_EquipItem: {
            S2CEquipItem header;
            BotItem item;
            if (!readAt(message, length, offset, header) || header.mResult != kResultOk ||
                !readItem(message, length, offset, item))
                return;
            const Engine::Int32 role = header.mRoleIndex;
            // Removes the item from the bag and from wherever it was worn, so it is held in one
            // place only. It must come before the next line, or it would erase the new entry.
            forget(items, item.mIndex);
            // An item already at that position is overwritten here and is not put into mBag, which
            // is filled by listings and pushes alone.
            items.mWorn[role][item.mPosition] = item;
            break;
        }
        case S2C_UnequipItem: {
            S2CUnequipItem header;
            if (!readAt(message, length, offset, header) || header.mResult != kResultOk) return;
            const Engine::Int32 roleIndex = header.mRoleIndex;
            const Engine::Int32 position = header.mEquipPosition;
            auto role = items.mWorn.find(roleIndex);
            // Looks the role up with find so that an unknown role gets no empty entry. The item is
            // not moved to the bag here, since that takes a push or a listing.
            if (role != items.mWorn.end()) role->second.erase(position);
            break;
        }
        case kNotifyModifiedId: {
            if (length != kNotifyModifiedSize) return;
            Engine::UInt16 type = 0;
            Engine::Int32 absolute = 0;
            std::memcpy(&type, message + 1, sizeof(type));
            // The value sits at the odd offset 7, so it is copied out and not read through a
            // pointer. It replaces the stored one and is not added to it.
            std::memcpy(&absolute, message + 7, sizeof(absolute));
            items.mAttributes[type] = absolute;
            break;
        }
        default:
            break;
    }
}

void applyRoles(BotItems& items, const std::vector<BotRole>& roles) {
    // The roles given are taken as the full set: a role missing from them loses its worn items.
    // The bag is left as it is.
    items.mWorn.clear();
    for (const BotRole& role : roles) {
        // Creates the entry even for a role without equipment, so each role given can be found in
        // mWorn. If two items share a position, the later one stays.
        std::map<Engine::Int32, BotItem>& worn = items.mWorn[role.mIndex];
        for (const BotItem& item : role.mEquipment) worn[item.mPosition] = item;
    }
}

}  // namespace BotItemMessages
