// Match rooms once their match runs: the members' synchronisation messages relayed between
// host and members, a PvE member taking over as host, and the end of a member's match (by
// message or by going off line). Only a member of the room his running match names is heard:
// anything else is logged and dropped.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Scenes/WorldhostMatchParts.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

constexpr Engine::Int32 kTypePvP = 0;
constexpr Engine::Int32 kTypePvE = 1;
// S2CNotifyRoom result of a host change, and the match result of a member going off line.
constexpr Engine::Int8 kHostChanged = 3;
constexpr Engine::Int8 kLeftOffline = 2;

// Tells a client that sender is out of the match; sender must not be null. For PvE the host flag
// is set only when the host is the last member and the room closes with him; a host who hands over
// is announced without it.
S2CEndSyn endNotice(Engine::Int32 type, Engine::Int8 result, bool isHost, Player* sender) {
    S2CEndSyn notice{};
    notice.mProtocol = S2C_EndSyn;
    notice.mType = type;
    notice.mResult = result;
    notice.mIsHost = isHost ? 1 : 0;
    ClientMessages::copyName(notice.mName, sender->getName());
    return notice;
}

S2CSwitchHost switchNotice(Engine::Int32 type, Engine::Int32 room, Engine::Int32 host) {
    S2CSwitchHost notice{};
    notice.mProtocol = S2C_SwitchHost;
    notice.mType = type;
    notice.mRoomIndex = room;
    notice.mHostIndex = host;
    notice.mResult = 1;
    return notice;
}

}  // namespace

// The pointer leads into the room map, so it dies with the room's entry: releaseMatchRoom must
// come after its last use. Null stands for an unknown type or room. A PvE list also exists while
// the room is still waiting, so a list alone does not prove a running match.
std::vector<Engine::Int32>* Worldhost::matchMembers(Engine::Int32 type, Engine::Int32 room) {
    if (type == kTypePvP) {
        auto found = mTempRoomMgr.find(room);
        return found != mTempRoomMgr.end() ? &found->second : nullptr;
    }
    if (type == kTypePvE) {
        auto found = mPvERoomStatus.find(room);
        return found != mPvERoomStatus.end() ? &found->second : nullptr;
    }
    return nullptr;
}

// Both halves are needed. mFigthing proves that his match runs in this room, which a player in a
// waiting room lacks; the list lookup proves that the type sent by the client fits the room. Once
// this holds, matchMembers for the same type and room is not null, and the handlers dereference it
// on that ground.
bool Worldhost::isMatchMember(Player* player, Engine::Int32 type, Engine::Int32 room) {
    auto running = mFigthing.find(player->getUUID());
    if (running == mFigthing.end() || running->second != room) return false;
    const std::vector<Engine::Int32>* members = matchMembers(type, room);
    return members != nullptr &&
           std::find(members->begin(), members->end(), player->getIndex()) != members->end();
}

void Worldhost::releaseMatchRoom(Engine::Int32 room) {
    // The caller gives only the number, so both types are tried. The members' marks in mFigthing
    // go first because the lists erased below are what leads to them.
    for (Engine::Int32 type : {kTypePvP, kTypePvE}) {
        const std::vector<Engine::Int32>* members = matchMembers(type, room);
        if (members == nullptr) continue;
        for (Engine::Int32 index : *members) {
            Player* member = mPlayerSet.getPlayer(index);
            if (member == nullptr) continue;
            auto running = mFigthing.find(member->getUUID());
            // Only a mark naming this room goes; a member whose running match is another one keeps
            // it.
            if (running != mFigthing.end() && running->second == room) mFigthing.erase(running);
        }
    }
    mPvPRoomHost.erase(room);
    mTempRoomMgr.erase(room);
    mPvERoomHost.erase(room);
    mPvERoomStatus.erase(room);
    mPvERoomTime.erase(room);
    if (mRoomIndex) mRoomIndex->remove(room);
}

// ---- Relay ----

