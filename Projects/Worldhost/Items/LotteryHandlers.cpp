// The lottery messages: prices and the player's free draws (81), and a request (82) with its
// first prizes, the bag or the lost-loot mail, the script event and the announcements.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemUse.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Login/GameClient.h"
#include "Projects/Worldhost/Protocols.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/MailSystem.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// The fixed first prize of a gold-money kind: the scripts' flag, the item and the count.
struct FirstPrize {
    Engine::Int32 mFlag;
    Item::ItemType mType;
    Engine::Int32 mID;
    Engine::Int32 mNum;
};
const FirstPrize kFirstPetPrize = {1, Item::IMT_Consumable, 44310001, 10};
const FirstPrize kFirstItemPrize = {0, Item::IMT_Weapon, 11011114, 1};
// How long the lost-loot mail waits (seconds).
constexpr Engine::Int64 kLostLootValidTime = 604800;

Engine::Int32 secondsLeft(Engine::Int32 coolDown, Engine::Int64 now) {
    return static_cast<Engine::Int32>(static_cast<Engine::Int64>(coolDown) - now);
}

// A zero-filled reply of message 82: the header, then the records that had room.
class LotteryReply {
public:
    LotteryReply(Engine::Int8 type) : mBuffer(Worldhost::kItemReplyBufferSize, 0) {
        mHeader.mProtocol = S2C_Lottery;
        mHeader.mType = type;
        mHeader.mResult = static_cast<Engine::Int8>(Err_Unknown);
        mHeader.mNum = 0;
    }

    S2CLottery& header() { return mHeader; }
    // False, nothing appended, when the reply has no room left.
    bool append(Engine::Int32 type, Engine::Int32 id, Engine::Int32 num, Engine::Int32 index) {
        if (mLength + sizeof(ItemBase) > mBuffer.size()) return false;
        ItemBase record{};
        record.mType = static_cast<Engine::Int8>(type);
        record.mID = id;
        record.mNum = num;
        record.mIndex = index;
        std::memcpy(mBuffer.data() + mLength, &record, sizeof(record));
        mLength += sizeof(record);
        return true;
    }
    const char* bytes() {
        std::memcpy(mBuffer.data(), &mHeader, sizeof(mHeader));
        return mBuffer.data();
    }
    Engine::Int32 length() const { return static_cast<Engine::Int32>(mLength); }

private:
    S2CLottery mHeader{};
    std::vector<char> mBuffer;
    size_t mLength = sizeof(S2CLottery);
};

// A new item of a kind put into the player's bag, at most one stack of num (the add notice
// when it took a slot of its own). The pool index that now holds it, or -1 when it could
// not be made or placed (logged; the item is released). placed gets the units put in.
Engine::Int32 placeItem(Worldhost& world, Engine::ConsoleLogger& logger, Player* player,
                        Engine::Int32 type, Engine::Int32 id, Engine::Int32 num,
                        Engine::Int32& placed) {
    placed = 0;
    ItemSet* items = ItemSet::getInstance();
    Item* item =
        items != nullptr
            ? ItemUse::poolItem(items->createItem(static_cast<Item::ItemType>(type), id, nullptr))
            : nullptr;
    if (item == nullptr) {
        logger.error("Create item [%d:%d] failed!", type, id);
        return -1;
    }
    const Engine::Int32 maxNum = std::max<Engine::Int32>(1, item->getMaxNum());
    placed = std::min(num, maxNum);
    item->setNum(placed);
    const Engine::Int32 index = item->getIndex();
    Engine::Int32 combined = -1;
    if (!player->addItem(index, combined, true)) {
        logger.error("Add item [%d:%d] to player %s failed!", type, id,
                     Engine::StringUtils::logText(player->getAccount()).c_str());
        items->removeItem(index);
        return -1;
    }
    if (combined == index) world.notifyAddItem(player->getClientID(), 0, item, index);
    return combined;
}

