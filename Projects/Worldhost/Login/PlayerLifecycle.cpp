// What happens to a player record in memory: first-time set-up, coming on line, going off
// line, the daily reset, the fix-up of loaded players, the login loads' results, the
// regeneration of players on line and the release of those kept off line.

#include <json/json.h>

#include <ctime>
#include <map>
#include <string>
#include <utility>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Login/LoginRecords.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/Map.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

constexpr Engine::Int32 kSecondsPerMinute = 60;
// Operation-log types of the lifecycle.
constexpr Engine::Int32 kLogCreate = 3;
constexpr Engine::Int32 kLogOnline = 4;
constexpr Engine::Int32 kLogOffline = 5;
constexpr Engine::Int32 kLogGuildMemberOnline = 62;
// Guild notices sent on coming on line.
constexpr Engine::Int32 kGuildNoticeBuild = 8;
constexpr Engine::Int32 kGuildNoticeApply = 9;
// Daily purchase counters, BNT_Vitality .. BNT_GuildBattle.
constexpr Engine::Int32 kBuyNumTypes = 17;
// The default line of a map entered on line.
constexpr Engine::Int32 kDefaultLine = -1;
// Off-line players looked at per five-minute event.
constexpr Engine::Int32 kOfflinePlayersPerVisit = 201;
// Operation-log type of the minute's regeneration and its parameter.
constexpr Engine::Int32 kLogVitality = 15;
constexpr Engine::Int32 kLogVitalityRegain = 1;
const char* const kPlayerOnlinePath = "private/player_online";

// Compares calendar dates in the server's time zone, not elapsed time: 23:59 and 00:01 are two
// minutes apart yet different days, while 00:01 and 23:59 of one date are the same day.
bool sameLocalDay(std::time_t a, std::time_t b) {
    std::tm first{};
    std::tm second{};
    localtime_r(&a, &first);
    localtime_r(&b, &second);
    return first.tm_year == second.tm_year && first.tm_mon == second.tm_mon &&
           first.tm_mday == second.tm_mday;
}

// The step that brings value towards its top without passing it; 0 at or above it.
Engine::Int32 regainStep(Engine::Int32 value, Engine::Int32 step, Engine::Int32 top) {
    if (value >= top) return 0;
    // The sum is taken in 64 bits so that a large step cannot overflow. With value 95, step 10 and
    // top 100 it would pass the top, so the result is 5; with value 80 it is the full 10.
    return static_cast<Engine::Int64>(value) + step > top ? top - value : step;
}

}  // namespace

// Reads the device id from the JSON text sent at login. Missing or unusable text gives an empty
// string, never an exception, so a report still goes out without the id.
std::string Worldhost::playerUdid(const char* description) {
    std::string udid;
    try {
        const Json::Value* root = parseDeviceDescription(description);
        if (root == nullptr) return udid;
        if (!root->isObject()) {
            mLogger.error("Parse device description failed.");
            return udid;
        }
        // A number is taken as its text; a value with no text form throws.
        udid = root->get("DeviceId", "").asString();
    } catch (const std::exception&) {
        mLogger.error("get player udid error.");
    }
    return udid;
}

// Sends one web report about the player. The outcome of the send is ignored, so a failed report
// does not hold up the lifecycle step that made it. The account, channel and device come from the
// connection, which is why a live client is required besides the player.
void Worldhost::reportPlayer(const char* uri, Player* player, GameClient* client, bool withVip) {
    // In name order, as a map of them would be sent.
    HttpForm form;
    form.add("a", client->getAccount())
        .add("ct", player->getCreateTime())
        .add("l", player->getLevel())
        .add("n", player->getName())
        .add("s", mServerID)
        .add("t", client->getAccountType())
        .add("u", playerUdid(client->getDeviceDescription()));
    // Added last because the fields are kept in name order and "vl" sorts after "u".
    if (withVip) form.add("vl", player->getVipLevel());
    (void)sendForm(uri, std::move(form), false, 0, HQT_None);
}

