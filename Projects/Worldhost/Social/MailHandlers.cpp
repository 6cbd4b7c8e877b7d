// The mail messages: the new-mail tip (110), the list (111), removing (112) and collecting
// (113) a mail; sending (114) is the server's alone and ignored.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/Social/MailAttachments.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// A list shows at most this many mails.
constexpr std::size_t kMaxListedMails = 20;
// Operation log of an item flow, and its reason (and the resource logs' reason) for a mail.
constexpr Engine::Int32 kLogItemFlow = 14;
constexpr Engine::Int32 kFlowMail = 5;
// Kind of the added-item notification for an item in a slot of its own.
constexpr Engine::Int32 kAddedItemNew = 0;

// Resource ids that a mail pays out, with the operation-log type of each.
enum MailResource {
    // These values are compared with the resource ids parsed from a mail's text, so changing one
    // changes what stored mails pay. Id 3 has no entry and pays nothing.
    MR_Money = 1,
    MR_GoldMoney = 2,
    MR_Vitality = 4,
    MR_Experience = 5,
    MR_Energy = 6,
    MR_Spar = 7,
};

// One listed mail: its record, title, text and attachment entries.
std::string listedMail(const MailSystem::Mail& mail, Engine::ConsoleLogger& logger) {
    // Both texts are parsed before the record is filled, because mResNum and mItemNum must count
    // the parsed entries that are appended below, not what the raw text seems to hold.
    const auto resources = MailAttachments::readResources(mail.mResources, logger);
    const auto items = MailAttachments::readItems(mail.mItems, logger);
    // Unqualified, MailInfo is the 96-byte wire record of SocialRecords.h, not the nested
    // MailSystem::MailInfo that handlePlayerGetMail receives.
    MailInfo info;
    std::memset(&info, 0, sizeof(info));
    // The copy stops at the field's 64 bytes: a name of 70 bytes loses its last 6, and a shorter
    // one keeps the zeros set above as its padding.
    std::memcpy(info.mSenderName, mail.mSenderName.data(),
                std::min(mail.mSenderName.size(), sizeof(info.mSenderName)));
    info.mUUID = mail.mUUID;
    info.mReadFlag = static_cast<Engine::Int32>(mail.mRead);
    info.mCreateTime = static_cast<Engine::Int32>(mail.mCreateTime);
    info.mValidTime = static_cast<Engine::Int32>(mail.mValidTime);
    info.mHeadLength = static_cast<Engine::Int32>(mail.mHead.size());
    info.mBodyLength = static_cast<Engine::Int32>(mail.mBody.size());
    info.mResNum = static_cast<Engine::Int32>(resources.size());
    info.mItemNum = static_cast<Engine::Int32>(items.size());
    std::string bytes;
    ClientMessages::append(bytes, info);
    // The variable parts carry no separators. A reader finds them only through the lengths and
    // counts in the record, so title, text, resources and items must stay in this order.
    bytes += mail.mHead;
    bytes += mail.mBody;
    for (const auto& resource : resources)
        ClientMessages::append(bytes, ResBase{resource.mID, resource.mCount});
    for (const auto& item : items) {
        ClientMessages::append(
            bytes, ItemBase{static_cast<Engine::Int8>(item.mType), item.mID, item.mCount, -1});
    }
    return bytes;
}

}  // namespace

// Reached from MailSystem::setNewMailNum through the world outbox when a count above 0 arrives.
// The tip is the id byte alone, without the count, and a client id of -1 means that nothing is
// sent.
void Worldhost::handlePlayerNewMailTip(Player* player) {
    if (player == nullptr || player->getClientID() == -1) return;
    S2CNotifyMail tip;
    tip.mProtocol = S2C_NotifyMail;
    (void)sendToConnection(player->getClientID(), &tip, sizeof(tip));
}

