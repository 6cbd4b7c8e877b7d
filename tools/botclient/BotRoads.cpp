#include "tools/botclient/BotRoads.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>

#include "Projects/Public/Error.h"
#include "Projects/Worldhost/ProtocolData.h"
#include "Projects/Worldhost/Protocols.h"
#include "tools/botclient/BotBattle.h"
#include "tools/botclient/BotGuild.h"
#include "tools/botclient/BotPool.h"
#include "tools/botclient/BotSocial.h"
#include "tools/botclient/SceneMessages.h"
#include "tools/botclient/TextMessage.h"

namespace {

using Clock = std::chrono::steady_clock;
using MessageList = std::function<std::vector<std::string>()>;

constexpr int kPollMs = 5;
// The id of script text messages, both ways.
constexpr Engine::UInt8 kTextMessage = 8;
// The starting weapon sits at equipment position 0; the first role's job is 1.
constexpr Engine::Int8 kWeaponPosition = 0;
constexpr Engine::Int32 kWeaponType = 1;
constexpr Engine::Int32 kFirstJob = 1;
// Gold-money purchase kind 0 buys vitality; attribute notices 2 and 5 carry gold and vitality.
constexpr Engine::Int32 kBuyVitality = 0;
constexpr Engine::Int32 kGoldNotice = 2;
constexpr Engine::Int32 kVitalityNotice = 5;
// The money draw of items, one draw; the pet job its prize summons and the slot it takes.
constexpr Engine::Int8 kItemLottery = 1;
constexpr Engine::Int8 kOneDraw = 1;
constexpr Engine::Int32 kPetJob = 1;
constexpr Engine::Int32 kPetSlot = 1;
// The sample's first plain dungeon and the finish a client reports: one second, three stars.
constexpr Engine::Int32 kDungeonID = 20101;
constexpr Engine::Int32 kCostTime = 1;
constexpr Engine::Int8 kStars = 3;
// The sample battle map the scripts start; camps 0 and 1.
constexpr Engine::Int32 kBattleMap = 1;
// The guild the first bot founds with gold money, bought from the store when he lacks it
// (the sample prices a guild at 288 gold): the gold he buys up to, the store's product, the
// gold its receipt names, the store's channel and how many purchases at most.
const char* const kGuildName = "Bots";
constexpr Engine::Int32 kGuildGold = 300;
const char* const kGoldProduct = "gold_300";
constexpr Engine::Int32 kProductGold = 300;
constexpr Engine::Int8 kAppStore = 3;
constexpr int kMaxPurchases = 3;
// Chat channels: guild 2, private 3 (the text starts with "/<name> ").
constexpr Engine::Int8 kGuildChannel = 2;
constexpr Engine::Int8 kPrivateChannel = 3;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
    char line[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(line, sizeof(line), pattern, args);
    va_end(args);
    return line;
}

// A packed record at an offset of a message; false when the message is shorter.
template <typename T>
bool readAt(const std::string& message, size_t at, T& record) {
    if (message.size() < at + sizeof(T)) return false;
    std::memcpy(&record, message.data() + at, sizeof(T));
    return true;
}

// A fixed name field as text (up to its first zero byte).
std::string fieldText(const char* field, size_t size) {
    return std::string(field, strnlen(field, size));
}

bool hasID(const std::string& message, Engine::UInt8 id) {
    return !message.empty() && static_cast<Engine::UInt8>(message[0]) == id;
}

// One road being taken: its bots, how long an answer is waited for, and its printed lines.
// Owner thread only.
class Walk {
public:
    Walk(const char* road, const std::vector<RoadBot>& bots, int waitMs)
        : mRoad(road), mBots(bots), mWaitMs(waitMs) {}

    BotPool& pool(size_t bot) const { return *mBots[bot].mPool; }
    Engine::Int32 at(size_t bot) const { return mBots[bot].mIndex; }
    int waitMs() const { return mWaitMs; }

    void say(const std::string& line) const { std::printf("%-8s %s\n", mRoad, line.c_str()); }
    // Says what did not come; false, for the road to return.
    bool missing(const std::string& what) const {
        std::printf("%-8s no %s within %d ms\n", mRoad, what.c_str(), mWaitMs);
        return false;
    }

