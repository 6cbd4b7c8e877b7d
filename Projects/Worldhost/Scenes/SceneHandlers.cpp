// Scene entry, leaving and walking: the client messages, the moves of a player between maps,
// the scene index of a stay outside the initial scene, and the map snapshot.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/ListedInfos.h"
#include "Projects/Worldhost/Scenes/MapPlayerView.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

using ClientMessages::readRequest;

// A scene's kind is its id / 10000, truncated toward zero.
constexpr Engine::Int32 kSceneKindDivisor = 10000;
constexpr Engine::Int32 kKindDungeon = 2;
constexpr Engine::Int32 kKindSingleBoss = 3;
// Kinds a player is never put back into: the snapshot sends him to the initial scene.
bool isNeverResumed(Engine::Int32 kind) { return (kind >= 4 && kind <= 8) || kind == 13; }

// Operation-log types: a counted dungeon entry, and every entry outside the initial scene.
constexpr Engine::Int32 kLogDungeonEntry = 27;
constexpr Engine::Int32 kLogSceneEntry = 63;

// For example, 20015 gives 2 and any id from 0 to 9999 gives 0.
Engine::Int32 sceneKind(Engine::Int32 sceneID) { return sceneID / kSceneKindDivisor; }

// The players a snapshot lists lie far apart in memory and are rarely in the caches: their
// records, then their current roles, then the items those wear are asked for in passes ahead
// of the build, so that the reads overlap instead of each waiting for the one before.
// Those whose records the login round holds already are passed over.
void prefetchMapPlayerInfos(PlayerSet& players, RoleSet& roles, const ListedInfos& held,
                            const std::vector<Engine::Int32>& indices, size_t count) {
    count = std::min(count, indices.size());
    std::vector<const Player*> listed;
    listed.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Player* player = players.getPlayer(indices[i]);
        if (player == nullptr || held.find(player, indices[i]) != nullptr) continue;
        __builtin_prefetch(player);
        __builtin_prefetch(player->getName());
        __builtin_prefetch(player->getGuildName());
        listed.push_back(player);
    }
    std::vector<const Role*> worn;
    worn.reserve(listed.size());
    // This pass reads the players' own records, which the pass above has already asked for; the
    // roles found here are in turn read only by the last pass.
    for (const Player* player : listed) {
        const Role* role = roles.getRole(player->getCurRole());
        if (role == nullptr) continue;
        __builtin_prefetch(role);
        worn.push_back(role);
    }
    for (const Role* role : worn) {
        for (Engine::Int32 position : {Role::EP_Weapon, Role::EP_Wrap, Role::EP_Clothes})
            if (const Item* item = role->getEquipment(position)) __builtin_prefetch(item);
    }
}

// Players one snapshot lists at most: 12 + 158 x count bytes stay below a frame's 32752.
constexpr Engine::Int16 kMaxPlayersInSnapshot = 200;
constexpr size_t kFrameLimit = 32752;
// By the sizes above, 200 players take 12 + 31600 = 31612 bytes. The limit could rise to 207
// (32718 bytes), while 208 (32876 bytes) would stop the build here.
static_assert(sizeof(S2CEnterScene) + sizeof(MapPlayerInfo) * kMaxPlayersInSnapshot < kFrameLimit,
              "a full snapshot fits one frame");

}  // namespace

// ---- Scene indexes ----

Engine::Int32 Worldhost::takeSceneIndex(Player* player) {
    // A player holds at most one index: the one from his former stay goes back before another is
    // drawn, so repeated entries do not use up the pool.
    releaseSceneIndex(player);
    const Engine::Int32 index = mDungeonIndex ? mDungeonIndex->create(0, false) : -1;
    // The entry is stored even when the index is -1, so the stay is still on record and
    // getSceneIndex answers true for it.
    mCurDungeonIndex[player->getUUID()] = index;
    return index;
}

void Worldhost::releaseSceneIndex(Player* player) {
    auto held = mCurDungeonIndex.find(player->getUUID());
    if (held == mCurDungeonIndex.end()) return;
    // An entry of -1 never came from the pool, so only its record is erased.
    if (held->second >= 0 && mDungeonIndex) mDungeonIndex->remove(held->second);
    mCurDungeonIndex.erase(held);
}

// False means that no stay is on record, and index is left as it was; true may still deliver -1.
bool Worldhost::getSceneIndex(const Player* player, Engine::Int32& index) const {
    auto held = mCurDungeonIndex.find(player->getUUID());
    if (held == mCurDungeonIndex.end()) return false;
    index = held->second;
    return true;
}

