/*
 * Answers the dungeon messages of a bound player: Python supplies lists, locks, counts and loot,
 * and the code here checks, charges, packs and grants. A finish report is tested against the index
 * and clock the server holds, then handlePlayerFinishScene pays out and ends the fight. Sweeps
 * skip the fight, charge for the whole batch first and loop over the same drawDungeonReward. That
 * method fills the reply, changes balances and puts items in the bag or a mail, so the caller must
 * reserve its LootInfo in the reply beforehand. Replies are built in a string bounded by
 * kMaxReply, with the counts kept in step with the bytes appended.
 */
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/DungeonSet.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Script/ClientScriptErrors.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

// The dungeon messages: chapter lists and rewards, finishing a dungeon with its reward draw,
// sweeps, and the battle address a player gets again when he comes back on line.

namespace bp = boost::python;

namespace {

// The largest message the client listener sends.
constexpr std::size_t kMaxReply = static_cast<std::size_t>(Engine::Net::Server::kMaxPackData);
// Sweeps whose blocks fit one answer even when they give nothing.
constexpr Engine::Int32 kMaxRaids =
    static_cast<Engine::Int32>((kMaxReply - sizeof(S2CRaidsScene)) / sizeof(LootInfo));
// Scene kinds (scene id / 10000) and the ids that only sweeps accept.
constexpr Engine::Int32 kSceneKindSize = 10000;
// The two bounds enclose just the ids of kind 2, since 20000 / 10000 and 29999 / 10000 both give
// 2.
constexpr Engine::Int32 kFirstRaidScene = 20000;
constexpr Engine::Int32 kLastRaidScene = 29999;
// Its kind is 80000 / 10000 = 8; the finish switch lets this one id through without asking Python
// for the multi-boss count.
constexpr Engine::Int32 kMultiBossOpenScene = 80000;
// The stay a finish report may claim beyond what the server measured, in seconds.
constexpr Engine::Int64 kStaySlack = 2;
// Mail of loot the bag cannot take: seven days.
constexpr Engine::UInt32 kLostLootValidity = 604800;
// What a sweep hands the finish event as star and play time.
constexpr Engine::Int32 kSweepStar = 0;
constexpr Engine::Int32 kSweepCostTime = 600;
// Operation-log types and the cause code of a dungeon.
constexpr Engine::Int32 kLogMoney = 11;
constexpr Engine::Int32 kLogGoldMoney = 12;
constexpr Engine::Int32 kLogItem = 14;
constexpr Engine::Int32 kLogVitalityGain = 15;
constexpr Engine::Int32 kLogExperience = 16;
constexpr Engine::Int32 kLogGoldMoneyCost = 18;
constexpr Engine::Int32 kLogVitalityCost = 20;
constexpr Engine::Int32 kLogRound = 28;
constexpr Engine::Int32 kLogEnergy = 30;
constexpr Engine::Int32 kLogSpar = 31;
constexpr Engine::Int32 kLogFinishReport = 63;
constexpr Engine::Int32 kCauseDungeon = 2;
// Charges carry this cause, while gains from a dungeon carry kCauseDungeon, so rows of the same
// balance can be told apart.
constexpr Engine::Int32 kCauseSpend = 16;

template <typename T>
T readAt(const std::string& buffer, std::size_t offset) {
    T record;
    std::memcpy(&record, buffer.data() + offset, sizeof(T));
    return record;
}

// The bytes at offset must already exist in the buffer: this overwrites and never grows it.
// Copying with memcpy lets a record start at an unaligned offset, as loot blocks behind variable
// lists may.
template <typename T>
void writeAt(std::string& buffer, std::size_t offset, const T& record) {
    std::memcpy(&buffer[offset], &record, sizeof(T));
}

// Throws error_already_set when the Python value does not convert, so callers that read script
// lists do it inside a try block.
Engine::Int32 toInt(const bp::object& value) { return bp::extract<Engine::Int32>(value)(); }

// amount x mult, held to the Int32 range.
Engine::Int32 multiplied(Engine::Int32 amount, Engine::Int32 mult) {
    // Widening one factor first makes the product exact in 64 bits. For example 2000000000 x 2
    // gives 4000000000, which is then held to 2147483647 instead of wrapping to a negative amount.
    const Engine::Int64 value = static_cast<Engine::Int64>(amount) * mult;
    return static_cast<Engine::Int32>(
        std::clamp<Engine::Int64>(value, std::numeric_limits<Engine::Int32>::min(),
                                  std::numeric_limits<Engine::Int32>::max()));
}

// Level and VIP level are read at the moment of the call, so a row shows them as they stand after
// any change made just before it.
void logPlayer(Player* player, Engine::Int32 type, Engine::Int32 param0, Engine::Int32 param1,
               Engine::Int32 param2, Engine::Int32 param3, const std::string& description) {
    dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(), type,
          param0, param1, param2, param3, description.c_str(), "NULL");
}