// The prizes in one lost-loot mail to the player.
void mailLostLoot(Worldhost& world, Player* player, const std::vector<Item::ItemBase>& prizes,
                  Engine::Int64 now) {
    MailSystem::Mail mail;
    mail.mRead = 1;
    mail.mCreateTime = static_cast<Engine::UInt32>(now);
    mail.mValidTime = static_cast<Engine::UInt32>(now + kLostLootValidTime);
    mail.mRecverUUID = player->getUUID();
    mail.mRecverName = player->getName();
    if (PythonEngine::isRunning()) mail.mBody = PythonEngine::getLostLootDesc();
    char entry[64];
    for (const Item::ItemBase& prize : prizes) {
        std::snprintf(entry, sizeof(entry), "%d,%d,%d;", static_cast<int>(prize.mType), prize.mID,
                      prize.mNum);
        mail.mItems += entry;
    }
    world.addMail(mail);
}

// The prizes into the bag in draw order, a stack at a time; each stack placed adds a record
// with the prize's whole count. A stack that cannot be made or placed ends its prize.
void placePrizes(Worldhost& world, Engine::ConsoleLogger& logger, Player* player,
                 const std::vector<Item::ItemBase>& prizes, LotteryReply& reply) {
    for (const Item::ItemBase& prize : prizes) {
        Engine::Int32 left = prize.mNum;
        while (left > 0) {
            Engine::Int32 placed = 0;
            const Engine::Int32 index =
                placeItem(world, logger, player, prize.mType, prize.mID, left, placed);
            if (index == -1) break;
            left -= placed;
            if (!reply.append(prize.mType, prize.mID, prize.mNum, index))
                logger.error("Lottery reply of player %s has no room for a record.",
                             Engine::StringUtils::logText(player->getAccount()).c_str());
        }
    }
}

// Whether the bag takes every prize at once.
bool bagTakes(Player* player, const std::vector<Item::ItemBase>& prizes) {
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int64>> sums;
    for (const Item::ItemBase& prize : prizes) sums[prize.mType][prize.mID] += prize.mNum;
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> wanted;
    for (const auto& type : sums) {
        for (const auto& entry : type.second) {
            if (entry.second > std::numeric_limits<Engine::Int32>::max()) return false;
            wanted[type.first][entry.first] = static_cast<Engine::Int32>(entry.second);
        }
    }
    return player->canAddToBag(wanted);
}

}  // namespace

void Worldhost::checkHasFreeRandom(Player*) {}