bool Worldhost::processProtocol_Synchronize(GameClient* client, const char* data, int length) {
    C2SSynchronize header;
    if (client == nullptr || data == nullptr || length < static_cast<int>(sizeof(header)))
        return false;
    std::memcpy(&header, data, sizeof(header));
    // The payload must fill the message exactly: a mLength of 10 passes only if the message is 10
    // bytes longer than the record. Negative values are refused because mLength is later cast to
    // size_t, and the 64-bit sum cannot overflow.
    if (header.mLength < 0 || static_cast<Engine::Int64>(sizeof(header)) + header.mLength != length)
        return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (header.mType != kTypePvP && header.mType != kTypePvE) return false;
    if (!isMatchMember(player, header.mType, header.mRoomIndex)) {
        if (allowClientLog("Synchronize outside the sender's match", client->getClientID()))
            mLogger.error("Synchronize of %s to room %d dropped: not a member of it.",
                          Engine::StringUtils::logText(player->getName()).c_str(),
                          header.mRoomIndex);
        return false;
    }
    const auto& hosts = header.mType == kTypePvP ? mPvPRoomHost : mPvERoomHost;
    const Engine::Int32 room = header.mRoomIndex;  // the packed field binds no reference
    auto host = hosts.find(room);
    if (host == hosts.end()) return false;
    const Engine::Int64 size = static_cast<Engine::Int64>(sizeof(S2CSynchronize)) + header.mLength;
    if (size > Engine::Net::Server::kMaxPackData) {
        mLogger.error("Synchronize of room %d not relayed: %lld bytes do not fit a message.",
                      header.mRoomIndex, static_cast<long long>(size));
        return false;
    }
    S2CSynchronize relay{};
    relay.mProtocol = S2C_Synchronize;
    relay.mType = header.mType;
    relay.mRoomIndex = header.mRoomIndex;
    relay.mHostIndex = host->second;
    relay.mLength = header.mLength;
    std::string message = ClientMessages::recordBytes(relay);
    message.append(data + sizeof(header), static_cast<size_t>(header.mLength));
    const Engine::Int32 messageLength = static_cast<Engine::Int32>(message.size());
    // Traffic runs through the host: a member's message goes to him alone, his own goes to the
    // other members.
    if (player->getIndex() != host->second) {
        sendToOnlineIndex(host->second, message.data(), messageLength);
        return true;
    }
    for (Engine::Int32 index : *matchMembers(header.mType, header.mRoomIndex)) {
        if (index != player->getIndex()) sendToOnlineIndex(index, message.data(), messageLength);
    }
    return true;
}

bool Worldhost::processProtocol_SwitchHost(GameClient* client, const char* data, int length) {
    C2SSwitchHost request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (!isMatchMember(player, request.mType, request.mRoomIndex)) {
        if (allowClientLog("Host switch outside the sender's match", client->getClientID()))
            mLogger.error("Host switch of %s in room %d dropped: not a member of it.",
                          Engine::StringUtils::logText(player->getName()).c_str(),
                          request.mRoomIndex);
        return false;
    }
    const auto& hosts = request.mType == kTypePvP ? mPvPRoomHost : mPvERoomHost;
    const Engine::Int32 room = request.mRoomIndex;  // the packed field binds no reference
    const bool hasHost = hosts.count(room) > 0;
    // hosts refers to the map itself, not a copy, so the answer below reads the new host after
    // this write. In PvP nothing is written and the answer names the host as he was. The hasHost
    // test keeps operator[] from creating an entry for a room without one.
    if (request.mType == kTypePvE && hasHost) mPvERoomHost[room] = player->getIndex();
    const S2CSwitchHost answer = switchNotice(request.mType, room, hasHost ? hosts.at(room) : -1);
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    if (request.mType != kTypePvE || !hasHost) return true;
    for (Engine::Int32 index : *matchMembers(kTypePvE, request.mRoomIndex)) {
        if (index == player->getIndex()) continue;
        S2CNotifyRoom notice{};
        notice.mProtocol = S2C_NotifyRoom;
        notice.mResult = kHostChanged;
        notice.mType = kTypePvE;
        notice.mTime = 0;
        notice.mIndex = player->getIndex();
        ClientMessages::copyName(notice.mName, player->getName());
        sendToOnlineIndex(index, &notice, sizeof(notice));
    }
    return true;
}

// ---- Ending ----

bool Worldhost::processProtocol_EndSyn(GameClient* client, const char* data, int length) {
    C2SEndSyn request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    if (!isMatchMember(player, request.mType, request.mRoomIndex)) {
        if (allowClientLog("Match end outside the sender's match", client->getClientID()))
            mLogger.error("Match end of %s in room %d dropped: not a member of it.",
                          Engine::StringUtils::logText(player->getName()).c_str(),
                          request.mRoomIndex);
        return false;
    }
    endMatch(player, request.mType, request.mRoomIndex, request.mResult);
    return true;
}