// The text a finish report signs: four numbers of at least four digits each.
std::string finishSignText(Engine::Int32 sceneID, Engine::Int32 sceneIndex, Engine::Int32 costTime,
                           Engine::Int32 star) {
    // Widths are minimums, so a longer number is not cut: scene 20001, index 7, time 95 and star 3
    // give "20001000700950003". Four Int32 values take at most 44 characters, which leaves room
    // for the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%04d%04d%04d%04d", sceneID, sceneIndex, costTime, star);
    return text;
}

}  // namespace

// ---- Chapter lists and rewards ----

bool Worldhost::processProtocol_GetDungeonList(GameClient* client, const char* data, int length) {
    C2SGetDungeonList request;
    Player* player = ClientMessages::boundPlayer(client);
    // An unreadable request or a client without a bound player ends here with false, before Python
    // is asked for anything.
    if (!ClientMessages::readRequest(data, length, request) || player == nullptr) return false;
    const bp::list dungeons = PythonEngine::buildDungeonList(player, request.mBattleID);
    const bp::list rewards = PythonEngine::getBattleRewardOver(player, request.mBattleID);
    sendDungeonList(client->getClientID(), dungeons, rewards, request.mBattleID);
    return true;
}

bool Worldhost::processProtocol_GetBossDungeonList(GameClient* client, const char* data,
                                                   int length) {
    C2SGetBossDungeonList request;
    Player* player = ClientMessages::boundPlayer(client);
    if (!ClientMessages::readRequest(data, length, request) || player == nullptr) return false;
    sendBossDungeonList(client->getClientID(), PythonEngine::buildBossDungeonList(),
                        player->getSingleBossPoint());
    return true;
}

bool Worldhost::processProtocol_GetBattleReward(GameClient* client, const char* data, int length) {
    C2SGetBattleReward request;
    Player* player = ClientMessages::boundPlayer(client);
    if (!ClientMessages::readRequest(data, length, request) || player == nullptr) return false;
    S2CGetBattleReward reply{};
    reply.mProtocol = S2C_GetBattleReward;
    reply.mResult = static_cast<Engine::Int8>(
        PythonEngine::getBattleReward(player, request.mBattleID, request.mDegree, request.mStage));
    reply.mBattleID = request.mBattleID;
    reply.mDegree = request.mDegree;
    reply.mStage = request.mStage;
    // With any result but Err_Ok only the first two bytes of the reply are sent.
    const Engine::Int32 size =
        reply.mResult == Err_Ok ? static_cast<Engine::Int32>(sizeof(reply)) : 2;
    (void)sendToConnection(client->getClientID(), &reply, size);
    return true;
}

// Packs the header, then one DungeonInfo with its loot ids per dungeon, then three numbers per
// reward. The header's space is reserved first and its final counts are copied over it at the end,
// because they are known only after both loops.
void Worldhost::sendDungeonList(Engine::Int32 clientID, const bp::list& dungeons,
                                const bp::list& rewards, Engine::Int32 battleID) {
    S2CGetDungeonList header{};
    header.mProtocol = S2C_GetDungeonList;
    header.mBattleID = battleID;
    header.mRaidCost = mRaidCostGold;
    std::string reply(sizeof(header), '\0');
    const std::size_t maxParts = std::numeric_limits<Engine::Int16>::max();
    bool cut = false;
    try {
        const std::size_t dungeonCount = static_cast<std::size_t>(bp::len(dungeons));
        for (std::size_t i = 0; i < dungeonCount && !cut; ++i) {
            const bp::object entry = dungeons[i];
            DungeonInfo info{};
            info.mDungeonID = toInt(entry[0]);
            info.mLocked = static_cast<Engine::Int8>(toInt(entry[1]));
            info.mStar = static_cast<Engine::Int8>(toInt(entry[2]));
            std::string loot;
            if (Dungeon* dungeon = mDungeonSet.getDungeon(info.mDungeonID)) {
                // A limit of 0 means the dungeon may be played without limit, as in the finish and
                // sweep checks; the client gets -1 for it.
                if (dungeon->getCount() == 0) {
                    info.mCount = -1;
                } else {
                    // An 8-bit count: what is left, held to 0..127.
                    const Engine::Int64 left =
                        static_cast<Engine::Int64>(dungeon->getCount()) - toInt(entry[3]);
                    // With a limit of 5 and 2 runs used this sends 3; with 300 and 10 used, 290
                    // becomes 127; with 3 and 5 used, -2 becomes 0, which keeps it distinct from
                    // the -1 for no limit.
                    info.mCount =
                        static_cast<Engine::Int8>(std::clamp<Engine::Int64>(left, 0, 127));
                }
                const bp::list items = PythonEngine::getLootItem(dungeon->getRewardID());
                const bp::ssize_t itemCount = bp::len(items);
                for (bp::ssize_t item = 0; item < itemCount; ++item)
                    ClientMessages::append(loot, toInt(items[item]));
                // The client needs this number to find the next entry, since the loot ids follow
                // their DungeonInfo directly and vary in number.
                info.mLootNum = static_cast<Engine::Int32>(itemCount);
            }
            // An entry is measured together with its loot ids before anything is appended, so a
            // dungeon is listed whole or not at all. The count test keeps the 16-bit mDungeonNum
            // from overflowing.
            if (header.mDungeonNum == static_cast<Engine::Int16>(maxParts) ||
                reply.size() + sizeof(info) + loot.size() > kMaxReply) {
                cut = true;
                break;
            }
            ClientMessages::append(reply, info);
            reply += loot;
            ++header.mDungeonNum;
        }
        // Rewards come after the last dungeon and share the same size limit. If the dungeon list
        // was cut, the loop does not run and no rewards are sent.
        const std::size_t rewardCount = static_cast<std::size_t>(bp::len(rewards));
        for (std::size_t i = 0; i < rewardCount && !cut; ++i) {
            const bp::object entry = rewards[i];
            const Engine::Int32 values[3] = {toInt(entry[0]), toInt(entry[1]), toInt(entry[2])};
            if (header.mBattleRewardNum == static_cast<Engine::Int16>(maxParts) ||
                reply.size() + sizeof(values) > kMaxReply) {
                cut = true;
                break;
            }
            reply.append(reinterpret_cast<const char*>(values), sizeof(values));
            ++header.mBattleRewardNum;
        }
    } catch (const bp::error_already_set&) {
        // Held in a variable so that the key for allowClientLog and the reported position name the
        // same line; each use of __LINE__ would give its own.
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), clientID), __FILE__,
            line);
        // A script error part way through drops what was packed so far. Both counts must go back
        // to zero along with the resize, or the header would announce entries that are no longer
        // there.
        header.mDungeonNum = 0;
        header.mBattleRewardNum = 0;
        reply.resize(sizeof(header));
    }
    if (cut) {
        mLogger.error("Dungeon list of chapter %d cut to %d dungeons and %d rewards.", battleID,
                      header.mDungeonNum, header.mBattleRewardNum);
    }
    // Must come after the loops and the error handling, as only now do the counts match the bytes
    // behind the header.
    writeAt(reply, 0, header);
    (void)sendToConnection(clientID, reply.data(), static_cast<Engine::Int32>(reply.size()));
}

