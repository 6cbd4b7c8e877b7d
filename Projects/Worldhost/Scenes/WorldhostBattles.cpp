/*
 * Turns battle events from the broker client into client records and script events, and handles
 * the client's quit and revive commands. The broker callbacks look the game up by index in
 * mSkirmbroker, and the two commands look it up by the player's UUID. Records for players go out
 * through sendToOnlineUUID, which drops those for anyone offline, while scripts hear of most
 * events through PythonEngine::invoke. A quit takes two steps: the command asks the broker, and
 * onBGPlayerQuitGame later sends the answer. Null strings from the callbacks are treated as empty
 * text.
 */
#include <boost/python.hpp>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Links/Skirmbroker.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace bp = boost::python;

namespace {

// S2CBattleGameStart for a camp; the host name is cut to the 127 bytes its length field holds.
std::string battleStart(Engine::Int32 campID, const std::string& host, Engine::Int32 port) {
    // The cut comes before the length is taken, so the length field and the bytes sent agree. A
    // 200-byte host is sent as 127 bytes with length 127; uncut, 200 would not fit the signed byte
    // and would read as -56.
    const std::string name = host.substr(0, std::numeric_limits<Engine::Int8>::max());
    S2CBattleGameStart header{};
    header.mProtocol = S2C_BattleGameStart;
    header.mCampID = campID;
    header.mHostnameLength = static_cast<Engine::Int8>(name.size());
    header.mHostport = port;
    // The host bytes follow the packed 10-byte header directly, so an 8-byte host makes an 18-byte
    // message.
    return ClientMessages::recordBytes(header) + name;
}

}  // namespace

// ---- Battle events from the broker client ----

void Worldhost::sendToOnlineUUID(const std::string& uuid, const std::string& message) {
    Player* player = mPlayerSet.getPlayerByUUID(uuid.c_str());
    // A player who is not found or has no connection (client id -1) is skipped silently. Nothing
    // is queued, so the record is not sent again when the player returns.
    if (player == nullptr || player->getClientID() == -1) return;
    (void)sendToConnection(player->getClientID(), message.data(),
                           static_cast<Engine::Int32>(message.size()));
}

// Handles the broker's reply to a game start. On success each camp's players get the battle host
// and then the scripts are told; on failure the game is dropped and only the scripts are told.
void Worldhost::onBGStartGame(Engine::Int32 gameIndex, bool ok, const char* hostname,
                              Engine::Int32 hostport) {
    const char* host = hostname ? hostname : "";
    mLogger.log("Start game %d, %d, %s, %d", gameIndex, ok ? 1 : 0,
                Engine::StringUtils::logText(host).c_str(), hostport);
    Skirmbroker::Game* game = mSkirmbroker.getGame(gameIndex);
    // For an unknown index neither the players nor the scripts hear of the reply; only the log
    // line remains.
    if (game == nullptr) return;
    if (ok) {
        // The record carries the camp id, so it is built once per camp and shared by that camp's
        // players.
        for (const auto& camp : game->mCamps) {
            const std::string message = battleStart(camp.first, host, hostport);
            for (const std::string& uuid : camp.second.mPlayers) sendToOnlineUUID(uuid, message);
        }
        (void)PythonEngine::invoke(MSG_BATTLEGAME_GAME_STARTED, bp::object(gameIndex),
                                   bp::object());
    } else {
        // Removed before the scripts run, so a handler for the failed start no longer finds this
        // game registered.
        mSkirmbroker.removeGame(gameIndex);
        (void)PythonEngine::invoke(MSG_BATTLEGAME_GAME_START_FAILED, bp::object(gameIndex),
                                   bp::object(false));
    }
}

// Only drops the game: unlike onBGGameOver, it sends no record to players and raises no script
// event.
void Worldhost::onBGEndGame(Engine::Int32 gameIndex, bool ok) {
    mLogger.log("End game %d, %d", gameIndex, ok ? 1 : 0);
    mSkirmbroker.removeGame(gameIndex);
}

void Worldhost::onBGGameOver(Engine::Int32 gameIndex, Engine::Int32 result) {
    mLogger.log("Game over %d, %d", gameIndex, result);
    // Only the player records need the game, for its camps. The scripts get the finish event even
    // when the index is unknown.
    if (Skirmbroker::Game* game = mSkirmbroker.getGame(gameIndex)) {
        for (const auto& camp : game->mCamps) {
            S2CBattleGameOver over{};
            over.mProtocol = S2C_BattleGameOver;
            over.mCampID = camp.first;
            over.mResult = result;
            const std::string message = ClientMessages::recordBytes(over);
            for (const std::string& uuid : camp.second.mPlayers) sendToOnlineUUID(uuid, message);
        }
        // Removal must wait until the loop is done, because the camps and UUIDs being read belong
        // to the game. The pointer is not used after this.
        mSkirmbroker.removeGame(gameIndex);
    }
    (void)PythonEngine::invoke(MSG_BATTLEGAME_GAME_FINISHED, bp::object(gameIndex), bp::object());
}