// The player's mark holds only the room number, so the type is found by looking for the room among
// the PvP lists; anything else is taken as PvE. The number is copied because endMatch can erase
// the mark it comes from.
void Worldhost::endSyn(Player* player) {
    if (player == nullptr) return;
    auto running = mFigthing.find(player->getUUID());
    if (running == mFigthing.end()) return;
    const Engine::Int32 room = running->second;
    if (mTempRoomMgr.count(room) > 0) {
        mLogger.log("Drop Room Index = %d CosBy %s:%s", room,
                    Engine::StringUtils::logText(player->getAccount()).c_str(),
                    Engine::StringUtils::logText(player->getName()).c_str());
        endMatch(player, kTypePvP, room, kLeftOffline);
    } else {
        endMatch(player, kTypePvE, room, kLeftOffline);
    }
    // endMatch can return early without touching the mark, when the room's host or list is gone.
    // It is erased here in any case, since a mark left behind would make JoinSearch refuse him.
    mFigthing.erase(player->getUUID());
}

// In PvP either player's end closes the room for both. In PvE a member who is not the host just
// leaves, while a host hands over to another member on line, or closes the room when there is
// none.
void Worldhost::endMatch(Player* player, Engine::Int32 type, Engine::Int32 room,
                         Engine::Int8 result) {
    const Engine::Int32 sender = player->getIndex();
    auto sendEnd = [&](Engine::Int32 index, bool isHost) {
        const S2CEndSyn notice = endNotice(type, result, isHost, player);
        sendToOnlineIndex(index, &notice, sizeof(notice));
    };
    // For the paths that take the sender out of the list: releaseMatchRoom can then no longer find
    // him to clear his mark.
    auto forgetSender = [&]() {
        auto running = mFigthing.find(player->getUUID());
        if (running != mFigthing.end() && running->second == room) mFigthing.erase(running);
    };
    if (type == kTypePvP) {
        auto host = mPvPRoomHost.find(room);
        const bool isHost = host != mPvPRoomHost.end() && host->second == sender;
        if (host != mPvPRoomHost.end()) mPvPRoomHost.erase(host);
        const std::vector<Engine::Int32>* members = matchMembers(kTypePvP, room);
        if (members == nullptr) return;
        for (Engine::Int32 index : *members) sendEnd(index, isHost);
        releaseMatchRoom(room);
        return;
    }
    auto host = mPvERoomHost.find(room);
    std::vector<Engine::Int32>* members = matchMembers(kTypePvE, room);
    if (host == mPvERoomHost.end() || members == nullptr) return;
    if (host->second != sender) {
        // Sent before the erase so that the sender gets the notice too.
        for (Engine::Int32 index : *members) sendEnd(index, false);
        members->erase(std::remove(members->begin(), members->end(), sender), members->end());
        forgetSender();
        return;
    }
    if (members->size() <= 1) {
        for (Engine::Int32 index : *members) sendEnd(index, true);
        releaseMatchRoom(room);
        return;
    }
    // The sender goes first, so the search cannot pick him again. With members 4, 7 and 9, host 4
    // ending and 7 off line, 9 becomes host; he gets the switch notice, then the end of 4. The
    // sender, out of the list, gets neither.
    members->erase(std::remove(members->begin(), members->end(), sender), members->end());
    Engine::Int32 newHost = -1;
    for (Engine::Int32 index : *members) {
        Player* member = mPlayerSet.getPlayer(index);
        if (member != nullptr && member->getClientID() != -1) {
            newHost = index;
            break;
        }
    }
    forgetSender();
    if (newHost < 0) {
        // Nobody on line is left to host: the match is over.
        releaseMatchRoom(room);
        return;
    }
    const S2CSwitchHost notice = switchNotice(kTypePvE, room, newHost);
    for (Engine::Int32 index : *members) {
        Player* member = mPlayerSet.getPlayer(index);
        if (member == nullptr || member->getClientID() == -1) continue;
        mLogger.log("Switch Room %d Host %d", room, newHost);
        sendToOnlineIndex(index, &notice, sizeof(notice));
        sendEnd(index, false);
    }
    // Nothing on this path has erased from mPvERoomHost since the lookup, so the iterator still
    // holds. From now on Synchronize sends the members' messages to the new host.
    host->second = newHost;
}
