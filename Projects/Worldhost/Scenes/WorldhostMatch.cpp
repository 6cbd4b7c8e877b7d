// PvP and PvE matchmaking: the two queues, their per-frame steps, the match notices and
// cancelling. A player runs one match at a time: he cannot search while one runs, and the
// start of one takes him out of the other queue.

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Scenes/WorldhostMatchParts.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// These values come straight from the client's request and decide which queue or room maps are
// used. The relay code holds its own copy of both, so the two pairs must stay equal.
constexpr Engine::Int32 kTypePvP = 0;
constexpr Engine::Int32 kTypePvE = 1;
// S2CJoinSearch results.
constexpr Engine::Int8 kSearching = 0;
constexpr Engine::Int8 kMatched = 1;
constexpr Engine::Int8 kTimedOut = 2;
// S2CNotifyRoom results.
constexpr Engine::Int8 kMemberLeft = 0;
constexpr Engine::Int8 kMemberJoined = 1;
// The result field of S2CNotifyRoom also carries 3, a host change, which the relay code sends, so
// a new result here must not reuse that value.
constexpr Engine::Int8 kRoomDissolved = 2;
// A PvE room holds at most this many players and starts at once when full.
constexpr size_t kPvEMembers = 3;
// A join moves a waiting room's reference time on by at most this many seconds.
constexpr Engine::Int32 kPvEJoinExtension = 30;

// Opens each search answer, PvP time-out and match start. Callers pass -1 for room and host while
// there is no room. At a match start, players must equal the number of player parts appended after
// the record: 1 for PvP, everyone present for PvE.
S2CJoinSearch searchHeader(Engine::Int8 result, Engine::Int32 type, Engine::Int32 time,
                           Engine::Int32 room, Engine::Int32 host, Engine::Int32 players) {
    S2CJoinSearch header{};
    header.mProtocol = S2C_JoinSearch;
    header.mResult = result;
    header.mType = type;
    header.mTime = time;
    header.mRoomIndex = room;
    header.mHostIndex = host;
    header.mPlayerNum = players;
    return header;
}

}  // namespace

// A client id of -1 marks a player as off line. The message is then silently dropped, so callers
// may walk a member list without checking who is there.
void Worldhost::sendToOnlineIndex(Engine::Int32 index, const void* data, Engine::Int32 length) {
    Player* player = mPlayerSet.getPlayer(index);
    if (player == nullptr || player->getClientID() == -1) return;
    (void)sendToConnection(player->getClientID(), data, length);
}

// Tells one player about another: to only picks the receiver, while the index and name sent are
// those of about. Either may be null, which lets callers pass the result of getPlayer unchecked.
void Worldhost::sendNotifyRoom(Player* to, Engine::Int8 result, Engine::Int32 time, Player* about) {
    if (to == nullptr || about == nullptr) return;
    S2CNotifyRoom notice{};
    notice.mProtocol = S2C_NotifyRoom;
    notice.mResult = result;
    notice.mType = kTypePvE;
    notice.mTime = time;
    notice.mIndex = about->getIndex();
    ClientMessages::copyName(notice.mName, about->getName());
    sendToOnlineIndex(to->getIndex(), &notice, sizeof(notice));
}

// Seconds until the room starts by itself, or 0 when it has no entry in mPvERoomTime. The cap
// matters if the calendar is set back: with a wait of 60, a reference time of 1000 and a clock at
// 990, 70 becomes 60.
Engine::Int32 Worldhost::pveTimeLeft(Engine::Int32 room) {
    auto waiting = mPvERoomTime.find(room);
    if (waiting == mPvERoomTime.end()) return 0;
    const Engine::Int64 left = static_cast<Engine::Int64>(waiting->second) + mTeamWaitTime -
                               static_cast<Engine::Int64>(calendarNow());
    return static_cast<Engine::Int32>(std::min<Engine::Int64>(mTeamWaitTime, left));
}

// ---- Searches ----