// Ends a stay outside the initial scene as far as index and fighting flag go. The scene id and the
// map line are left to the caller.
void Worldhost::returnToInitialScene(Player* player) {
    releaseSceneIndex(player);
    player->setFighting(false);
}

// ---- Views of a map line ----

void Worldhost::buildMapPlayerInfo(Player* player, MapPlayerInfo& info) {
    MapPlayerView::build(player, mRoleSet.getRole(player->getCurRole()), info);
}

void Worldhost::listedInfo(Player* player, MapPlayerInfo& info) {
    const Engine::Int32 index = player->getIndex();
    // Several snapshots can share one build of a player's record: it is taken from mListedInfos
    // when held there, else built and held for the next. sendPlayerInfoInMap makes the set forget
    // a player when he arrives, so that his old record is not listed again.
    if (const MapPlayerInfo* held = mListedInfos->find(player, index)) {
        info = *held;
        return;
    }
    buildMapPlayerInfo(player, info);
    mListedInfos->hold(player, index, info);
}

// Sends to the others on the player's line of this map. The line is looked up from the map's own
// listing, so a notice about leaving has to go out before removePlayer.
void Worldhost::sendToLine(Player* player, Map* map, const void* data, Engine::Int32 length) {
    std::vector<Engine::Int32> neighbours;
    map->getLinePlayers(map->getPlayerLine(player->getIndex()), neighbours);
    std::vector<Engine::Int32> connections;
    connections.reserve(neighbours.size());
    for (Engine::Int32 index : neighbours) {
        Player* other = mPlayerSet.getPlayer(index);
        // The player himself is passed over, as are players without a connection (-1).
        if (other == nullptr || other == player || other->getClientID() == -1) continue;
        connections.push_back(other->getClientID());
    }
    sendToConnections(connections, data, length);
}

// ---- Moving between maps ----

bool Worldhost::handlePlayerEnterScene(Player* player, Engine::Int32 sceneID,
                                       Engine::Int32 defaultLine) {
    // Puts the player on a line of the new map and takes him off the map his scene id names. The
    // new place is claimed first, so if addPlayer refuses he stays where he was and nobody has
    // been told anything.
    Map* map = mMapSet.getMap(sceneID);
    if (player == nullptr || map == nullptr) return false;
    if (!map->addPlayer(player->getIndex(), map->getStartX(), map->getStartY(), defaultLine))
        return false;
    const Engine::Int32 old = player->getSceneID();
    // When the scene id already names the target there is no old map to leave.
    // processProtocol_EnterScene arrives here that way: it has set the id itself and has called
    // handlePlayerLeaveScene for the former scene.
    Map* oldMap = old != sceneID ? mMapSet.getMap(old) : nullptr;
    if (old != sceneID) {
        if (oldMap != nullptr) {
            S2CPlayerMoveOut notice{};
            notice.mProtocol = S2C_PlayerMoveOut;
            notice.mIndex = player->getIndex();
            // The notice goes out while he is still listed, since sendToLine finds his neighbours
            // through his own line.
            sendToLine(player, oldMap, &notice, sizeof(notice));
            oldMap->removePlayer(player->getIndex());
        }
        player->setMapPosX(map->getStartX());
        player->setMapPosY(map->getStartY());
        player->setSceneID(map->getID());
    }
    // Scripts are called last, leave before enter, so that they find the player's scene and lines
    // already settled.
    if (PythonEngine::isRunning()) {
        if (oldMap != nullptr)
            (void)PythonEngine::invoke(MSG_PLAYER_LEAVE_MAP, player->getPyObject(),
                                       oldMap->getPyObject());
        (void)PythonEngine::invoke(MSG_PLAYER_ENTER_MAP, player->getPyObject(), map->getPyObject());
    }
    return true;
}

// Takes the player off his line of the given map and tells those who stay. His scene id is not
// touched, so the caller has to set it.
void Worldhost::handlePlayerLeaveScene(Player* player, Engine::Int32 sceneID) {
    Map* map = player != nullptr ? mMapSet.getMap(sceneID) : nullptr;
    if (map == nullptr) return;
    S2CPlayerMoveOut notice{};
    notice.mProtocol = S2C_PlayerMoveOut;
    notice.mIndex = player->getIndex();
    sendToLine(player, map, &notice, sizeof(notice));
    map->removePlayer(player->getIndex());
}