// Second half of a list request: it turns a finished load into one S2C_GetMailList message. A load
// without cached mails still gets an answer, the header with mNum 0.
void Worldhost::handlePlayerGetMail(Player* player, MailSystem::MailInfo* info) {
    if (player == nullptr || info == nullptr) return;
    S2CGetMailList header;
    header.mProtocol = S2C_GetMailList;
    header.mNum = 0;
    std::string reply;
    ClientMessages::append(reply, header);
    if (info->mHasResult) {
        // Newest first; whole mails only, as many as one message holds.
        std::vector<const MailSystem::Mail*> mails;
        // Only pointers are sorted, which spares copying the mails with their strings. They stay
        // valid because info->mMails is not changed here.
        for (const MailSystem::Mail& mail : info->mMails) mails.push_back(&mail);
        std::sort(mails.begin(), mails.end(),
                  [](const MailSystem::Mail* a, const MailSystem::Mail* b) {
                      // Equal creation times fall back to the higher id, which keeps the order
                      // fixed: of mails 7 and 9 created at the same second, 9 comes first.
                      if (a->mCreateTime != b->mCreateTime) return a->mCreateTime > b->mCreateTime;
                      return a->mUUID > b->mUUID;
                  });
        for (const MailSystem::Mail* mail : mails) {
            // With 25 cached mails the loop stops after the 20 newest.
            if (static_cast<std::size_t>(header.mNum) >= kMaxListedMails) break;
            const std::string bytes = listedMail(*mail, mLogger);
            // The size already includes the 5-byte header. The first mail that does not fit ends
            // the list, even if an older and smaller one would still fit, so no gap appears in the
            // order.
            if (reply.size() + bytes.size() >
                static_cast<std::size_t>(Engine::Net::Server::kMaxPackData))
                break;
            reply += bytes;
            ++header.mNum;
        }
        // The header went into the reply with mNum 0, before the number of fitting mails was
        // known. This overwrites it in place with the final count.
        std::memcpy(&reply[0], &header, sizeof(header));
    }
    (void)sendToConnection(player->getClientID(), reply.data(),
                           static_cast<Engine::Int32>(reply.size()));
}

// The request is the id byte alone, hence the length of exactly 1. When loadMail accepts the
// request nothing is sent here; the list follows through handlePlayerGetMail once the rows have
// arrived. Otherwise an empty list is sent at once, so that the client is not left waiting.
bool Worldhost::processProtocol_GetMailList(GameClient* client, const char* data, int length) {
    if (data == nullptr || length != 1) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (!mMailSystem.loadMail(player->getUUID())) {
        S2CGetMailList empty;
        empty.mProtocol = S2C_GetMailList;
        empty.mNum = 0;
        (void)sendToConnection(client->getClientID(), &empty, sizeof(empty));
    }
    return true;
}