bool Worldhost::processProtocol_JoinSearch(GameClient* client, const char* data, int length) {
    C2SJoinSearch request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (request.mType != kTypePvP && request.mType != kTypePvE) return false;
    if (mFigthing.count(player->getUUID()) > 0) {
        mLogger.error("Search of %s dropped: a match of his runs.",
                      Engine::StringUtils::logText(player->getName()).c_str());
        return false;
    }
    if (request.mType == kTypePvE && PythonEngine::getMultiBossCount(player) <= 0) {
        const S2CJoinSearch refusal = searchHeader(Err_NotOpen, kTypePvE, -1, -1, -1, 0);
        (void)sendToConnection(client->getClientID(), &refusal, sizeof(refusal));
        return true;
    }
    // Goes out before the player is queued, so that the search answer is sent ahead of the room
    // notices from joinPvEQueue. A player already queued gets this answer too, and the join then
    // changes nothing.
    const S2CJoinSearch answer = searchHeader(kSearching, request.mType, mTeamWaitTime, -1, -1, 0);
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    if (request.mType == kTypePvP) {
        joinPvPQueue(player);
    } else {
        joinPvEQueue(player);
    }
    return true;
}

bool Worldhost::processProtocol_CancelSearch(GameClient* client, const char* data, int length) {
    C2SCancelSearch request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    S2CCancelSearch answer{};
    answer.mProtocol = S2C_CancelSearch;
    answer.mResult = 1;
    answer.mType = request.mType;
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    if (request.mType == kTypePvP) {
        cancelPvPQueue(player);
    } else if (request.mType == kTypePvE) {
        cancelPvEQueue(player);
    }
    return true;
}

// ---- PvP ----

void Worldhost::joinPvPQueue(Player* player) {
    // The list keeps the order of arrival; the map keeps the time of joining and gives the quick
    // test for a duplicate. Both hold the same UUIDs, so a change to one must be made to the
    // other.
    if (player == nullptr || mInPvPQueue.count(player->getUUID()) > 0) return;
    mPvPQueue.push_back(player->getUUID());
    mInPvPQueue[player->getUUID()] = static_cast<Engine::Int32>(calendarNow());
}

void Worldhost::cancelPvPQueue(Player* player) {
    if (player == nullptr) return;
    const std::string uuid = player->getUUID();
    mPvPQueue.remove(uuid);
    mInPvPQueue.erase(uuid);
}

void Worldhost::processPvPQueue() {
    const Engine::Int64 now = static_cast<Engine::Int64>(calendarNow());
    for (auto entry = mInPvPQueue.begin(); entry != mInPvPQueue.end();) {
        Player* player = mPlayerSet.getPlayerByUUID(entry->first.c_str());
        // Expiry is strict: with a wait of 60, a player who joined at 1000 is still queued at 1060
        // and timed out at 1061. A player the set does not know is passed over here and dropped by
        // takeNext when his turn comes.
        if (player == nullptr || static_cast<Engine::Int64>(entry->second) + mTeamWaitTime >= now) {
            ++entry;
            continue;
        }
        const S2CJoinSearch notice = searchHeader(kTimedOut, kTypePvP, 0, -1, -1, 0);
        sendToOnlineIndex(player->getIndex(), &notice, sizeof(notice));
        mPvPQueue.remove(entry->first);
        entry = mInPvPQueue.erase(entry);
    }

    if (mPvPQueue.size() < 2) return;
    // The next queued player free to fight; everything taken leaves the queue.
    auto takeNext = [this]() -> Player* {
        while (!mPvPQueue.empty()) {
            // A copy, since pop_front destroys the string that front refers to.
            const std::string uuid = mPvPQueue.front();
            mPvPQueue.pop_front();
            mInPvPQueue.erase(uuid);
            Player* player = mPlayerSet.getPlayerByUUID(uuid.c_str());
            if (player != nullptr && mFigthing.count(uuid) == 0) return player;
        }
        return nullptr;
    };
    Player* host = takeNext();
    if (host == nullptr) return;
    Player* other = takeNext();
    if (other == nullptr) return;
    const Engine::Int32 room = mRoomIndex ? mRoomIndex->create(0, false) : -1;
    mLogger.log(
        "Create Room index = %d [hostIndex = %d, hostClientID = %d| clientIndex = %d, "
        "clientClientID = %d]",
        room, host->getIndex(), host->getClientID(), other->getIndex(), other->getClientID());
    if (room < 0) return;
    mPvPRoomHost[room] = host->getIndex();
    mTempRoomMgr[room] = {host->getIndex(), other->getIndex()};
    handlePlayerPVP(room, host->getIndex(), host, other);
}