void Worldhost::sendPlayerInfoInMap(Player* player) {
    if (player == nullptr || player->getClientID() == -1) return;
    const Engine::Int32 stored = player->getSceneID();
    const Engine::Int64 now = static_cast<Engine::Int64>(calendarNow());
    // The sum is made in 64 bits so that it cannot overflow an Int32. A stay begun at second 1000
    // with a stay time of 600 has expired from second 1600 on, that second included.
    const bool expired = static_cast<Engine::Int64>(player->getSceneTime()) + mStayTime <= now;
    if (stored != mInitSceneID && (expired || isNeverResumed(sceneKind(stored)))) {
        // He comes back as entering the initial scene would bring him: on one of its lines
        // and off the map he stood on. Else he would walk there on no line, seen by nobody,
        // or stay listed on the line he left. The scene time stays.
        if (!handlePlayerEnterScene(player, mInitSceneID, Map::kAnyLine))
            player->setSceneID(mInitSceneID);
    }

    // Taken out while in use, so that a snapshot a script call sends meanwhile builds its own.
    std::vector<char> message;
    message.swap(mSnapshot);
    // Room for the header is kept at the front, and the header is copied in at the end, when the
    // player count is known. The assignment drops the former snapshot's bytes but keeps the
    // buffer's capacity for reuse.
    message.assign(sizeof(S2CEnterScene), 0);
    S2CEnterScene header{};
    header.mProtocol = S2C_EnterScene;
    header.mResult = Err_Ok;
    header.mSceneID = player->getSceneID();
    header.mSceneIndex = -1;
    header.mPlayerNum = 0;
    // The scene id is read again here because the step above may just have moved him to the
    // initial scene.
    if (player->getSceneID() == mInitSceneID) {
        returnToInitialScene(player);
    } else {
        player->setFighting(true);
        // An index drawn for the entry reply is given back and a new one drawn here, so the index
        // that counts is the one in this later message.
        header.mSceneIndex = takeSceneIndex(player);
    }

    // If no map has this id, the client still gets the bare header with a player count of 0.
    if (Map* map = mMapSet.getMap(player->getSceneID())) {
        S2CPlayerMoveIn arrival{};
        arrival.mProtocol = S2C_PlayerMoveIn;
        // His held record may show an earlier look or place. It is dropped before the arrival is
        // built, and the next snapshot that lists him builds it afresh.
        mListedInfos->forget(player->getIndex());
        buildMapPlayerInfo(player, arrival.mInfo);
        std::vector<Engine::Int32> neighbours;
        map->getLinePlayers(map->getPlayerLine(player->getIndex()), neighbours);
        // One more than the snapshot holds: the player himself may be among them.
        prefetchMapPlayerInfos(mPlayerSet, mRoleSet, *mListedInfos, neighbours,
                               static_cast<size_t>(kMaxPlayersInSnapshot) + 1);
        std::vector<Engine::Int32> connections;
        connections.reserve(neighbours.size());
        // Reserved for the longest list possible here, so the resizing in the loop does not move
        // the buffer again.
        message.reserve(message.size() +
                        std::min(neighbours.size(), static_cast<size_t>(kMaxPlayersInSnapshot)) *
                            sizeof(MapPlayerInfo));
        bool cut = false;
        for (Engine::Int32 index : neighbours) {
            Player* other = mPlayerSet.getPlayer(index);
            if (other == nullptr || other == player) continue;
            // The snapshot must stay one frame: players beyond that are not listed to him,
            // though they still see him arrive.
            if (header.mPlayerNum < kMaxPlayersInSnapshot) {
                MapPlayerInfo info;
                listedInfo(other, info);
                const size_t at = message.size();
                message.resize(at + sizeof(info));
                // Copied as bytes, because an offset into a char buffer need not suit the record's
                // alignment.
                std::memcpy(message.data() + at, &info, sizeof(info));
                ++header.mPlayerNum;
            } else {
                // Only noted here, so that one line is logged per snapshot and not one for each
                // player left out.
                cut = true;
            }
            if (other->getClientID() != -1) connections.push_back(other->getClientID());
        }
        sendToConnections(connections, &arrival, sizeof(arrival));
        if (cut)
            mLogger.error("Map %d line %d: the snapshot of [%s:%s] lists only %d players.",
                          map->getID(), map->getPlayerLine(player->getIndex()),
                          Engine::StringUtils::logText(player->getAccount()).c_str(),
                          Engine::StringUtils::logText(player->getName()).c_str(),
                          static_cast<int>(kMaxPlayersInSnapshot));
    }
    std::memcpy(message.data(), &header, sizeof(header));
    (void)sendToConnection(player->getClientID(), message.data(),
                           static_cast<Engine::Int32>(message.size()));
    // Hands the grown buffer back for the next snapshot. If another snapshot has stored its own
    // buffer meanwhile, that one lands in message and is freed on return.
    mSnapshot.swap(message);
}