void Worldhost::onBGGameDataSync(Engine::Int32 gameIndex, const char* data, Engine::Int32 length) {
    // The scripts get the text up to its first zero byte, never past the length given.
    std::string text;
    // A null pointer or a length of zero or less gives empty text, and the check also keeps a
    // negative length from turning into a huge size_t. With length 5, the bytes "ab", zero, "cd"
    // give "ab".
    if (data != nullptr && length > 0) {
        text.assign(data, strnlen(data, static_cast<size_t>(length)));
    }
    (void)PythonEngine::invoke(MSG_BATTLEGAME_GAME_DATA_SYNC, bp::object(gameIndex),
                               toPyText(text));
}

void Worldhost::onBGPlayerJoinGame(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 result,
                                   const char* hostname, Engine::Int32 hostport) {
    const std::string player = uuid ? uuid : "";
    mLogger.log("Player join game %d, %d", gameIndex, result);
    Skirmbroker::Game* game = mSkirmbroker.getGame(gameIndex);
    if (game == nullptr) return;
    auto camp = game->mPlayerCamps.find(player);
    // A joining player gets the same record as at game start, with the camp looked up by UUID.
    sendToOnlineUUID(player, battleStart(camp == game->mPlayerCamps.end() ? -1 : camp->second,
                                         hostname ? hostname : "", hostport));
    (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_JOINED, bp::object(gameIndex),
                               bp::make_tuple(toPyText(player), result));
}

void Worldhost::onBGPlayerQuitGame(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 result,
                                   std::map<Engine::Int32, float>& actorHPPercent) {
    const std::string player = uuid ? uuid : "";
    mLogger.log("Player %s quit game %d, %d", Engine::StringUtils::logText(player).c_str(),
                gameIndex, result);
    // The scripts get a list of (key, value) pairs in ascending key order, as std::map iterates;
    // an empty map gives an empty list.
    bp::list actors;
    for (const auto& actor : actorHPPercent) {
        actors.append(bp::make_tuple(actor.first, static_cast<double>(actor.second)));
    }
    // A script error is printed by invoke and does not stop the answer to the client.
    (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_QUIT, bp::object(gameIndex),
                               bp::make_tuple(toPyText(player), result, actors));
    // This completes the request that processProtocol_QuitBattleGame left unanswered, and it is
    // sent after the scripts have handled the quit.
    S2CQuitBattleGame answer{};
    answer.mProtocol = S2C_QuitBattleGame;
    answer.mResult = static_cast<Engine::Int8>(result);
    sendToOnlineUUID(player, ClientMessages::recordBytes(answer));
}

// Only logs and tells the scripts; no record goes to the client from here.
void Worldhost::onBGPlayerDead(Engine::Int32 gameIndex, const char* uuid) {
    const std::string player = uuid ? uuid : "";
    mLogger.log("Player %s dead in game %d", Engine::StringUtils::logText(player).c_str(),
                gameIndex);
    (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_DEAD, bp::object(gameIndex), toPyText(player));
}

// Passes the request on to the scripts with the killer's names and the time left. The offer record
// itself is built by showBGRevive.
void Worldhost::onBGPlayerRequestRevive(Engine::Int32 gameIndex, const char* uuid,
                                        const char* killerName, const char* killerGuildName,
                                        Engine::Int32 timeLeft) {
    const std::string player = uuid ? uuid : "";
    mLogger.log("Player %s request revive in game %d", Engine::StringUtils::logText(player).c_str(),
                gameIndex);
    (void)PythonEngine::invoke(
        MSG_BATTLEGAME_PLAYER_NEED_REVIVE, bp::object(gameIndex),
        bp::make_tuple(toPyText(player), toPyText(killerName ? killerName : ""),
                       toPyText(killerGuildName ? killerGuildName : ""), timeLeft));
}