bool Worldhost::processProtocol_LotteryBase(GameClient* client, const char* data, int length) {
    C2SLotteryBase request{};
    Player* player = ClientMessages::readRequest(data, length, request)
                         ? ClientMessages::boundPlayer(client)
                         : nullptr;
    if (player == nullptr) return false;
    const Engine::Int64 now = mRandomSystem.now();
    S2CLotteryBase reply{};
    reply.mProtocol = S2C_LotteryBase;
    reply.mItemOneCostMoney = mRandomSystem.getRandItemOCM();
    reply.mItemOneCostGold = mRandomSystem.getRandItemOCG();
    reply.mItemTenCostMoney = mRandomSystem.getRandItemTCM();
    reply.mItemTenCostGold = mRandomSystem.getRandItemTCG();
    reply.mPetOneCostMoney = mRandomSystem.getRandPetOCM();
    reply.mPetOneCostGold = mRandomSystem.getRandPetOCG();
    reply.mPetTenCostMoney = mRandomSystem.getRandPetTCM();
    reply.mPetTenCostGold = mRandomSystem.getRandPetTCG();
    reply.mOff = mRandomSystem.getRandOff();
    reply.mOffBeginTime = mRandomSystem.getRandOffBegin();
    reply.mOffEndTime = mRandomSystem.getRandOffEnd();
    reply.mItemMoneyFreeCount =
        static_cast<Engine::Int8>(player->getRandomCount(RandomSystem::LK_ItemByMoney));
    reply.mItemGoldHitCount =
        static_cast<Engine::Int8>(player->getRandomCount(RandomSystem::LK_ItemByGold));
    reply.mItemMoneyFreeCD = secondsLeft(player->getRandomCD(RandomSystem::LK_ItemByMoney), now);
    reply.mItemGoldFreeCD = secondsLeft(player->getRandomCD(RandomSystem::LK_ItemByGold), now);
    reply.mPetMoneyFreeCount =
        static_cast<Engine::Int8>(player->getRandomCount(RandomSystem::LK_PetByMoney));
    reply.mPetGoldHitCount =
        static_cast<Engine::Int8>(player->getRandomCount(RandomSystem::LK_PetByGold));
    reply.mPetMoneyFreeCD = secondsLeft(player->getRandomCD(RandomSystem::LK_PetByMoney), now);
    reply.mPetGoldFreeCD = secondsLeft(player->getRandomCD(RandomSystem::LK_PetByGold), now);
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

bool Worldhost::processProtocol_Lottery(GameClient* client, const char* data, int length) {
    C2SLottery request{};
    Player* player = ClientMessages::readRequest(data, length, request)
                         ? ClientMessages::boundPlayer(client)
                         : nullptr;
    if (player == nullptr) return false;
    const bool scripts = PythonEngine::isRunning();
    LotteryReply reply(request.mType);
    Role* role = RoleSet::getInstance() != nullptr
                     ? RoleSet::getInstance()->getRole(player->getCurRole())
                     : nullptr;
    const Engine::Int32 job = role != nullptr ? static_cast<Engine::Int32>(role->getJob()) : 0;

    const FirstPrize* first = nullptr;
    if (scripts && request.mType == RandomSystem::LK_PetByGold &&
        PythonEngine::isFirstLottery(player, kFirstPetPrize.mFlag)) {
        first = &kFirstPetPrize;
    } else if (scripts && request.mType == RandomSystem::LK_ItemByGold &&
               PythonEngine::isFirstLottery(player, kFirstItemPrize.mFlag)) {
        first = &kFirstItemPrize;
    }
    const Engine::Int64 now = mRandomSystem.now();
    if (first != nullptr) {
        // Free of charge; the kind's free single draw cools down and the flag is cleared,
        // also when the item is lost. A bag that cannot take it gets it by mail.
        player->setRandomCD(request.mType,
                            static_cast<Engine::Int32>(now + RandomSystem::kGoldFreeCD));
        reply.header().mResult = static_cast<Engine::Int8>(Err_Ok);
        bool given = true;
        if (!player->canAddToBag(first->mType, first->mID, first->mNum)) {
            mailLostLoot(*this, player, {{first->mType, first->mID, first->mNum}}, now);
            reply.header().mNum = 1;
        } else {
            Engine::Int32 placed = 0;
            const Engine::Int32 index =
                placeItem(*this, mLogger, player, first->mType, first->mID, first->mNum, placed);
            given = index != -1;
            if (given && reply.append(first->mType, first->mID, first->mNum, index))
                reply.header().mNum = 1;
        }
        if (given) {
            PythonEngine::invoke(MSG_PLAYER_LOTTERY, player->getPyObject(),
                                 boost::python::make_tuple(0, 0));
        }
        PythonEngine::setFirstLottery(player, first->mFlag, false);
        // The flag and the cool-down are kept with the prize.
        player->saveToDB();
    } else {
        std::vector<Item::ItemBase> prizes;
        std::vector<Item::ItemBase> announced;
        const Engine::Int32 result =
            mRandomSystem.random(player, job, request.mType, request.mAction, prizes, announced);
        reply.header().mResult = static_cast<Engine::Int8>(result);
        if (result == Err_Ok) {
            if (!prizes.empty()) {
                reply.header().mNum = static_cast<Engine::Int32>(prizes.size());
                if (bagTakes(player, prizes)) {
                    placePrizes(*this, mLogger, player, prizes, reply);
                } else {
                    mailLostLoot(*this, player, prizes, now);
                }
            }
            if (scripts) {
                PythonEngine::invoke(MSG_PLAYER_LOTTERY, player->getPyObject(),
                                     boost::python::make_tuple(static_cast<int>(request.mType),
                                                               static_cast<int>(request.mAction)));
                PythonEngine::sendItemHorseMsg(player, announced);
            }
        }
    }
    (void)sendToConnection(client->getClientID(), reply.bytes(), reply.length());
    return true;
}