void Worldhost::movePlayerToMap(Player* player, Engine::Int32 mapID, Engine::Int32 line) {
    // The snapshot follows only a move that succeeded; after a refusal this sends the client
    // nothing.
    if (handlePlayerEnterScene(player, mapID, line)) sendPlayerInfoInMap(player);
}

void Worldhost::notifyDungeon(Engine::Int32 clientID, Engine::Int32 dungeonID, Engine::Int32 type) {
    GameClient* client = mGameClientSet.getClientByClientID(clientID);
    // The notice is dropped without an error when the client is gone or has no player.
    if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) return;
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    if (player == nullptr) return;
    S2CNotifyScene notice{};
    notice.mProtocol = S2C_NotifyScene;
    notice.mType = static_cast<Engine::Int8>(type);
    notice.mDungeonID = dungeonID;
    notice.mBattleID = player->getBattleID();
    (void)sendToConnection(clientID, &notice, sizeof(notice));
}

// ---- Client messages ----

Error Worldhost::checkSceneEntry(Player* player, Engine::Int32 sceneID) {
    // The kind decides which conditions apply, and the order of the checks decides which error the
    // client sees when several fail.
    switch (sceneKind(sceneID)) {
        case kKindDungeon: {
            Dungeon* dungeon = mDungeonSet.getDungeon(sceneID);
            if (dungeon == nullptr) return Err_NotExist;
            // The limit itself is enough: a dungeon of level 30 admits a player of level 30.
            if (dungeon->getLevelLimitation() > player->getLevel()) return Err_LevelLimitation;
            const bool scripts = PythonEngine::isRunning();
            if (scripts && PythonEngine::isLockDungeon(player, sceneID)) return Err_Cannot;
            // A count of 0 sets no limit. It returns before the log call, so entries to such
            // dungeons are not written under kLogDungeonEntry.
            if (dungeon->getCount() == 0) return Err_Ok;
            const Engine::Int32 used = scripts ? PythonEngine::getDungeonCount(player, sceneID) : 0;
            // With a count of 3, a player who has used 2 may enter and one who has used 3 may not.
            // Without scripts the used count is taken as 0, so any positive count lets him in.
            if (dungeon->getCount() <= used) return Err_NotEnoughCount;
            // The check itself writes the log entry, so it should run once per request and not
            // serve as a mere query.
            dbLog(player->getAccount(), player->getName(), player->getLevel(),
                  player->getVipLevel(), kLogDungeonEntry, sceneID, 0, 0, 0, "", "NULL");
            return Err_Ok;
        }
        case kKindSingleBoss:
            // The point is only looked at here, not spent.
            return player->getSingleBossPoint() > 0 ? Err_Ok : Err_NotEnoughCount;
        default:
            return Err_Ok;
    }
}