// Marks both players as fighting, then sends each the other's part behind the same header. If a
// player hosted a waiting PvE room, cancelPvEQueue dissolves it and tells its members. The PvP
// queue needs no cleaning, since takeNext already took both out.
void Worldhost::handlePlayerPVP(Engine::Int32 room, Engine::Int32 hostIndex, Player* host,
                                Player* other) {
    if (host == nullptr || other == nullptr) return;
    for (Player* player : {host, other}) {
        mFigthing[player->getUUID()] = room;
        cancelPvEQueue(player);
    }
    const std::string header =
        ClientMessages::recordBytes(searchHeader(kMatched, kTypePvP, 0, room, hostIndex, 1));
    const std::pair<Player*, Player*> sends[] = {{host, other}, {other, host}};
    for (const auto& send : sends) {
        std::string message = header;
        MatchParts::appendPlayerPart(message, send.second);
        sendToOnlineIndex(send.first->getIndex(), message.data(),
                          static_cast<Engine::Int32>(message.size()));
        PlayerEvents::raise(MSG_PLAYER_SINGLE_PVP, send.first, 0);
    }
}

// ---- PvE ----

void Worldhost::joinPvEQueue(Player* player) {
    if (player == nullptr || mPvEByPlayer.count(player->getUUID()) > 0) return;
    const Engine::Int32 now = static_cast<Engine::Int32>(calendarNow());
    // Takes the first room with a free seat. A room that has started keeps its member list but
    // loses its mPvERoomTime entry, so the lookup in that map is what keeps newcomers out of
    // running matches.
    for (auto& entry : mPvERoomStatus) {
        const Engine::Int32 room = entry.first;
        std::vector<Engine::Int32>& members = entry.second;
        auto waiting = mPvERoomTime.find(room);
        if (members.empty() || members.size() >= kPvEMembers || waiting == mPvERoomTime.end())
            continue;
        members.push_back(player->getIndex());
        mPvEByPlayer[player->getUUID()] = room;
        // The reference time moves by the time elapsed, at most 30 seconds and never past now. A
        // room from 1000 joined at 1010 moves to 1010 and has its full wait again; a second join
        // at 1050 finds 40 elapsed and moves it only to 1040.
        const Engine::Int64 elapsed = static_cast<Engine::Int64>(now) - waiting->second;
        waiting->second += static_cast<Engine::Int32>(
            std::max<Engine::Int64>(0, std::min<Engine::Int64>(elapsed, kPvEJoinExtension)));
        const Engine::Int32 time = pveTimeLeft(room);
        // The newcomer is already in the list, so he gets his own joined notice here; the loop
        // after the log then names the others to him.
        for (Engine::Int32 index : members)
            sendNotifyRoom(mPlayerSet.getPlayer(index), kMemberJoined, time, player);
        mLogger.log("Join Room index = %d by PlayerIndex = %d...", room, player->getIndex());
        for (Engine::Int32 index : members) {
            if (index != player->getIndex())
                sendNotifyRoom(player, kMemberJoined, time, mPlayerSet.getPlayer(index));
        }
        return;
    }
    const Engine::Int32 room = mRoomIndex ? mRoomIndex->create(0, false) : -1;
    if (room < 0) return;
    mPvERoomHost[room] = player->getIndex();
    mPvERoomStatus[room] = {player->getIndex()};
    mPvEByPlayer[player->getUUID()] = room;
    // This entry marks the room as waiting; without it neither joinPvEQueue nor processPvEQueue
    // would consider the room.
    mPvERoomTime[room] = now;
    sendNotifyRoom(player, kMemberJoined, mTeamWaitTime, player);
    mLogger.log("Create Room index = %d by PlayerIndex = %d...", room, player->getIndex());
}