// Same scheme as the chapter list, with two numbers per boss. The player's single-boss points
// travel in mCount, while the number of entries is in mDungeonNum.
void Worldhost::sendBossDungeonList(Engine::Int32 clientID, const bp::list& bosses,
                                    Engine::Int32 singleBossPoints) {
    S2CGetBossDungeonList header{};
    header.mProtocol = S2C_GetBossDungeonList;
    header.mCount = singleBossPoints;
    std::string reply(sizeof(header), '\0');
    try {
        const std::size_t count = static_cast<std::size_t>(bp::len(bosses));
        for (std::size_t i = 0; i < count; ++i) {
            const bp::object entry = bosses[i];
            const Engine::Int32 values[2] = {toInt(entry[0]), toInt(entry[1])};
            // Checked before the append, so neither the 16-bit count nor the message size can be
            // exceeded, and the bosses packed so far are still sent.
            if (header.mDungeonNum == std::numeric_limits<Engine::Int16>::max() ||
                reply.size() + sizeof(values) > kMaxReply) {
                mLogger.error("Boss dungeon list cut to %d dungeons.", header.mDungeonNum);
                break;
            }
            reply.append(reinterpret_cast<const char*>(values), sizeof(values));
            ++header.mDungeonNum;
        }
    } catch (const bp::error_already_set&) {
        const int line = __LINE__;
        reportClientScriptError(
            allowClientLog(clientScriptErrorKind(__FILE__, line).c_str(), clientID), __FILE__,
            line);
        // As in the chapter list, an error leaves a valid empty list: the count returns to zero
        // together with the cut to the bare header. The boss points in the header are still sent.
        header.mDungeonNum = 0;
        reply.resize(sizeof(header));
    }
    writeAt(reply, 0, header);
    (void)sendToConnection(clientID, reply.data(), static_cast<Engine::Int32>(reply.size()));
}

// ---- Finishing ----

void Worldhost::sendPlayerBackToInitScene(Player* player, Engine::Int32 sceneID) {
    // The old scene is left before the initial one is entered, and the player's map information
    // goes out only if that entry succeeds.
    handlePlayerLeaveScene(player, sceneID);
    if (handlePlayerEnterScene(player, mInitSceneID, -1)) sendPlayerInfoInMap(player);
}