// First-time set-up, run before handlePlayerOnline for a new player. The scene is stored before
// the player enters it, since handlePlayerOnline later enters whichever scene the player holds.
// The daily reset is used here to give a new player the first day's allowances.
void Worldhost::handlePlayerCreated(Player* player) {
    if (player == nullptr) return;
    PlayerEvents::raise(MSG_PLAYER_CREATED, player, 0);
    player->setSceneID(mInitSceneID);
    handlePlayerEnterScene(player, mInitSceneID, kDefaultLine);
    handlePlayerDayChanged(player);
    GameClient* client = mGameClientSet.getClientByClientID(player->getClientID());
    // The creation log and the report need the connection's device and account data, so both are
    // left out when the client is already gone.
    if (client != nullptr) {
        logToDB(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
                kLogCreate, 0, 0, 0, 0, client->getDeviceDescription(), "NULL");
        reportPlayer("private/player_create", player, client, false);
    }
    mLogger.log("Player [%s:%s] created.",
                Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str());
}

// Completes a player read from storage. Only purchase counters without a value are filled, from
// the VIP level, so what remains of counters already held is kept.
void Worldhost::handlePlayerLoaded(Player* player) {
    if (player == nullptr) return;
    for (Engine::Int32 type = 0; type < kBuyNumTypes; ++type) {
        if (!player->hasBuyNum(type))
            player->setBuyNum(type, mVipManager.getBuyNum(type, player->getVipLevel()));
    }
    mLogger.log("Player [%s:%s] loaded.",
                Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str());
}