// The player's own UUID goes into the deletion, so a request reaches only mails cached for that
// player, whatever id it names. The result is not used: an id that is not cached gets the same
// Err_Ok.
bool Worldhost::processProtocol_RemoveMail(GameClient* client, const char* data, int length) {
    C2SRemoveMail request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    (void)mMailSystem.deleteMail(request.mMailUUID, player->getUUID());
    S2CRemoveMail reply;
    reply.mProtocol = S2C_RemoveMail;
    reply.mResult = Err_Ok;
    // The reply field is signed while the id is unsigned. The 32 bits stay the same, so id
    // 4294967295 goes out as -1.
    reply.mMailUUID = static_cast<Engine::Int32>(request.mMailUUID);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Collects a mail in stages: read its texts from the cache, sum the items, check the bag, create
// the item pieces, then grant items and resources and mark the mail read. Each exit before the
// granting leaves the mail new, so it can be asked for again.
bool Worldhost::processProtocol_GetRewardByMail(GameClient* client, const char* data, int length) {
    C2SGetRewardByMail request;
    if (!ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CGetRewardByMail reply;
    reply.mProtocol = S2C_GetRewardByMail;
    // The failure result is set up front; an early send() reports it unless a more exact one was
    // stored. The lambda holds the reply by reference and so sends its value at the time of the
    // call.
    reply.mResult = Err_Unknown;
    reply.mMailUUID = static_cast<Engine::Int32>(request.mMailUUID);
    const auto send = [&] { (void)sendToConnection(client->getClientID(), &reply, sizeof(reply)); };

    std::string resourceText;
    std::string itemText;
    // Fails when the mail is not in this player's cache or is already read.
    if (!mMailSystem.getMailReward(request.mMailUUID, player->getUUID(), resourceText, itemText)) {
        send();
        return true;
    }
    // Items by type, then id; equal kinds summed (saturated), amounts below 1 left out.
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> table;
    for (const auto& entry : MailAttachments::readItems(itemText, mLogger)) {
        if (entry.mCount < 1) continue;
        Engine::Int32& count = table[entry.mType][entry.mID];
        // The sum is formed in 64 bits before clamping: 2147483647 plus 1 stays at 2147483647
        // instead of overflowing. In the normal case, entries "2,501,3;2,501,4;" give
        // table[2][501] = 7.
        const Engine::Int64 sum = static_cast<Engine::Int64>(count) + entry.mCount;
        count = static_cast<Engine::Int32>(std::clamp<Engine::Int64>(sum, INT32_MIN, INT32_MAX));
    }
    const auto resources = MailAttachments::readResources(resourceText, mLogger);
    // Checked with the summed amounts before any item is created, so a full bag needs no undoing.
    if (!player->canAddToBag(table)) {
        reply.mResult = Err_NotEnouthSpace;
        send();
        return true;
    }
    // Every piece is made before anything is granted: a kind that cannot be made leaves the
    // mail new and grants nothing.
    struct Piece {
        Engine::Int32 mType;
        Engine::Int32 mID;
        Engine::Int32 mIndex;
    };
    std::vector<Piece> pieces;
    bool made = true;
    for (const auto& byType : table) {
        for (const auto& byID : byType.second) {
            Engine::Int32 count = byID.second;
            // Splits an amount into stacks: 250 of an item with a maximum of 99 become pieces of
            // 99, 99 and 52. After one failure, made keeps the loop from running for the remaining
            // kinds.
            while (made && count >= 1) {
                const Engine::Int32 index = mItemSet.createItem(
                    static_cast<Item::ItemType>(byType.first), byID.first, nullptr);
                Item* item = index != -1 ? mItemSet.getItem(index) : nullptr;
                if (item == nullptr) {
                    mLogger.error("Create item [%d:%d] failed!", byType.first, byID.first);
                    made = false;
                    break;
                }
                // At least 1, because a maximum of 0 would leave count unchanged and the loop
                // would never end.
                const Engine::Int32 stack =
                    std::max<Engine::Int32>(1, static_cast<Engine::Int32>(item->getMaxNum()));
                const Engine::Int32 num = std::min(count, stack);
                item->setNum(num);
                count -= num;
                pieces.push_back({byType.first, byID.first, index});
            }
        }
    }
    if (!made) {
        // The pieces exist in mItemSet but belong to no bag yet, so they are taken out again. The
        // reply still holds Err_Unknown.
        for (const Piece& piece : pieces) mItemSet.removeItem(piece.mIndex);
        send();
        return true;
    }
    reply.mResult = Err_Ok;
    for (const Piece& piece : pieces) {
        Item* item = mItemSet.getItem(piece.mIndex);
        // Read before addItem, so that the log shows this piece's own amount whatever the bag does
        // with the item.
        const Engine::Int32 num = item != nullptr ? item->getNum() : 0;
        Engine::Int32 placed = piece.mIndex;
        if (item == nullptr || !player->addItem(piece.mIndex, placed, true)) {
            mLogger.error("Add item [%d:%d] to player %s failed!", piece.mType, piece.mID,
                          Engine::StringUtils::logText(player->getAccount()).c_str());
            mItemSet.removeItem(piece.mIndex);
            continue;
        }
        // placed starts as the piece's own index. Only if addItem leaves it so is the item
        // announced as new in a slot of its own.
        if (placed == piece.mIndex)
            notifyAddItem(player->getClientID(), kAddedItemNew, item, piece.mIndex);
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kLogItemFlow, kFlowMail, piece.mType, piece.mID, num, "", "NULL");
    }
    for (const auto& resource : resources) {
        // Amounts below 1 are shown in the list but never taken away.
        if (resource.mCount < 1) continue;
        Engine::Int32 logType = 0;
        // Filled after the amount is added, so the log records the resulting balance next to the
        // amount paid.
        Engine::Int32 value = 0;
        switch (resource.mID) {
            case MR_Money:
                player->addMoney(resource.mCount);
                logType = 11;
                value = player->getMoney();
                break;
            case MR_GoldMoney:
                player->addGoldMoney(resource.mCount);
                logType = 12;
                value = player->getGoldMoney();
                break;
            case MR_Vitality:
                player->addVitality(resource.mCount);
                logType = 15;
                value = player->getVitality();
                break;
            case MR_Experience:
                player->addExperience(resource.mCount);
                logType = 16;
                value = player->getExperience();
                break;
            case MR_Energy:
                player->addEnergy(resource.mCount);
                logType = 30;
                value = player->getEnergy();
                break;
            case MR_Spar:
                player->addSpar(resource.mCount);
                logType = 31;
                value = player->getSpar();
                break;
            default:
                // Inside the switch this continues the for loop: an unknown resource id is neither
                // paid nor logged.
                continue;
        }
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              logType, kFlowMail, resource.mCount, 0, value, "mail", "NULL");
    }
    (void)mMailSystem.readMail(request.mMailUUID, player->getUUID());
    // Sent after the mail was marked read. getMailReward refuses read mails, so a second request
    // for the same id gets Err_Unknown and pays nothing.
    send();
    return true;
}

// Accepts the message without looking at its bytes, and sends no reply.
bool Worldhost::processProtocol_SendMail(GameClient*, const char*, int) { return true; }