// Checks the message in stages: exact length, then the player's scene and fighting state, then
// index, sign and play time, and last the dungeon's own limits. Only a report that passes them all
// reaches the switch, where the scene kind decides what is charged or counted before the payout.
bool Worldhost::processProtocol_FinishScene(GameClient* client, const char* data, int length) {
    C2SFinishScene request;
    if (data == nullptr || length < static_cast<int>(sizeof(request))) return false;
    std::memcpy(&request, data, sizeof(request));
    // The sign follows the fixed part, so the length must match exactly: a sign of 32 bytes needs
    // sizeof(request) + 32. Negative lengths are refused first because the value is later used as
    // an unsigned size.
    if (request.mSignLength < 0 ||
        static_cast<Engine::Int64>(length) !=
            static_cast<Engine::Int64>(sizeof(request)) + request.mSignLength) {
        return false;
    }
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return true;
    // A report is accepted only for the scene the server has the player in and only while he
    // fights. Since a payout clears the fighting flag, a second copy of the same report ends here.
    if (player->getSceneID() != request.mSceneID || !player->isFighting()) {
        mLogger.error(
            "finish scene status error.===[sceneID = %d, protocol->sceneID = %d, isFighting = "
            "%s]===",
            player->getSceneID(), request.mSceneID, player->isFighting() ? "Yes" : "No");
        sendPlayerBackToInitScene(player, request.mSceneID);
        return true;
    }

    // A player who holds no index matches no report.
    auto held = mCurDungeonIndex.find(player->getUUID());
    const bool holds = held != mCurDungeonIndex.end();
    // Without a held index the log row shows 0; the separate flag keeps that case from matching a
    // report that claims index 0.
    const Engine::Int32 heldIndex = holds ? held->second : 0;
    const std::string sign(data + sizeof(request), static_cast<std::size_t>(request.mSignLength));
    const std::string expected = Engine::StringUtils::calMD5(
        finishSignText(request.mSceneID, request.mSceneIndex, request.mCostTime, request.mStar));
    // Written before the report is judged, so refused reports leave a row too. The text joins the
    // received sign and the computed one, in that order.
    logPlayer(player, kLogFinishReport, request.mSceneID, request.mSceneIndex, heldIndex,
              request.mStar, sign + expected);

    // The claimed play time may not exceed the stay the server measured.
    const Engine::Int64 stay =
        static_cast<Engine::Int64>(calendarNow()) - player->getSceneTime() + kStaySlack;
    // A player who entered at second 1000 and reports at 1060 has a stay of 62 with the slack, so
    // a claimed time of 62 passes and 63 does not. The lower bound of 1 also rejects zero and
    // negative times.
    const bool genuine = holds && heldIndex == request.mSceneIndex && sign == expected &&
                         request.mCostTime >= 1 && request.mCostTime <= stay &&
                         request.mStar >= 0 && request.mStar <= 3;
    if (!genuine) {
        sendPlayerBackToInitScene(player, request.mSceneID);
        mLogger.error("-----------error. someone is cheating----------");
        return true;
    }

    // Integer division drops the scene's own number: 20015 gives kind 2 and 110003 gives kind 11.
    const Engine::Int32 kind = request.mSceneID / kSceneKindSize;
    Dungeon* dungeon = mDungeonSet.getDungeon(request.mSceneID);
    if (dungeon == nullptr) return true;
    const bool tooLow = dungeon->getLevelLimitation() > player->getLevel();
    // A lock refuses only kind 2. Because of the short circuits, Python is asked neither for the
    // lock nor for the count when the level is already too low.
    const bool locked =
        !tooLow && PythonEngine::isLockDungeon(player, request.mSceneID) && kind == 2;
    const bool usedUp =
        !tooLow && !locked && dungeon->getCount() != 0 &&
        dungeon->getCount() <= PythonEngine::getDungeonCount(player, request.mSceneID);
    if (tooLow || locked || usedUp) {
        // The refusal is a zeroed header with just the protocol set. The index and the fighting
        // flag are cleared as after a payout, so the same run cannot be reported again.
        S2CFinishScene refusal{};
        refusal.mProtocol = S2C_FinishScene;
        releaseSceneIndex(player);
        player->setFighting(false);
        (void)sendToConnection(player->getClientID(), &refusal, sizeof(refusal));
        return true;
    }

    const Engine::Int32 sceneID = request.mSceneID;
    const Engine::Int32 star = request.mStar;
    const Engine::Int32 costTime = request.mCostTime;
    switch (kind) {
        case 2: {
            // Measured by the server's clock alone, without the slack and without the time the
            // client claims. With a minimum of 30, a report 29 seconds after entry sends the
            // player back without charge or reward.
            if (calendarNow() - player->getSceneTime() < dungeon->getMinTime()) {
                sendPlayerBackToInitScene(player, sceneID);
                break;
            }
            const Engine::Int32 vitality = dungeon->getVitalityNeeded();
            if (player->getVitality() < vitality) break;
            // Charged before the payout, whose loot may itself add vitality; this way the cost row
            // shows the balance right after the charge.
            player->addVitality(-vitality);
            logPlayer(player, kLogVitalityCost, kCauseSpend, vitality, 0, player->getVitality(),
                      std::to_string(sceneID));
            handlePlayerFinishScene(player, sceneID, star, costTime);
            if (sceneID == mSecondRoleDungeonID) invokeRole(player, 2);
            if (sceneID == mThirdRoleDungeonID) invokeRole(player, 3);
            break;
        }
        case 3: {
            Dungeon* again = mDungeonSet.getDungeon(sceneID);
            if (again == nullptr || player->getSingleBossPoint() <= 0) break;
            // The point is spent before the reward is drawn. The single-boss event below then runs
            // after the general finish event, which handlePlayerFinishScene raises.
            player->addSingleBossPoint(-1);
            handlePlayerFinishScene(player, sceneID, star, costTime);
            (void)PythonEngine::invoke(MSG_PLAYER_SINGLE_BOSS, player->getPyObject(),
                                       bp::make_tuple(again->getPyObject(), star));
            break;
        }
        case 4:
        case 5:
        case 10:
            handlePlayerFinishScene(player, sceneID, star, costTime);
            break;
        case 8:
            if (sceneID == kMultiBossOpenScene || PythonEngine::getMultiBossCount(player) >= 0) {
                handlePlayerFinishScene(player, sceneID, star, costTime);
            } else {
                sendPlayerBackToInitScene(player, sceneID);
            }
            break;
        case 9:
            if (PythonEngine::getProtectOrvelaCount(player) > 0) {
                handlePlayerFinishScene(player, sceneID, star, costTime);
            } else {
                sendPlayerBackToInitScene(player, sceneID);
            }
            break;
        case 11:
            if (mDungeonSet.getDungeon(sceneID) == nullptr) break;
            if (PythonEngine::decMoneyDungeon(player)) {
                handlePlayerFinishScene(player, sceneID, star, costTime);
            } else {
                sendPlayerBackToInitScene(player, sceneID);
                mLogger.error("-----------error. someone is cheating----------");
            }
            break;
        default:
            break;
    }
    return true;
}