// Brings a player on line, whether just created or returning. The order matters: scene, arena and
// friends come first, then the guild name is checked, so that the player data sent to the client
// no longer names a guild that has dropped him. Daily reset and regeneration follow, and the
// notices that depend on the finished state come last.
void Worldhost::handlePlayerOnline(Player* player) {
    if (player == nullptr) return;
    const Engine::Int32 now = static_cast<Engine::Int32>(calendarNow());
    // Kept for the two catch-up steps below, the day check and the regeneration, which both
    // measure the absence from this moment.
    const Engine::Int32 lastLogout = player->getLogoutTime();
    player->setLoginTime(now);
    player->UpdateAllRolesSharedAttr();
    handlePlayerEnterScene(player, player->getSceneID(), kDefaultLine);
    mArena.addPlayer(player);
    mFriendManager.addOnline(player);

    if (Guild* guild = mGuildSet.getGuildByName(player->getGuildName())) {
        // Only a member keeps his guild active: a name the guild no longer counts is cleared
        // below and must not spare that guild the idle guilds' daily clean-up.
        if (GuildMember* member = guild->getMember(player->getName())) {
            guild->setGuildActiveTime(now);
            guild->saveToDB();
            logToDB(player->getAccount(), player->getName(), player->getLevel(),
                    player->getVipLevel(), kLogGuildMemberOnline, guild->getLevel(),
                    member->getPost(), member->getMeritorious(), 0, guild->getName(), "NULL");
        } else {
            // The guild no longer counts him a member (he was dismissed meanwhile).
            player->setGuildName("");
            player->saveToDB();
        }
    } else {
        // No guild goes by the player's stored name, so the name is cleared and saved at once
        // rather than carried into the next login.
        player->setGuildName("");
        player->saveToDB();
    }

    const Engine::Int32 clientID = player->getClientID();
    // The connection may have gone meanwhile; the player still comes on line, but nothing is sent
    // or reported for it.
    if (GameClient* client = mGameClientSet.getClientByClientID(clientID)) {
        notifyPlayerUIClosed(client);
        sendWaiting(clientID, kWaitingLoading);
        sendPlayerInfo(client, player);
        sendPlayerInfoInMap(player);
        sendPlayerBag(player);
        reportPlayer(kPlayerOnlinePath, player, client, true);
        checkHasFreeRandom(player);
        checkHasNewMail(player);
        // The client now has its player data, so it no longer counts as loading.
        mLoadingClients.erase(clientID);
        const char* ip = mServer ? mServer->getClientIP(clientID) : nullptr;
        logToDB(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
                kLogOnline, 0, 0, 0, 0, client->getDeviceDescription(), ip != nullptr ? ip : "");
    }

    // The reset must come before the regeneration so that both apply to the same, current day. A
    // logout at 23:50 and a login at 00:10 cause a reset; two logins on one date do not.
    if (!sameLocalDay(now, lastLogout)) handlePlayerDayChanged(player);
    regenerate(player, now, lastLogout);

    notifyModified(player, MAT_BagIsMax, 0, player->getBagFreeSpace() > 0 ? 0 : 1);
    // From here on the player is in use and must not be among those clearOfflinePlayers may
    // release.
    mOfflinePlayers.erase(player->getUUID());
    mRankSystem.logLevel(player);
    mRankSystem.logBattlePoint(player);
    mRankSystem.logVipLevel(player);
    mFriendManager.handlePlayerUpdated(player);
    if (mFriendManager.haveMessage(player->getName()) && PythonEngine::isRunning())
        PythonEngine::notifyAddFriend(player);
    mPayClient.requestCheckUnfinished(player->getAccount(), player->getName());
    PlayerEvents::raise(MSG_PLAYER_ONLINE, player, 0);
    mLogger.log("Player [%s:%s] online.",
                Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str());

    const Engine::Int32 rank = mArena.getRankByAccount(player->getAccount());
    // A negative rank means no place on the ladder; the client is then shown the ladder's maximum
    // rank instead.
    const Engine::Int32 shownRank = rank >= 0 ? rank : mArena.getMaxRank();
    notifyModified(player, MAT_ArenaRank, shownRank, shownRank);
    // Without scripts nobody has purchased anything.
    const Engine::Int32 purchased =
        PythonEngine::isRunning() && PythonEngine::isPlayerPurchased(player) ? 1 : 0;
    notifyModified(player, MAT_Purchased, purchased, purchased);
    if (mGuildManager.isCanBuidGuild(player)) sendGuildNotice(player, kGuildNoticeBuild, "", "");
    if (mGuildManager.hasApplication(player)) sendGuildNotice(player, kGuildNoticeApply, "", "");
    const Engine::Int32 show = mShowVipExperience ? 1 : 0;
    notifyModified(player, MAT_ShowVipExperience, show, show);
    notifyModified(player, MAT_CurTime, now, now);
    // Starts the session with no activation-key use or cooldown left over; going off line erases
    // the same two entries.
    mUseActiveKeys.erase(player->getUUID());
    mUseActiveKeysCooldown.erase(player->getUUID());
    handlePlayerCheckBattleGame(player);
}

// Makes up for the time spent off line by adding all the missed steps at once, up to each maximum.
// Players on line get theirs from updateOnlinePlayer instead.
void Worldhost::regenerate(Player* player, Engine::Int32 now, Engine::Int32 lastLogout) {
    // A step length below one minute has no meaning; configuration validation keeps it >= 1.
    if (mPlayerOnlineTime <= 0) return;
    // Whole minutes only. A clock set back gives zero or less, and the method then leaves the
    // player as he is.
    const Engine::Int32 minutes = (now - lastLogout) / kSecondsPerMinute;
    if (minutes <= 0) return;
    // An incomplete step is dropped: 125 minutes away with a step of 6 minutes make 20 steps, and
    // the last 5 minutes count for nothing.
    const Engine::Int32 steps = minutes / mPlayerOnlineTime;
    if (player->getVitality() < mMaxVitality) {
        // Computed in 64 bits because a logout time of 0 gives tens of millions of minutes, and
        // the product could overflow 32 bits before it is capped.
        Engine::Int64 add = static_cast<Engine::Int64>(steps) * mVitalityPerTime;
        if (player->getVitality() + add >= mMaxVitality) add = mMaxVitality - player->getVitality();
        player->addVitality(static_cast<Engine::Int32>(add));
    }
    // Vigor has its own maximum but grows by the same amount per step. A value already at or above
    // the maximum is left alone, never lowered.
    if (player->getVigor() < mMaxVigor) {
        Engine::Int64 add = static_cast<Engine::Int64>(steps) * mVitalityPerTime;
        if (player->getVigor() + add >= mMaxVigor) add = mMaxVigor - player->getVigor();
        player->addVigor(static_cast<Engine::Int32>(add));
    }
}

