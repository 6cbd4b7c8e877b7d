// The client messages of the two-seat rooms: create, list, join, leave and start. The rooms
// themselves are RoomMgr's.

#include <cstring>
#include <string>

#include "Engine/StringUtils.h"
#include "Projects/Public/Error.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/Scenes/WorldhostMatchParts.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

// Seats of a two-seat room.
constexpr Engine::Int8 kRoomSeats = 2;

}  // namespace

// Returns false, with no answer sent, for a null client, an unreadable request or a connection
// without a player. A failed creation is still answered and returns true, so the return value says
// whether the message was handled, not whether a room was made.
bool Worldhost::processProtocol_CreateRoom(GameClient* client, const char* data, int length) {
    C2SCreateRoom request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    const Engine::Int32 room = mRoomMgr.createRoom(player->getUUID());
    S2CCreateRoom answer{};
    answer.mProtocol = S2C_CreateRoom;
    // Success is judged by looking the returned index up again: mResult is 1 only if a room exists
    // under it, else 0. The index is sent in both cases, so the client must read mResult first.
    answer.mResult = mRoomMgr.getRoom(room) != nullptr ? 1 : 0;
    answer.mRoomIndex = room;
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    return true;
}

bool Worldhost::processProtocol_GetRoomList(GameClient* client, const char* data, int length) {
    C2SGetRoomList request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    if (ClientMessages::boundPlayer(client) == nullptr) return false;
    S2CGetRoomList header{};
    header.mProtocol = S2C_GetRoomList;
    std::string records;
    // The key of each entry is the room's index; the mapped value is a state that is compared with
    // 1 below.
    for (const auto& active : mRoomMgr.getActiveRooms()) {
        Room* room = mRoomMgr.getRoom(active.first);
        if (room == nullptr) continue;
        Player* creator = mPlayerSet.getPlayerByUUID(room->getCreatorUUID());
        // A room without a resolvable creator has no name to show and is left out. mNum grows only
        // after both skips, so it equals the number of records appended: three active rooms, one
        // with its creator not found, give mNum 2 and two records.
        if (creator == nullptr) continue;
        RoomInfo info{};
        info.mIndex = active.first;
        ClientMessages::copyName(info.mName, creator->getName());
        info.mMaxPlayerNum = kRoomSeats;
        // The count comes from the room's state, not from its seats: state 1 shows as 2 of 2,
        // another state as 1 of 2.
        info.mCurPlayerNum = active.second == 1 ? kRoomSeats : 1;
        records += ClientMessages::recordBytes(info);
        ++header.mNum;
    }
    // The header is turned into bytes only after the loop, because mNum is final only then; it
    // must precede the records in the message.
    const std::string message = ClientMessages::recordBytes(header) + records;
    (void)sendToConnection(client->getClientID(), message.data(),
                           static_cast<Engine::Int32>(message.size()));
    return true;
}

bool Worldhost::processProtocol_JoinRoom(GameClient* client, const char* data, int length) {
    C2SJoinRoom request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // The request names only the room; the player who takes the seat is the one bound to the
    // connection. A refusal by joinRoom travels back in the same answer, its code narrowed to one
    // byte.
    const S2CJoinRoom answer{S2C_JoinRoom, static_cast<Engine::Int8>(mRoomMgr.joinRoom(
                                               request.mRoomIndex, player->getUUID()))};
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    return true;
}

bool Worldhost::processProtocol_LeaveRoom(GameClient* client, const char* data, int length) {
    C2SLeaveRoom request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // As with joining, RoomMgr decides, and its code is the whole answer. Nothing is sent to the
    // other seat from here.
    const S2CLeaveRoom answer{S2C_LeaveRoom, static_cast<Engine::Int8>(mRoomMgr.leaveRoom(
                                                 request.mRoomIndex, player->getUUID()))};
    (void)sendToConnection(client->getClientID(), &answer, sizeof(answer));
    return true;
}

bool Worldhost::processProtocol_StartSyn(GameClient* client, const char* data, int length) {
    C2SStartSyn request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    if (player == nullptr) return false;
    // Only a seated player starts his room, and his partner is the other seat's player.
    Room* room = mRoomMgr.getRoom(request.mRoomIndex);
    // Stands as the answer when the player holds neither seat, since the last branch below only
    // logs.
    Error result = Err_Cannot;
    std::string partnerUUID;
    if (room == nullptr) {
        // A missing room still goes to startSyn, so that the client gets RoomMgr's own code for
        // it. partnerUUID stays empty.
        result = mRoomMgr.startSyn(request.mRoomIndex);
    } else if (std::strcmp(room->getCreatorUUID(), player->getUUID()) == 0) {
        // Copied into a string before startSyn runs, so the partner lookup below does not depend
        // on the room after the start.
        partnerUUID = room->getOtherUUID();
        result = mRoomMgr.startSyn(request.mRoomIndex);
    } else if (room->getOtherUUID()[0] != '\0' &&
               std::strcmp(room->getOtherUUID(), player->getUUID()) == 0) {
        partnerUUID = room->getCreatorUUID();
        result = mRoomMgr.startSyn(request.mRoomIndex);
    } else if (allowClientLog("Start of another's room", client->getClientID())) {
        mLogger.error("Start of room %d by %s refused: not seated in it.", request.mRoomIndex,
                      Engine::StringUtils::logText(player->getName()).c_str());
    }
    S2CStartSyn header{};
    header.mProtocol = S2C_StartSyn;
    header.mType = 0;
    header.mResult = static_cast<Engine::Int8>(result);
    std::string message = ClientMessages::recordBytes(header);
    // A partner is looked up only after a successful start with the other seat taken. Otherwise
    // the message stays a bare header.
    Player* partner = result == Err_Ok && !partnerUUID.empty()
                          ? mPlayerSet.getPlayerByUUID(partnerUUID.c_str())
                          : nullptr;
    if (partner != nullptr) {
        // Both clients receive the same bytes: the starter's part first, the partner's second.
        MatchParts::appendPlayerPart(message, player);
        MatchParts::appendPlayerPart(message, partner);
    }
    const Engine::Int32 size = static_cast<Engine::Int32>(message.size());
    (void)sendToConnection(client->getClientID(), message.data(), size);
    // A refused start has no partner here, so only the requester hears of it.
    if (partner != nullptr) sendToOnlineIndex(partner->getIndex(), message.data(), size);
    return true;
}