// Appends the header before the draw, because drawDungeonReward writes the loot block into its
// mLoot part and appends the lists behind it. The draw also sends the reply, so the client has its
// answer before the finish event runs in Python.
void Worldhost::handlePlayerFinishScene(Player* player, Engine::Int32 sceneID, Engine::Int32 star,
                                        Engine::Int32 costTime) {
    Dungeon* dungeon = mDungeonSet.getDungeon(sceneID);
    if (player == nullptr || dungeon == nullptr) return;
    S2CFinishScene header{};
    header.mProtocol = S2C_FinishScene;
    // Only a three-star finish names a card reward; fewer stars send 0.
    header.mCardID = star == 3 ? dungeon->getRewardID() : 0;
    std::string reply;
    ClientMessages::append(reply, header);
    drawDungeonReward(player, dungeon, PythonEngine::getDungeonMultInfo(sceneID), false, reply,
                      offsetof(S2CFinishScene, mLoot), kMaxReply);
    (void)PythonEngine::invoke(MSG_PLAYER_FINISH_DUNGEON, player->getPyObject(),
                               bp::make_tuple(dungeon->getPyObject(), star, costTime));
    // Done after the draw and the event. Together the two lines close the run: no index is left to
    // match and the fighting test fails for a repeated report.
    releaseSceneIndex(player);
    player->setFighting(false);
    logPlayer(player, kLogRound, sceneID, star, dungeon->getRewardExperience(),
              dungeon->getRewardMoney(), std::to_string(sceneID));
}