void Worldhost::onBGActorDead(Engine::Int32 gameIndex, const char* uuid, const char* killerUUID,
                              Engine::Int32 actorClass) {
    const std::string player = uuid ? uuid : "";
    const std::string killer = killerUUID ? killerUUID : "";
    mLogger.log("Player(%s)'s actor %d is killed by %s in game %d",
                Engine::StringUtils::logText(player).c_str(), actorClass,
                Engine::StringUtils::logText(killer).c_str(), gameIndex);
    (void)PythonEngine::invoke(MSG_BATTLEGAME_ACTOR_DEAD, bp::object(gameIndex),
                               bp::make_tuple(toPyText(player), toPyText(killer), actorClass));
}

void Worldhost::onBGPlayerRevive(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 result) {
    const std::string player = uuid ? uuid : "";
    // The result only picks the log text here; the scripts get its value unchanged either way.
    if (result == 1) {
        mLogger.log("Player %s revived in game %d", Engine::StringUtils::logText(player).c_str(),
                    gameIndex);
    } else {
        mLogger.log("Player %s revive failed in game %d",
                    Engine::StringUtils::logText(player).c_str(), gameIndex);
    }
    (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_REVIVE, bp::object(gameIndex),
                               bp::make_tuple(toPyText(player), result));
}

void Worldhost::onBGPlayerBuff(Engine::Int32 gameIndex, const char* uuid, Engine::Int32 buffID,
                               Engine::Int32 result) {
    const std::string player = uuid ? uuid : "";
    // As with a revive, 1 is logged as success and anything else as failure, and the scripts get
    // the raw result.
    if (result == 1) {
        mLogger.log("Player %s add buff %d success in game %d",
                    Engine::StringUtils::logText(player).c_str(), buffID, gameIndex);
    } else {
        mLogger.log("Player %s add buff %d failed in game %d",
                    Engine::StringUtils::logText(player).c_str(), buffID, gameIndex);
    }
    (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_BUFF, bp::object(gameIndex),
                               bp::make_tuple(toPyText(player), buffID, result));
}

// ---- Revive offer and the client's battle commands ----

void Worldhost::showBGRevive(Engine::Int32 clientID, const char* name, const char* guildName,
                             Engine::Int32 goldMoney, Engine::Int32 timeLeft) {
    if (clientID == -1) return;
    const std::string killer = name ? name : "";
    const std::string guild = guildName ? guildName : "";
    S2CShowBattleGameRevive header{};
    header.mProtocol = S2C_ShowBattleGameRevive;
    header.mPrice = goldMoney;
    header.mTimeLeft = timeLeft;
    // Both lengths count bytes, not characters, so a name in a multi-byte encoding counts more
    // than its letters.
    header.mNameLength = static_cast<Engine::Int32>(killer.size());
    header.mGuildNameLength = static_cast<Engine::Int32>(guild.size());
    // The names have no terminators, so the client can split them only by the lengths, killer
    // first. A 3-byte killer and a 4-byte guild give 17 + 3 + 4 = 24 bytes.
    const std::string message = ClientMessages::recordBytes(header) + killer + guild;
    (void)sendToConnection(clientID, message.data(), static_cast<Engine::Int32>(message.size()));
}

bool Worldhost::processProtocol_QuitBattleGame(GameClient* client, const char*, int length) {
    Player* player = ClientMessages::boundPlayer(client);
    // The command is its id byte alone; any other length, or a client without a bound player, is
    // rejected with false.
    if (length != 1 || player == nullptr) return false;
    Skirmbroker::Game* game = mSkirmbroker.getGameByPlayerUUID(player->getUUID());
    // In a battle the answer follows the broker's quit result.
    if (game != nullptr && mSkirmbroker.quitGame(game->mGameIndex, player->getUUID())) return true;
    // Reached when the player is in no game or quitGame returned false. No broker result is
    // awaited then, so the client is told 0, not left, at once.
    const S2CQuitBattleGame answer{S2C_QuitBattleGame, 0};
    (void)sendToConnection(player->getClientID(), &answer, sizeof(answer));
    return true;
}

bool Worldhost::processProtocol_BattleGameRevive(GameClient* client, const char*, int length) {
    Player* player = ClientMessages::boundPlayer(client);
    if (length != 1 || player == nullptr) return false;
    Skirmbroker::Game* game = mSkirmbroker.getGameByPlayerUUID(player->getUUID());
    // Within a game the decision is left to the scripts and no answer is sent here. Outside one,
    // the client gets result 0 immediately.
    if (game != nullptr) {
        (void)PythonEngine::invoke(MSG_BATTLEGAME_PLAYER_REQUEST_REVIVE,
                                   bp::object(game->mGameIndex), toPyText(player->getUUID()));
        return true;
    }
    const S2CBattleGameRevive answer{S2C_BattleGameRevive, 0};
    (void)sendToConnection(player->getClientID(), &answer, sizeof(answer));
    return true;
}