// Meant for waiting rooms: processPvEQueue erases the mPvEByPlayer entries of the players it
// starts. When the host leaves, the room is dissolved for everyone; another member's leaving just
// frees his seat.
void Worldhost::cancelPvEQueue(Player* player) {
    if (player == nullptr) return;
    auto waiting = mPvEByPlayer.find(player->getUUID());
    if (waiting == mPvEByPlayer.end()) return;
    const Engine::Int32 room = waiting->second;
    auto host = mPvERoomHost.find(room);
    if (host == mPvERoomHost.end()) return;
    const Engine::Int32 time = pveTimeLeft(room);
    std::vector<Engine::Int32>& members = mPvERoomStatus[room];
    if (host->second == player->getIndex()) {
        for (Engine::Int32 index : members) {
            Player* member = mPlayerSet.getPlayer(index);
            if (member == nullptr) continue;
            sendNotifyRoom(member, kRoomDissolved, time, player);
            mPvEByPlayer.erase(member->getUUID());
        }
        mPvERoomHost.erase(room);
        mPvERoomStatus.erase(room);
        mPvERoomTime.erase(room);
        if (mRoomIndex) mRoomIndex->remove(room);
        return;
    }
    mPvEByPlayer.erase(waiting);
    // Sent before he is taken out of the list, so the one leaving gets the notice as well.
    for (Engine::Int32 index : members)
        sendNotifyRoom(mPlayerSet.getPlayer(index), kMemberLeft, time, player);
    members.erase(std::remove(members.begin(), members.end(), player->getIndex()), members.end());
}

void Worldhost::processPvEQueue() {
    const Engine::Int64 now = static_cast<Engine::Int64>(calendarNow());
    // Rooms are collected first, since starting one erases it from mPvERoomTime and would break
    // the iterator of this loop.
    std::vector<Engine::Int32> started;
    for (const auto& waiting : mPvERoomTime) {
        const Engine::Int32 room = waiting.first;
        auto host = mPvERoomHost.find(room);
        auto status = mPvERoomStatus.find(room);
        if (host == mPvERoomHost.end() || status == mPvERoomStatus.end()) continue;
        // A full room starts at the next step, a smaller one when its wait is over, even with only
        // one member.
        const bool over = static_cast<Engine::Int64>(waiting.second) + mTeamWaitTime < now;
        if (!over && status->second.size() != kPvEMembers) continue;
        started.push_back(room);
    }
    for (Engine::Int32 room : started) {
        // From here the room counts as running: joinPvEQueue no longer offers it, while its host
        // and member list stay for the relay.
        mPvERoomTime.erase(room);
        const std::vector<Engine::Int32> members = mPvERoomStatus[room];
        Player* players[kPvEMembers] = {nullptr, nullptr, nullptr};
        for (size_t i = 0; i < members.size() && i < kPvEMembers; ++i) {
            Player* player = mPlayerSet.getPlayer(members[i]);
            if (player == nullptr) continue;
            mPvEByPlayer.erase(player->getUUID());
            PythonEngine::doPvE(player);
            players[i] = player;
        }
        handlePlayerPVE(room, mPvERoomHost[room], players[0], players[1], players[2]);
    }
}

// One message serves everyone, each player's own part included. It must be complete before the
// first send, hence the two loops, and the count in the header is taken from those present, so
// that it matches the parts appended.
void Worldhost::handlePlayerPVE(Engine::Int32 room, Engine::Int32 hostIndex, Player* first,
                                Player* second, Player* third) {
    std::vector<Player*> present;
    for (Player* player : {first, second, third}) {
        if (player != nullptr) present.push_back(player);
    }
    if (present.empty()) {
        // Nobody is left to play or end it: the room is free again.
        releaseMatchRoom(room);
        return;
    }
    std::string message = ClientMessages::recordBytes(searchHeader(
        kMatched, kTypePvE, 0, room, hostIndex, static_cast<Engine::Int32>(present.size())));
    for (Player* player : present) {
        mFigthing[player->getUUID()] = room;
        cancelPvPQueue(player);
        MatchParts::appendPlayerPart(message, player);
    }
    for (Player* player : present) {
        sendToOnlineIndex(player->getIndex(), message.data(),
                          static_cast<Engine::Int32>(message.size()));
        PlayerEvents::raise(MSG_PLAYER_MULT_BOSS, player, 1);
    }
}