// Needs a reply that already holds a LootInfo at lootOffset; limit is the size the reply may
// reach, counted from its start. mult scales only the entries of the common reward, not the
// dungeon's fixed experience and money or a sweep's card. A played run is sent from here, while a
// sweep leaves sending to its caller.
void Worldhost::drawDungeonReward(Player* player, Dungeon* dungeon, Engine::Int32 mult, bool sweep,
                                  std::string& reply, std::size_t lootOffset, std::size_t limit) {
    const Engine::Int32 sceneID = dungeon->getID();
    const std::string idText = std::to_string(sceneID);
    const Engine::Int32 counter = PythonEngine::getDungeonPPH(player, sceneID);
    const Engine::Int32 exp = dungeon->getRewardExperience();
    const Engine::Int32 money = dungeon->getRewardMoney();
    std::vector<ResBase> resources;
    std::vector<ItemBase> items;
    // What fits the reply is listed and given; an entry that does not fit is neither.
    std::size_t size = reply.size();
    // Judges an entry by its field count: three make an item of type, id and amount, two make a
    // resource of id and amount, and other lengths are passed over. An item amount of 5 with times
    // 2 becomes 10. The size is only added up here, since the entries are appended after the draw.
    auto take = [&](const bp::object& entry, Engine::Int32 times) {
        const bp::ssize_t fields = bp::len(entry);
        if (fields == 3) {
            ItemBase item{};
            item.mType = static_cast<Engine::Int8>(toInt(entry[0]));
            item.mID = toInt(entry[1]);
            item.mNum = multiplied(toInt(entry[2]), times);
            item.mIndex = -1;
            if (size + sizeof(item) > limit) {
                mLogger.error("Loot [%d:%d] x%d of dungeon %d does not fit the reply.", item.mType,
                              item.mID, item.mNum, sceneID);
                return;
            }
            size += sizeof(item);
            items.push_back(item);
        } else if (fields == 2) {
            ResBase resource{toInt(entry[0]), multiplied(toInt(entry[1]), times)};
            if (size + sizeof(resource) > limit) {
                mLogger.error("Loot resource %d x%d of dungeon %d does not fit the reply.",
                              resource.mResID, resource.mNum, sceneID);
                return;
            }
            size += sizeof(resource);
            resources.push_back(resource);
        }
    };

    Engine::Int32 newCounter = 0;
    bp::list counterList;
    // The list carries the counter in both directions: a stored 4 goes in as [5, 0], and the
    // second slot is read back as the new counter after the call.
    counterList.append(counter + 1);
    counterList.append(0);
    const bp::list entries = PythonEngine::calCommonReward(dungeon->getRewardID(), counterList);
    // A played run makes this call for its effect alone and drops the list. A sweep makes it
    // further down, inside the try block, and takes the first card as loot.
    if (!sweep) (void)PythonEngine::initCardReward(player, dungeon->getRewardID());
    try {
        const bp::ssize_t count = bp::len(entries);
        for (bp::ssize_t i = 0; i < count; ++i) take(entries[i], mult);
        newCounter = toInt(counterList[1]);
        if (sweep) {
            // The card comes after the common loot, so it is the first to be left out when the
            // reply is nearly full. It is taken once, whatever the multiplier.
            const bp::list cards = PythonEngine::initCardReward(player, dungeon->getRewardID());
            if (bp::len(cards) >= 1) take(cards[0], 1);
        }
    } catch (const bp::error_already_set&) {
        // Entries taken before the error stay in the lists and are still given. If the error came
        // before the second slot was read, the counter stored below is 0.
        Engine::reportScriptError(__FILE__, __LINE__);
    }
    PythonEngine::setDungeonPPH(player, sceneID, newCounter);

    LootInfo loot{};
    loot.mExp = exp;
    loot.mMoney = money;
    loot.mResNum = static_cast<Engine::Int32>(resources.size());
    loot.mItemNum = static_cast<Engine::Int32>(items.size());
    // Fills the block the caller reserved; its counts tell the reader how many resources and then
    // how many items follow.
    writeAt(reply, lootOffset, loot);
    std::map<Engine::Int32, std::map<Engine::Int32, Engine::Int32>> request;
    for (const ResBase& resource : resources) ClientMessages::append(reply, resource);
    for (const ItemBase& item : items) {
        ClientMessages::append(reply, item);
        const Engine::Int32 type = item.mType;
        const Engine::Int32 id = item.mID;
        const Engine::Int32 num = item.mNum;
        // Entries of the same type and id are added up for the bag check, so 3 and 4 of one item
        // ask for 7. The sum stops at the Int32 maximum, and a negative amount counts as 0 so that
        // it cannot lower the demand.
        Engine::Int32& sum = request[type][id];
        sum = static_cast<Engine::Int32>(
            std::min<Engine::Int64>(static_cast<Engine::Int64>(sum) + std::max(0, num),
                                    std::numeric_limits<Engine::Int32>::max()));
    }
    // Sent before anything is granted, so the notices for new items reach the connection after the
    // loot list they belong to.
    if (!sweep) {
        (void)sendToConnection(player->getClientID(), reply.data(),
                               static_cast<Engine::Int32>(reply.size()));
    }

    if (money > 0) {
        player->addMoney(money);
        logPlayer(player, kLogMoney, kCauseDungeon, money, 0, player->getMoney(), idText);
    }
    if (exp > 0) {
        player->addExperience(exp);
        // A sweep's experience row goes to the log database once, with the kit's record.
        logPlayer(player, kLogExperience, kCauseDungeon, exp, 0, player->getExperience(), idText);
    }
    for (const ResBase& resource : resources) {
        // Amounts below 1 are passed over, so a resource entry cannot lower a balance.
        if (resource.mNum < 1) continue;
        // Every case adds first and logs second, so the row holds the balance after the gain. A
        // new resource needs both its own adder and its own log type here.
        switch (resource.mResID) {
            case 1:
                player->addMoney(resource.mNum);
                logPlayer(player, kLogMoney, kCauseDungeon, resource.mNum, 0, player->getMoney(),
                          idText);
                break;
            case 2:
                player->addGoldMoney(resource.mNum);
                logPlayer(player, kLogGoldMoney, kCauseDungeon, resource.mNum, 0,
                          player->getGoldMoney(), idText);
                break;
            case 4:
                player->addVitality(resource.mNum);
                logPlayer(player, kLogVitalityGain, kCauseDungeon, resource.mNum, 0,
                          player->getVitality(), idText);
                break;
            case 5:
                player->addExperience(resource.mNum);
                logPlayer(player, kLogExperience, kCauseDungeon, resource.mNum, 0,
                          player->getExperience(), idText);
                break;
            case 6:
                player->addEnergy(resource.mNum);
                logPlayer(player, kLogEnergy, kCauseDungeon, resource.mNum, 0, player->getEnergy(),
                          idText);
                break;
            case 7:
                player->addSpar(resource.mNum);
                logPlayer(player, kLogSpar, kCauseDungeon, resource.mNum, 0, player->getSpar(),
                          idText);
                break;
            default:
                break;
        }
    }
    if (items.empty()) return;

    // The bag takes the whole draw or none of it. If the summed demand does not fit, every item
    // goes into one mail and the method ends; money, experience and resources have been granted by
    // then in either case.
    if (!player->canAddToBag(request)) {
        const Engine::UInt32 now = static_cast<Engine::UInt32>(calendarNow());
        MailSystem::Mail mail;
        mail.mRead = 1;
        mail.mCreateTime = now;
        mail.mValidTime = now + kLostLootValidity;
        mail.mRecverUUID = player->getUUID();
        mail.mRecverName = player->getName();
        mail.mHead = sweep ? "" : idText;
        mail.mBody = PythonEngine::getLostLootDesc();
        // Room for the longest piece: 4 characters for an 8-bit type, 11 each for two Int32
        // values, three separators and the terminator make 30.
        char piece[48];
        for (const ItemBase& item : items) {
            // Items are joined into one text: 3 of [1:20] and 1 of [2:5] become "1,20,3;2,5,1;".
            std::snprintf(piece, sizeof(piece), "%d,%d,%d;", item.mType, item.mID, item.mNum);
            mail.mItems += piece;
        }
        addMail(mail);
        return;
    }
    ItemSet* pool = ItemSet::getInstance();
    for (const ItemBase& entry : items) {
        // An amount is split into stacks: 25 of an item with a maximum of 10 is added as 10, 10
        // and 5. Zero or less creates nothing. A failure gives up the rest of this entry only, and
        // the next entries are still handled.
        Engine::Int32 left = entry.mNum;
        while (left > 0 && pool != nullptr) {
            const Engine::Int32 index =
                pool->createItem(static_cast<Item::ItemType>(entry.mType), entry.mID, nullptr);
            Item* item = pool->getItem(index);
            if (item == nullptr) {
                mLogger.error("Create item [%d:%d] failed!", entry.mType, entry.mID);
                break;
            }
            // A stack holds at least one unit, so every pass makes progress.
            const Engine::Int32 stack =
                std::min(left, std::max<Engine::Int32>(1, item->getMaxNum()));
            item->setNum(stack);
            Engine::Int32 placed = -1;
            if (!player->addItem(index, placed, true)) {
                mLogger.error("Add item [%d:%d] to player %s failed!", entry.mType, entry.mID,
                              Engine::StringUtils::logText(player->getAccount()).c_str());
                // The item was created in the pool but no player took it, so it is removed again
                // or it would stay there without an owner.
                pool->removeItem(index);
                break;
            }
            if (placed == index) notifyAddItem(player->getClientID(), 0, item, index);
            // Logs and subtracts the amount handed over in this pass, not a number read back from
            // the item, so the count does not depend on how addItem placed it.
            logPlayer(player, kLogItem, kCauseDungeon, entry.mType, entry.mID, stack, idText);
            left -= stack;
        }
    }
}