// Takes a player off line but keeps the record in memory, so that a quick return needs no load.
// The event is raised first, while the player still has his connection id and scene;
// clearOfflinePlayers releases the record later.
void Worldhost::handlePlayerOffline(Player* player) {
    if (player == nullptr) return;
    PlayerEvents::raise(MSG_PLAYER_OFFLINE, player, 0);
    const Engine::Int32 now = static_cast<Engine::Int32>(calendarNow());
    // Relies on the login time that handlePlayerOnline stored, so it covers this session only.
    const Engine::Int32 played = now - player->getLoginTime();
    handlePlayerLeaveScene(player, player->getSceneID());
    // Read before the player's own id is reset below, as the client lookup and the loading set
    // still need it.
    const Engine::Int32 clientID = player->getClientID();
    if (GameClient* client = mGameClientSet.getClientByClientID(clientID)) {
        logToDB(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
                kLogOffline, 0, 0, 0, 0, client->getDeviceDescription(), "NULL");
    }
    endSyn(player);
    cancelPvPQueue(player);
    cancelPvEQueue(player);
    mLoadingClients.erase(clientID);
    player->setLogoutTime(now);
    player->addPlayedTime(played);
    // -1 is what marks the player as off line: the daily reset then sends no notice, and
    // clearOfflinePlayers may release the record.
    player->setClientID(-1);
    if (Guild* guild = mGuildSet.getGuildByName(player->getGuildName())) {
        if (GuildMember* member = guild->getMember(player->getName()))
            member->setLogoutTime(player->getLogoutTime());
    }
    // Stores the pool index under the UUID. The waiting time before release runs from the logout
    // time set above.
    mOfflinePlayers[player->getUUID()] = player->getIndex();
    mFriendManager.removeOnline(player);
    mUseActiveKeys.erase(player->getUUID());
    mUseActiveKeysCooldown.erase(player->getUUID());
    mLogger.log("Player [%s:%s] offline.",
                Engine::StringUtils::logText(player->getAccount()).c_str(),
                Engine::StringUtils::logText(player->getName()).c_str());
}

// Restores the daily allowances. It runs at creation, at a login on a later date and at the day
// change for players on line, so it must also work without a connection.
void Worldhost::handlePlayerDayChanged(Player* player) {
    if (player == nullptr) return;
    PlayerEvents::raise(MSG_PLAYER_DAY_CHANGED, player, 0);
    // The dungeon counters are reset through the scripts; without them this part is skipped and
    // the rest of the reset still runs.
    if (PythonEngine::isRunning()) (void)PythonEngine::resetDungeon(player, 0);
    player->resetRandom();
    player->setArenaPoint(mArena.getMaxPoint());
    player->setSingleBossPoint(mSingleBossPoint);
    mVipManager.resetBuyNum(player);
    if (Guild* guild = mGuildSet.getGuildByName(player->getGuildName())) {
        // The guild reward can be claimed again. The member is a record apart from the player and
        // needs its own save.
        if (GuildMember* member = guild->getMember(player->getName())) {
            member->setGotReward(0);
            member->saveToDB();
        }
    }
    // The notice is a single protocol byte with no data, sent only to a player with a connection.
    if (player->getClientID() != -1 && mServer) {
        const Engine::UInt8 notice = S2C_DayChanged;
        (void)mServer->sendDataDirect(player->getClientID(), &notice, sizeof(notice));
    }
}

void Worldhost::handlePlayerDayChangeForDebug(Player* player) {
    if (player != nullptr) handlePlayerDayChanged(player);
}