bool Worldhost::processProtocol_EnterScene(GameClient* client, const char* data, int length) {
    C2SEnterScene request{};
    Player* player = readRequest(data, length, request)
                         ? mPlayerSet.getPlayer(client->getPlayerIndex())
                         : nullptr;
    if (player == nullptr) return false;
    const Engine::Int32 requested = request.mSceneID;
    // Remembered now because setSceneID overwrites it, and the old map line still has to be left
    // further down.
    const Engine::Int32 previous = player->getSceneID();
    const Error result = checkSceneEntry(player, requested);

    S2CEnterScene reply{};
    reply.mProtocol = S2C_EnterScene;
    reply.mResult = static_cast<Engine::Int8>(result);
    reply.mSceneID = requested;
    reply.mSceneIndex = -1;
    reply.mPlayerNum = 0;
    if (result == Err_Ok) {
        player->setSceneID(requested);
        // Starts the stay that sendPlayerInfoInMap later measures against mStayTime.
        player->setSceneTime(static_cast<Engine::Int32>(calendarNow()));
        if (requested == mInitSceneID) {
            returnToInitialScene(player);
        } else {
            player->setFighting(true);
            reply.mSceneIndex = takeSceneIndex(player);
            dbLog(player->getAccount(), player->getName(), player->getLevel(),
                  player->getVipLevel(), kLogSceneEntry, requested, reply.mSceneIndex, 0, 0, "",
                  "NULL");
        }
        std::vector<Engine::Int32> roles;
        player->getRoleList(roles);
        // The roles are sent ahead of the reply, so the client has them by the time it learns that
        // the entry succeeded.
        for (Engine::Int32 index : roles)
            sendRoleInfo(client->getClientID(), player, mRoleSet.getRole(index));
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    // A refused request ends with the error reply; the player's scene, line and index are as
    // before.
    if (result != Err_Ok) return true;
    // The scene id already names the new scene, so handlePlayerEnterScene would not see the old
    // one; it is left here by the remembered id. Entering the same scene again therefore takes him
    // off his line and adds him anew.
    handlePlayerLeaveScene(player, previous);
    // If the scene has no map or the map takes no more players, he stands on no line and the reply
    // above is the last message of this entry.
    if (handlePlayerEnterScene(player, requested, Map::kAnyLine)) sendPlayerInfoInMap(player);
    return true;
}

bool Worldhost::processProtocol_LeaveScene(GameClient* client, const char* data, int length) {
    C2SLeaveScene request{};
    Player* player = readRequest(data, length, request)
                         ? mPlayerSet.getPlayer(client->getPlayerIndex())
                         : nullptr;
    if (player == nullptr) return false;
    // The map he stood on lets him go, as entry does: else his pool index would stay on that
    // line and later name another player.
    const Engine::Int32 previous = player->getSceneID();
    player->setSceneID(mInitSceneID);
    S2CLeaveScene reply{};
    reply.mProtocol = S2C_LeaveScene;
    reply.mResult = Err_Ok;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    // Gives the index back before the script call, so scripts handling the departure find the stay
    // already ended.
    returnToInitialScene(player);
    if (PythonEngine::isRunning())
        (void)PythonEngine::invoke(MSG_PLAYER_LEAVE_DUNGEON, player->getPyObject(),
                                   boost::python::object(0));
    // A player who was in the initial scene all along keeps his place there, so only another map
    // has to be left.
    if (previous != mInitSceneID) handlePlayerLeaveScene(player, previous);
    if (handlePlayerEnterScene(player, mInitSceneID, Map::kAnyLine)) sendPlayerInfoInMap(player);
    return true;
}

bool Worldhost::processProtocol_MoveTo(GameClient* client, const char* data, int length) {
    C2SMoveTo request{};
    if (!readRequest(data, length, request)) return false;
    S2CMoveTo reply{};
    reply.mProtocol = S2C_MoveTo;
    reply.mOk = 0;
    Player* player = mPlayerSet.getPlayer(client->getPlayerIndex());
    // Null covers both a missing player and a scene without a map; either way the client is told
    // that the walk is refused.
    Map* map = player != nullptr ? mMapSet.getMap(player->getSceneID()) : nullptr;
    // A start point may lie on the width or height; a walk target may not.
    if (map == nullptr || request.mTargetX < 0 || request.mTargetX >= map->getWidth() ||
        request.mTargetY < 0 || request.mTargetY >= map->getHeight()) {
        (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
        // A refusal still counts as a handled message: the client gets mOk 0 and the stored
        // position stays. On a map 300000 units wide, x = 299999 is accepted and 300000 is
        // refused.
        return true;
    }
    // The target becomes his position at once; no path or points in between are kept.
    player->setMapPosX(request.mTargetX);
    player->setMapPosY(request.mTargetY);
    S2CPlayerMoveTo notice{};
    notice.mProtocol = S2C_PlayerMoveTo;
    notice.mIndex = player->getIndex();
    notice.mMapX = request.mTargetX;
    notice.mMapY = request.mTargetY;
    // sendToLine passes over the walker himself, who gets his own reply below.
    sendToLine(player, map, &notice, sizeof(notice));
    reply.mOk = 1;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    return true;
}

// Map lists, scene actions and menu clicks are client-side only.
bool Worldhost::processProtocol_GetMapList(GameClient*, const char*, int) { return true; }
bool Worldhost::processProtocol_DoSceneAction(GameClient*, const char*, int) { return true; }
bool Worldhost::processProtocol_OpenMenu(GameClient*, const char*, int) { return true; }
bool Worldhost::processProtocol_ClickMenu(GameClient*, const char*, int) { return true; }