// ---- Sweeps ----

bool Worldhost::processProtocol_RaidsScene(GameClient* client, const char* data, int length) {
    C2SRaidsScene request;
    Player* player = ClientMessages::boundPlayer(client);
    // A sweep count below 1 is treated like an unreadable message. This also keeps the costs
    // computed below from turning negative through the count.
    if (!ClientMessages::readRequest(data, length, request) || player == nullptr ||
        request.mRaidsNum < 1) {
        return false;
    }
    const Engine::Int32 sceneID = request.mSceneID;
    const Engine::Int32 n = request.mRaidsNum;
    const Engine::Int32 mult = PythonEngine::getDungeonMultInfo(sceneID);
    S2CRaidsScene header{};
    header.mProtocol = S2C_RaidsScene;
    // Preset for the early answer below, which is sent when the dungeon is unknown or its id lies
    // outside the sweep range.
    header.mResult = static_cast<Engine::Int8>(Err_Unknown);
    header.mRaidsNum = request.mRaidsNum;

    Dungeon* dungeon = mDungeonSet.getDungeon(sceneID);
    if (dungeon == nullptr || sceneID < kFirstRaidScene || sceneID > kLastRaidScene) {
        (void)sendToConnection(player->getClientID(), &header, sizeof(header));
        return true;
    }
    // The count comes from the client and has not been limited yet, so both costs are computed in
    // 64 bits, where the product of two Int32 values always fits.
    const Engine::Int64 vitality = static_cast<Engine::Int64>(dungeon->getVitalityNeeded()) * n;
    const Engine::Int64 gold = static_cast<Engine::Int64>(mRaidCostGold) * n;
    Error result = Err_Ok;
    bool tickets = false;
    if (n > kMaxRaids) {
        // More blocks than one answer holds: refused before anything is charged.
        result = Err_Max;
    } else if (PythonEngine::isLockDungeon(player, sceneID)) {
        result = Err_Cannot;
    } else if (dungeon->getCount() != 0 &&
               dungeon->getCount() <
                   static_cast<Engine::Int64>(PythonEngine::getDungeonCount(player, sceneID)) + n) {
        // With a limit of 5 and 3 runs used, 2 sweeps are allowed because 3 + 2 is not above 5,
        // while 3 sweeps are refused. The batch is never shortened to what is left.
        result = Err_NotEnoughCount;
    } else if (player->getVitality() < vitality) {
        result = Err_NotEnoughRes;
    } else if (player->getItemNum(mRaidMaterialType, mRaidMaterialID) >= n) {
        // Tickets are preferred, but only if they cover the whole batch. Otherwise the gold test
        // decides and the full price is paid in gold; the two are not mixed.
        tickets = true;
    } else if (player->getGoldMoney() < gold) {
        result = Err_NotEnoughMaterial;
    }
    // The checks have only read so far, so a refusal here leaves tickets, gold and vitality
    // untouched.
    if (result != Err_Ok) {
        header.mResult = static_cast<Engine::Int8>(result);
        header.mRaidsNum = 0;
        (void)sendToConnection(player->getClientID(), &header, sizeof(header));
        return true;
    }
    if (tickets) {
        // Across stacks in slot order, as many as were counted.
        if (!player->removeItemAndDestroy(mRaidMaterialType, mRaidMaterialID, n)) {
            mLogger.error("Take raid tickets [%d:%d] x%d from player %s failed!", mRaidMaterialType,
                          mRaidMaterialID, n,
                          Engine::StringUtils::logText(player->getAccount()).c_str());
        }
    } else {
        // The narrowing holds because this branch is reached only after the 64-bit price was found
        // to be no higher than the player's gold.
        player->addGoldMoney(static_cast<Engine::Int32>(-gold));
        logPlayer(player, kLogGoldMoneyCost, kCauseSpend, static_cast<Engine::Int32>(gold), 0,
                  player->getGoldMoney(), "");
    }
    // Taken for all sweeps at once, before the loop, so vitality won in an early sweep cannot help
    // to pay for a later one.
    player->addVitality(static_cast<Engine::Int32>(-vitality));
    logPlayer(player, kLogVitalityCost, kCauseSpend, static_cast<Engine::Int32>(vitality), 0,
              player->getVitality(), std::to_string(sceneID));

    header.mResult = static_cast<Engine::Int8>(Err_Ok);
    std::string reply;
    ClientMessages::append(reply, header);
    // Each pass adds one loot block with its lists to the shared reply and grants its loot at
    // once; the reply goes out once, after the last pass.
    for (Engine::Int32 sweep = 1; sweep <= n; ++sweep) {
        const std::size_t lootOffset = reply.size();
        // An empty block holds the place that drawDungeonReward overwrites through lootOffset once
        // the counts are known.
        ClientMessages::append(reply, LootInfo{});
        // Room stays for the blocks of the sweeps still to come.
        const std::size_t limit =
            kMaxReply - sizeof(LootInfo) * static_cast<std::size_t>(n - sweep);
        // Of 3 sweeps, the first must leave two blocks free, the second one and the last none.
        // Since kMaxRaids bounds the batch, the empty blocks always fit, and a rich early sweep
        // cannot push out a later one.
        drawDungeonReward(player, dungeon, mult, true, reply, lootOffset, limit);
        (void)PythonEngine::invoke(
            MSG_PLAYER_FINISH_DUNGEON, player->getPyObject(),
            bp::make_tuple(dungeon->getPyObject(), kSweepStar, kSweepCostTime));
    }
    (void)sendToConnection(player->getClientID(), reply.data(),
                           static_cast<Engine::Int32>(reply.size()));
    return true;
}