    // The first message of list from number seen on that match holds for, polled until the
    // wait is over; "" when none came.
    std::string wait(const MessageList& list, size_t seen,
                     const std::function<bool(const std::string&)>& match) const {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(mWaitMs);
        for (;;) {
            const std::vector<std::string> received = list();
            for (size_t n = seen; n < received.size(); ++n)
                if (match(received[n])) return received[n];
            if (Clock::now() >= end) return std::string();
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }
    std::string waitForID(const MessageList& list, size_t seen, Engine::UInt8 id) const {
        return wait(list, seen, [id](const std::string& message) { return hasID(message, id); });
    }

    // The bot's last player information, waited for (an empty record when none came).
    BotPlayerInfo player(size_t bot) const {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(mWaitMs);
        for (;;) {
            const std::vector<BotPlayerInfo> all = pool(bot).playerInfos(at(bot));
            if (!all.empty()) return all.back();
            if (Clock::now() >= end) return BotPlayerInfo();
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    }

    // Sends a request and waits for the answer of an id in a list of the bot's messages.
    std::string after(const MessageList& list, Engine::UInt8 answerID,
                      const std::function<void()>& send) const {
        const size_t seen = list().size();
        send();
        return waitForID(list, seen, answerID);
    }
    // The same for a whole client message from a bot.
    std::string ask(size_t bot, const std::string& request, const MessageList& list,
                    Engine::UInt8 answerID) const {
        return after(list, answerID, [&] { pool(bot).sendScriptMessage(at(bot), request); });
    }
    MessageList social(size_t bot) const {
        return [this, bot] { return pool(bot).socialMessages(at(bot)); };
    }
    MessageList guild(size_t bot) const {
        return [this, bot] { return pool(bot).guildMessages(at(bot)); };
    }
    MessageList replies(size_t bot) const {
        return [this, bot] { return pool(bot).items(at(bot)).mReplies; };
    }

    // Sends a script text message from a bot; the values of its answer (empty when none came).
    std::vector<std::string> script(size_t bot, const TextMessage& message, bool& answered) const {
        const MessageList list = [this, bot] { return pool(bot).scriptMessages(at(bot)); };
        const std::string answer = ask(bot, message.bytes(), list, kTextMessage);
        answered = !answer.empty();
        std::vector<std::string> values = TextMessage::values(answer);
        if (!values.empty()) values.erase(values.begin());  // the name
        return values;
    }

    // A line of a bot's chat whose text ends with text; false when none came.
    bool hear(size_t bot, const std::string& text, BotSocial::ChatLine& heard) const {
        return !wait(social(bot), 0, [&](const std::string& message) {
                    BotSocial::ChatLine line;
                    if (!BotSocial::readChatLine(message, line) ||
                        line.mText.size() < text.size() ||
                        line.mText.compare(line.mText.size() - text.size(), text.size(), text) != 0)
                        return false;
                    heard = line;
                    return true;
                }).empty();
    }

private:
    const char* const mRoad;
    const std::vector<RoadBot>& mBots;
    const int mWaitMs;
};

std::string resultText(Engine::Int32 result) {
    return result == Err_Ok
               ? std::string("done")
               : format("refused (%s)", getErrorDescription(static_cast<Error>(result)));
}

std::string itemText(const ItemBase& item) {
    return format("%d x item %d (type %d)", item.mNum, item.mID, item.mType);
}

// The items road: the first role's weapon taken off, the bag listed, the weapon worn again,
// vitality bought with gold money.
bool itemsRoad(const Walk& walk) {
    const BotPlayerInfo info = walk.player(0);
    if (info.mRoles.empty()) return walk.missing("player information with roles");
    BotRole role = info.mRoles[0];
    for (const BotRole& each : info.mRoles) {
        if (each.mJob == kFirstJob) {
            role = each;
            break;
        }
    }
    BotPool& pool = walk.pool(0);
    const Engine::Int32 bot = walk.at(0);
    Engine::Int32 weaponID = 0;
    for (const BotItem& worn : role.mEquipment)
        if (worn.mPosition == kWeaponPosition) weaponID = worn.mID;
    walk.say(format("%s has %zu roles; role %d (job %d) wears %zu items, weapon %d",
                    info.mName.c_str(), info.mRoles.size(), role.mIndex, role.mJob,
                    role.mEquipment.size(), weaponID));
    if (weaponID != 0) {
        S2CUnequipItem off;
        if (!readAt(walk.after(walk.replies(0), S2C_UnequipItem,
                               [&] { pool.unequipItem(bot, role.mIndex, kWeaponPosition); }),
                    0, off))
            return walk.missing("answer to taking the weapon off");
        walk.say(
            format("weapon taken off role %d: %s", role.mIndex, resultText(off.mResult).c_str()));
    }

    const Engine::Int32 listings = pool.items(bot).mBagListings;
    pool.requestBag(bot);
    const BotItems bag = pool.waitForItems(
        bot, [&](const BotItems& seen) { return seen.mBagListings > listings; }, walk.waitMs());
    if (bag.mBagListings <= listings) return walk.missing("bag listing");
    std::string contents;
    const BotItem* weapon = nullptr;
    for (const auto& held : bag.mBag) {
        contents += format(", %d x item %d", held.second.mNum, held.second.mID);
        if (held.second.mType == kWeaponType && (weaponID == 0 || held.second.mID == weaponID))
            weapon = &held.second;
    }
    walk.say(
        format("bag: %zu of %d slots used%s", bag.mBag.size(), bag.mBagSize, contents.c_str()));
    if (weapon != nullptr) {
        const Engine::Int32 itemIndex = weapon->mIndex;
        S2CEquipItem on;
        if (!readAt(walk.after(walk.replies(0), S2C_EquipItem,
                               [&] { pool.equipItem(bot, itemIndex, role.mIndex); }),
                    0, on))
            return walk.missing("answer to wearing the weapon");
        walk.say(format("item %d worn by role %d again: %s", weapon->mID, role.mIndex,
                        resultText(on.mResult).c_str()));
    }

    S2CGetGoldMoneyUsage quote;
    if (!readAt(walk.after(walk.replies(0), S2C_GetGoldMoneyUsage,
                           [&] { pool.askGoldMoneyUsage(bot, kBuyVitality, 0, 0); }),
                0, quote))
        return walk.missing("vitality price");
    walk.say(format("vitality offer: %d vitality for %d gold, %d of %d purchases left today",
                    quote.mValue, quote.mCost, quote.mLeftNum, quote.mMaxNum));
    S2CUseGoldMoney bought;
    if (!readAt(walk.after(walk.replies(0), S2C_UseGoldMoney,
                           [&] { pool.useGoldMoney(bot, kBuyVitality, 0, 0); }),
                0, bought))
        return walk.missing("answer to buying vitality");
    const BotItems after = pool.items(bot);
    const auto vitality = after.mAttributes.find(kVitalityNotice);
    walk.say(format("vitality bought: %s, vitality %d", resultText(bought.mResult).c_str(),
                    vitality != after.mAttributes.end() ? vitality->second : info.mVitality));
    return true;
}

// The lottery road: the prices, one money draw of items, a pet of job 1 summoned (the sample
// draw's whetstones summon it) and put into a battle slot.
bool lotteryRoad(const Walk& walk) {
    BotPool& pool = walk.pool(0);
    const Engine::Int32 bot = walk.at(0);
    const MessageList lottery = [&] { return pool.lotteryMessages(bot); };
    S2CLotteryBase prices;
    if (!readAt(walk.after(lottery, S2C_LotteryBase, [&] { pool.requestLotteryBase(bot); }), 0,
                prices))
        return walk.missing("lottery prices");
    walk.say(
        format("prices: one item draw %d money or %d gold; free money draws left %d, next "
               "in %d s",
               prices.mItemOneCostMoney, prices.mItemOneCostGold, prices.mItemMoneyFreeCount,
               prices.mItemMoneyFreeCD > 0 ? prices.mItemMoneyFreeCD : 0));

    const std::string drawn =
        walk.after(lottery, S2C_Lottery, [&] { pool.drawLottery(bot, kItemLottery, kOneDraw); });
    S2CLottery draw;
    if (!readAt(drawn, 0, draw)) return walk.missing("draw answer");
    if (draw.mResult != Err_Ok) {
        walk.say("item draw " + resultText(draw.mResult));
    } else {
        for (Engine::Int32 n = 0; n < draw.mNum; ++n) {
            ItemBase prize;
            if (!readAt(drawn, sizeof(draw) + static_cast<size_t>(n) * sizeof(prize), prize))
                return walk.missing("prize record");
            walk.say("item draw won " + itemText(prize));
        }
    }

    const MessageList pets = [&] { return pool.petMessages(bot); };
    const std::string invoked =
        walk.after(pets, S2C_InvokePet, [&] { pool.invokePet(bot, kPetJob); });
    S2CInvokePet summon;
    if (!readAt(invoked, 0, summon)) return walk.missing("answer to summoning a pet");
    BotPet pet;
    if (summon.mResult != Err_Ok ||
        BotPool::readPetBlock(invoked.data() + sizeof(summon),
                              static_cast<Engine::Int32>(invoked.size() - sizeof(summon)),
                              pet) == 0) {
        walk.say(format("pet of job %d: summon %s", kPetJob, resultText(summon.mResult).c_str()));
        return true;
    }
    walk.say(format("summoned pet %d \"%s\" (job %d, level %d) as pet %d", pet.mID,
                    pet.mName.c_str(), pet.mJob, pet.mLevel, pet.mIndex));
    S2CEquipPet slot;
    if (!readAt(walk.after(pets, S2C_EquipPet, [&] { pool.equipPet(bot, pet.mIndex, kPetSlot); }),
                0, slot))
        return walk.missing("answer to the battle slot");
    walk.say(format("pet %d into battle slot %d: %s", pet.mIndex, kPetSlot,
                    slot.mResult == 1 ? "done" : "refused"));
    const std::string described =
        walk.after(pets, S2C_GetPetInfo, [&] { pool.requestPetInfo(bot, pet.mIndex); });
    BotPet seen;
    if (described.size() <= sizeof(S2CGetPetInfo) ||
        BotPool::readPetBlock(described.data() + sizeof(S2CGetPetInfo),
                              static_cast<Engine::Int32>(described.size() - sizeof(S2CGetPetInfo)),
                              seen) == 0)
        return walk.missing("pet information");
    walk.say(format("pet %d: level %d, stage %d, battle slot %d, battle point %d", seen.mIndex,
                    seen.mLevel, seen.mStage, seen.mOrder, seen.mBattlePoint));
    return true;
}

// The dungeon road: the sample's first plain dungeon entered and finished with three stars.
bool dungeonRoad(const Walk& walk) {
    BotPool& pool = walk.pool(0);
    const Engine::Int32 bot = walk.at(0);
    const BotPlayerInfo info = walk.player(0);
    walk.say(format("%s: level %d, vitality %d, money %d", info.mName.c_str(), info.mLevel,
                    info.mVitality, info.mMoney));
    const MessageList scenes = [&] { return pool.sceneMessages(bot); };
    const size_t seen = scenes().size();
    pool.enterScene(bot, kDungeonID);
    BotScene::EnterScene entered;
    const std::string entry = walk.wait(scenes, seen, [&](const std::string& message) {
        return BotScene::parseEnterScene(message, entered) &&
               (entered.mSceneID == kDungeonID || entered.mResult != Err_Ok);
    });
    if (entry.empty()) return walk.missing("answer to entering the dungeon");
    if (entered.mResult != Err_Ok) {
        walk.say(format("dungeon %d: entry %s", kDungeonID, resultText(entered.mResult).c_str()));
        return true;
    }
    walk.say(format("entered dungeon %d (scene index %d)", kDungeonID, entered.mSceneIndex));

    const MessageList finishes = [&] { return pool.dungeonMessages(bot); };
    const std::string reply = walk.after(finishes, S2C_FinishScene, [&] {
        pool.finishScene(bot, kDungeonID, entered.mSceneIndex, kCostTime, kStars);
    });
    S2CFinishScene finish;
    if (!readAt(reply, 0, finish)) return walk.missing("dungeon reward");
    walk.say(format("finished with %d stars in %d s: %d experience, %d money, reward %d", kStars,
                    kCostTime, finish.mLoot.mExp, finish.mLoot.mMoney, finish.mCardID));
    size_t offset = sizeof(finish);
    for (Engine::Int32 n = 0; n < finish.mLoot.mResNum; ++n, offset += sizeof(ResBase)) {
        ResBase resource;
        if (!readAt(reply, offset, resource)) return walk.missing("resource record");
        walk.say(format("reward: %d of resource %d", resource.mNum, resource.mResID));
    }
    for (Engine::Int32 n = 0; n < finish.mLoot.mItemNum; ++n, offset += sizeof(ItemBase)) {
        ItemBase item;
        if (!readAt(reply, offset, item)) return walk.missing("loot record");
        walk.say("reward: " + itemText(item));
    }
    return true;
}

// The battle road: the scripts start a battle for two bots, each is sent to the battle
// server with his camp, and the scripts end it.
bool battleRoad(const Walk& walk) {
    const BotPlayerInfo players[] = {walk.player(0), walk.player(1)};
    for (const BotPlayerInfo& player : players)
        if (player.mUUID.empty()) return walk.missing("player information");
    bool answered = false;
    const std::vector<std::string> started = walk.script(0,
                                                         TextMessage("battle")
                                                             .integer(kBattleMap)
                                                             .text(players[0].mUUID)
                                                             .integer(0)
                                                             .text(players[1].mUUID)
                                                             .integer(1),
                                                         answered);
    if (!answered || started.empty()) return walk.missing("battle started by the scripts");
    walk.say(format("the scripts start battle %s on map %d for %s and %s", started[0].c_str(),
                    kBattleMap, players[0].mName.c_str(), players[1].mName.c_str()));
    for (size_t bot = 0; bot < 2; ++bot) {
        const MessageList battle = [&] { return walk.pool(bot).battleMessages(walk.at(bot)); };
        BotBattle::Start start;
        if (!BotBattle::readStart(walk.waitForID(battle, 0, S2C_BattleGameStart), start))
            return walk.missing("battle server address for " + players[bot].mName);
        walk.say(format("%s is sent to the battle server at %s:%d, camp %d",
                        players[bot].mName.c_str(), start.mHost.c_str(), start.mPort,
                        start.mCampID));
    }
    (void)walk.script(0, TextMessage("battleend").integer(std::atoi(started[0].c_str())), answered);
    if (!answered) return walk.missing("answer of the scripts to ending the battle");
    for (size_t bot = 0; bot < 2; ++bot) {
        const MessageList battle = [&] { return walk.pool(bot).battleMessages(walk.at(bot)); };
        BotBattle::Over over;
        if (!BotBattle::readOver(walk.waitForID(battle, 0, S2C_BattleGameOver), over))
            return walk.missing("end of the battle for " + players[bot].mName);
        walk.say(format("%s hears battle %s end: camp %d, result %d", players[bot].mName.c_str(),
                        started[0].c_str(), over.mCampID, over.mResult));
    }
    return true;
}

// A chat text as shown: without the space that separates it from a private line's name.
std::string shown(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// Sends a chat line from the first bot and waits until the listener (a bot) hears it.
bool chat(const Walk& walk, Engine::Int8 channel, const std::string& prefix,
          const std::string& text, size_t listener) {
    walk.pool(0).sendScriptMessage(walk.at(0), BotSocial::chatMessage(channel, prefix + text));
    const std::string name = walk.player(listener).mName;
    BotSocial::ChatLine heard;
    if (!walk.hear(listener, text, heard)) return walk.missing("chat line heard by " + name);
    walk.say(format("%s hears %s on channel %d: \"%s\"", name.c_str(), heard.mName.c_str(),
                    heard.mChannel, shown(heard.mText).c_str()));
    return true;
}

// The social road: the first bot asks the second to be friends, who agrees; the friend list;
// a private line the second bot hears.
bool socialRoad(const Walk& walk) {
    const std::string first = walk.player(0).mName;
    const std::string second = walk.player(1).mName;
    if (first.empty() || second.empty()) return walk.missing("player information");
    S2CAddFriend asked;
    if (!readAt(walk.ask(0, BotSocial::addFriendMessage(second), walk.social(0), S2C_AddFriend), 0,
                asked))
        return walk.missing("answer to the friend request");
    walk.say(format("%s asks %s to be friends: %s", first.c_str(), second.c_str(),
                    resultText(asked.mResult).c_str()));
    S2CAgreeFriend agreed;
    if (!readAt(walk.ask(1, BotSocial::agreeFriendMessage(true, first), walk.social(1),
                         S2C_AgreeFriend),
                0, agreed))
        return walk.missing("answer to agreeing");
    walk.say(format("%s agrees: %s", second.c_str(), resultText(agreed.mResult).c_str()));
    const std::string list =
        walk.ask(0, BotSocial::friendListMessage(), walk.social(0), S2C_GetFriendList);
    S2CGetFriendList header;
    if (!readAt(list, 0, header)) return walk.missing("friend list");
    std::string friends;
    for (Engine::Int32 n = 0; n < header.mFriendNum; ++n) {
        PlayerFriendInfo one;
        if (!readAt(list, sizeof(header) + static_cast<size_t>(n) * sizeof(one), one)) break;
        friends += (n == 0 ? ": " : ", ") + fieldText(one.mName, sizeof(one.mName)) +
                   (one.mIsOnline ? " (on line)" : "");
    }
    walk.say(format("%s has %d friends%s", first.c_str(), header.mFriendNum, friends.c_str()));
    return chat(walk, kPrivateChannel, "/" + second + " ", "hello from " + first, 1);
}

// Buys gold money for the first bot from the store (the payment server confirms it) until he
// holds at least `needed`; false when an answer does not come.
bool buyGold(const Walk& walk, Engine::Int32 needed, Engine::Int32 gold) {
    BotPool& pool = walk.pool(0);
    const Engine::Int32 bot = walk.at(0);
    const MessageList pay = [&] { return pool.payMessages(bot); };
    for (int purchase = 0; purchase < kMaxPurchases && gold < needed; ++purchase) {
        const std::string answer = walk.after(pay, S2C_IAPGetOrderSerial, [&] {
            pool.requestOrderSerial(bot, kAppStore, kGoldProduct);
        });
        S2CIAPGetOrderSerial header;
        if (!readAt(answer, 0, header) || header.mProductIDLength < 0 ||
            header.mOrderSerialLength < 0 ||
            answer.size() < sizeof(header) + static_cast<size_t>(header.mProductIDLength) +
                                static_cast<size_t>(header.mOrderSerialLength))
            return walk.missing("order serial");
        const std::string serial =
            answer.substr(sizeof(header) + static_cast<size_t>(header.mProductIDLength),
                          static_cast<size_t>(header.mOrderSerialLength));
        // A store receipt: the transaction id names the product and is new each time.
        const std::string receipt =
            format("a:qx_zr_%s:%s-%ld-%d:x:%d:y", kGoldProduct, walk.player(0).mName.c_str(),
                   static_cast<long>(std::time(nullptr)), purchase, kProductGold);
        const std::string paid = walk.after(pay, S2C_IAPPayForProduct, [&] {
            pool.payForProduct(bot, kAppStore, receipt, serial);
        });
        S2CIAPPayForProduct result;
        if (!readAt(paid, 0, result)) return walk.missing("purchase result");
        const BotItems items = pool.waitForItems(
            bot,
            [&](const BotItems& seen) {
                const auto found = seen.mAttributes.find(kGoldNotice);
                return found != seen.mAttributes.end() && found->second > gold;
            },
            result.mResult == 1 ? walk.waitMs() : 0);
        const auto found = items.mAttributes.find(kGoldNotice);
        if (found != items.mAttributes.end()) gold = found->second;
        walk.say(format("bought %s with order %s: %s, gold money %d", kGoldProduct, serial.c_str(),
                        result.mResult == 1 ? "done" : "refused", gold));
        if (result.mResult != 1) break;
    }
    return true;
}

// The guild road: the first bot founds a guild (buying gold money for it when the world asks
// for more than he holds), the second applies and, when the world lets him, is approved; the
// member list; a guild chat line.
bool guildRoad(const Walk& walk) {
    const BotPlayerInfo founder = walk.player(0);
    const std::string second = walk.player(1).mName;
    if (founder.mName.empty() || second.empty()) return walk.missing("player information");
    BotGuild::Info info;
    if (!BotGuild::readInfo(
            walk.ask(0, BotGuild::guildInfoMessage(), walk.guild(0), S2C_GetGuildInfo), info))
        return walk.missing("guild details");
    std::string guildName = info.mGuildName;
    if (guildName.empty()) {
        Engine::Int32 result = BotGuild::readResult(
            walk.ask(0, BotGuild::createMessage(kGuildName, true), walk.guild(0), S2C_CreateGuild),
            S2C_CreateGuild);
        if (result == -100) return walk.missing("answer to founding the guild");
        walk.say(format("%s founds guild %s with gold money: %s", founder.mName.c_str(), kGuildName,
                        resultText(result).c_str()));
        if (result != Err_Ok) {
            if (!buyGold(walk, kGuildGold, founder.mGoldMoney)) return false;
            result = BotGuild::readResult(walk.ask(0, BotGuild::createMessage(kGuildName, true),
                                                   walk.guild(0), S2C_CreateGuild),
                                          S2C_CreateGuild);
            if (result == -100) return walk.missing("answer to founding the guild");
            walk.say(format("%s founds guild %s with gold money: %s", founder.mName.c_str(),
                            kGuildName, resultText(result).c_str()));
        }
        if (result != Err_Ok) return true;
        guildName = kGuildName;
    } else {
        walk.say(format("%s belongs to guild %s (%d members)", founder.mName.c_str(),
                        guildName.c_str(), info.mMemberNum));
    }

    // Joining asks for the level of founding (20 in the sample): a new character is told so.
    BotGuild::Info joined;
    if (!BotGuild::readInfo(
            walk.ask(1, BotGuild::guildInfoMessage(), walk.guild(1), S2C_GetGuildInfo), joined))
        return walk.missing("guild details of " + second);
    bool joinedGuild = joined.mGuildName == guildName;
    if (joined.mGuildName.empty()) {
        const Engine::Int32 applied = BotGuild::readResult(
            walk.ask(1, BotGuild::applyMessage(guildName), walk.guild(1), S2C_ApplyJoinGuild),
            S2C_ApplyJoinGuild);
        if (applied == -100) return walk.missing("answer to applying");
        walk.say(format("%s applies to %s: %s", second.c_str(), guildName.c_str(),
                        resultText(applied).c_str()));
        if (applied == Err_Ok) {
            S2CApprovalGuildApplication approval;
            if (!readAt(walk.ask(0, BotGuild::approvalMessage(second, true), walk.guild(0),
                                 S2C_ApprovalGuildApplication),
                        0, approval))
                return walk.missing("answer to the approval");
            walk.say(format("%s approves %s: %s", founder.mName.c_str(),
                            fieldText(approval.mName, sizeof(approval.mName)).c_str(),
                            resultText(approval.mResult).c_str()));
            joinedGuild = approval.mResult == Err_Ok;
        }
    } else {
        walk.say(format("%s belongs to guild %s", second.c_str(), joined.mGuildName.c_str()));
    }

    std::vector<BotGuild::Member> members;
    if (!BotGuild::readMembers(
            walk.ask(0, BotGuild::memberListMessage(0), walk.guild(0), S2C_GetGuildMemberList),
            members))
        return walk.missing("member list");
    std::string listed;
    for (const BotGuild::Member& member : members)
        listed += format("%s%s (post %d)", listed.empty() ? "" : ", ", member.mName.c_str(),
                         member.mPost);
    walk.say(format("guild %s members: %s", guildName.c_str(), listed.c_str()));
    // The guild channel reaches the members on line: the second bot when he joined, else the
    // founder himself.
    return chat(walk, kGuildChannel, "", "hello guild from " + founder.mName, joinedGuild ? 1 : 0);
}

struct Road {
    const char* mName;
    Engine::Int32 mBots;
    bool (*mTake)(const Walk&);
};

const Road kRoads[] = {
    {"items", 1, itemsRoad},   {"lottery", 1, lotteryRoad}, {"dungeon", 1, dungeonRoad},
    {"battle", 2, battleRoad}, {"guild", 2, guildRoad},     {"social", 2, socialRoad},
};

const Road* find(const std::string& name) {
    for (const Road& road : kRoads)
        if (name == road.mName) return &road;
    return nullptr;
}

}  // namespace

namespace BotRoads {

std::string names() {
    std::string all;
    for (const Road& road : kRoads) all += (all.empty() ? "" : ", ") + std::string(road.mName);
    return all;
}

Engine::Int32 botsNeeded(const std::string& road) {
    const Road* found = find(road);
    return found != nullptr ? found->mBots : 0;
}

bool take(const std::string& road, const std::vector<RoadBot>& bots, int waitMs) {
    const Road* found = find(road);
    if (found == nullptr || bots.size() < static_cast<size_t>(found->mBots)) return false;
    const Walk walk(found->mName, bots, waitMs);
    const bool done = found->mTake(walk);
    std::fflush(stdout);
    return done;
}

}  // namespace BotRoads