// Completes the entry of a new player once the client reports the opening animation. The message
// is the protocol byte alone, so any other length is refused.
bool Worldhost::processProtocol_ShowInitAnimation(GameClient* client, const char*, int length) {
    if (length != 1) return false;
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    // Scene -1 marks a player not yet placed in the world. handlePlayerCreated gives him the
    // initial scene, so a repeated message is refused and cannot run the set-up twice.
    if (player == nullptr || player->getSceneID() != -1) return false;
    if (PythonEngine::isRunning()) PythonEngine::setInitAnimationShowed(player, true);
    // Creation must come first: it sets the scene that handlePlayerOnline enters.
    handlePlayerCreated(player);
    handlePlayerOnline(player);
    return true;
}

// The minute and five-minute events, for each player.

void Worldhost::updateOnlinePlayer(GameClient* client, Player* player, std::time_t now,
                                   bool newDay) {
    // A PlayerOnlineTime below 1 would divide by zero: such a player regains nothing.
    const std::time_t minutes = (now - player->getLoginTime()) / kSecondsPerMinute;
    // Steps are counted from the player's own login, not from the clock: with a step of 6 minutes
    // he gains at minutes 6, 12 and 18 of his session, so players who came at different times gain
    // at different times.
    if (mPlayerOnlineTime > 0 && minutes % mPlayerOnlineTime == 0) {
        const Engine::Int32 vitality =
            regainStep(player->getVitality(), mVitalityPerTime, mMaxVitality);
        // At the maximum the step is 0, and neither a change nor a log entry is made.
        if (vitality > 0) {
            player->addVitality(vitality);
            // Records both the configured step and the amount really gained, which is smaller near
            // the maximum, followed by the new total.
            dbLog(player->getAccount(), player->getName(), player->getLevel(),
                  player->getVipLevel(), kLogVitality, kLogVitalityRegain, mVitalityPerTime,
                  vitality, player->getVitality(), "", "NULL");
        }
        const Engine::Int32 vigor = regainStep(player->getVigor(), mVitalityPerTime, mMaxVigor);
        if (vigor > 0) player->addVigor(vigor);
    }
    // A player who stays on line over midnight gets the reset here, and is reported as on line
    // again for the new day.
    if (newDay) {
        handlePlayerDayChanged(player);
        reportPlayer(kPlayerOnlinePath, player, client, true);
    }
}

// Saves and releases players who have been off line longer than the configured time. The cap on
// visits keeps a single event short when many are waiting; the rest stay in the map for later
// events.
void Worldhost::clearOfflinePlayers(std::time_t now) {
    Engine::Int32 visited = 0;
    for (auto it = mOfflinePlayers.begin();
         it != mOfflinePlayers.end() && visited < kOfflinePlayersPerVisit; ++visited) {
        Player* player = mPlayerSet.getPlayer(it->second);
        if (player == nullptr) {
            ++it;
            continue;
        }
        // The player is connected again, so only the entry goes; his record stays in use.
        if (player->getClientID() != -1) {
            it = mOfflinePlayers.erase(it);
            continue;
        }
        // The limit itself still counts as waiting: with a clear time of 600 seconds the player is
        // released from second 601 on.
        if (now - player->getLogoutTime() <= mOfflinePlayerClearTime) {
            ++it;
            continue;
        }
        // Saved before anything is removed, as the copy in memory may be dropped below.
        player->saveAllToDB();
        // Erased before the rank check, so a ranked player who stays in memory is not visited and
        // saved again at every event; his next logout enters him anew.
        it = mOfflinePlayers.erase(it);
        // A player with an arena rank stays in memory for the ladder.
        if (mArena.getRankByAccount(player->getAccount()) >= 0) continue;
        mLogger.log("Player [%s:%s] removed from memory.",
                    Engine::StringUtils::logText(player->getAccount()).c_str(),
                    Engine::StringUtils::logText(player->getName()).c_str());
        // The map must let go of the player before the pool does, since the index comes from the
        // record and must not stay on the map once the record is gone.
        if (Map* map = mMapSet.getMap(player->getSceneID())) map->removePlayer(player->getIndex());
        mPlayerSet.removePlayer(player->getIndex());
    }
}