// ---- Battle resume ----

void Worldhost::handlePlayerCheckBattleGame(Player* player) {
    Skirmbroker* broker = Skirmbroker::getInstance();
    if (player == nullptr || broker == nullptr) return;
    Skirmbroker::Game* game = broker->getGameByPlayerUUID(player->getUUID());
    // No broker, no game for the player or no host name yet means there is nothing to rejoin, and
    // the client is told nothing.
    if (game == nullptr || game->mHostname.empty()) return;
    // The length travels in a signed 8-bit field, so 127 bytes is the longest name it can
    // describe; a longer one would arrive with a wrong length.
    if (game->mHostname.size() >
        static_cast<std::size_t>(std::numeric_limits<Engine::Int8>::max())) {
        mLogger.error("Battle host of game %d is %d bytes long; not sent.", game->mGameIndex,
                      static_cast<int>(game->mHostname.size()));
        return;
    }
    auto camp = game->mPlayerCamps.find(player->getUUID());
    S2CBattleGameStart header{};
    header.mProtocol = S2C_BattleGameStart;
    // A player missing from the game's camp map is sent as camp -1.
    header.mCampID = camp == game->mPlayerCamps.end() ? -1 : camp->second;
    header.mHostnameLength = static_cast<Engine::Int8>(game->mHostname.size());
    header.mHostport = game->mHostport;
    std::string reply;
    ClientMessages::append(reply, header);
    // The name follows the header without a terminator, so the reader depends on mHostnameLength
    // to know where it ends.
    reply += game->mHostname;
    // A client id of -1 marks a player without a connection, for whom the message is built but not
    // sent.
    if (player->getClientID() != -1) {
        (void)sendToConnection(player->getClientID(), reply.data(),
                               static_cast<Engine::Int32>(reply.size()));
    }
}
