#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/ProtocolData.h"
#include "Projects/Skirmhost/Skirmhost.h"

// The players' messages. A connection binds at most one participant and a participant at most
// one connection: every uuid is shown to every client of a battle, so the uuid alone must not
// hand out control of a participant that another open connection holds. Requests act only on
// the participant bound to the connection they arrive on.

using BattleProtocol::announcedLength;
using BattleProtocol::readHeader;
using Engine::Int32;

namespace {

bool isSaneCoordinate(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

bool allSane(std::initializer_list<float> values) {
    for (float v : values) {
        if (!isSaneCoordinate(v)) return false;
    }
    return true;
}

}  // namespace

void Skirmhost::processClientProtocolsC() {
    // The ready list before the events: a connection is listed only after its connect event
    // was queued, so every id taken here is known once the events are applied.
    if (mServer) mServer->takeReadyClients(mReadyClients);
    applyClientEvents();
    if (!mServer) return;
    // Each connection's share of a frame is bounded, so that one player's burst does not hold
    // every battle's frame: the rest waits in order in its ring, and the connection is listed
    // for the next frame whether or not more bytes come.
    for (const Int32 clientID : mReadyClients) {
        const auto entry = mAvaliableGameClients.find(clientID);
        if (entry == mAvaliableGameClients.end()) continue;
        BattleClient* client = mBattleClientSet.getClient(entry->second);
        if (client == nullptr || client->getStatus() == BattleClient::S_Disconnected) continue;
        Int32 read = 0;
        for (;;) {
            if (read == mMaxClientMessagesPerFrame) {
                mServer->listReadyAgain(clientID);
                break;
            }
            Int32 length = 0;
            const char* data = mServer->recvData(clientID, length);
            if (data == nullptr || length <= 0) break;
            ++read;
            mRecvDataSize += length;
            const Engine::UInt8 id = static_cast<Engine::UInt8>(data[0]);
            if (id == C2S_Ping || id >= C2S_Count || mHandleProtocolC[id] == nullptr) continue;
            (this->*mHandleProtocolC[id])(*client, data, length);
        }
    }
    for (const Int32 clientID : mClosedClients) {
        BattleClient* client = mBattleClientSet.getClientByClientID(clientID);
        if (client != nullptr) {
            releaseBinding(*client);
            mBattleClientSet.removeClient(client->getIndex());
        }
        mAvaliableGameClients.erase(clientID);
    }
    mClosedClients.clear();
}

Game* Skirmhost::boundGame(const BattleClient& client, std::string& uuid) {
    Game* game = mGameSet.getGame(client.getGameIndex());
    if (game == nullptr) return nullptr;
    // By index, which a battle never gives twice: a participant that left and joined again
    // under the same uuid is another one, not bound to this connection.
    const Player* player = game->getPlayer(client.getPlayerIndex());
    if (player == nullptr || player->getClientID() != client.getClientID() ||
        player->getUUID() != client.getPlayerUUID()) {
        return nullptr;
    }
    uuid = player->getUUID();
    return game;
}

void Skirmhost::releaseBinding(BattleClient& client) {
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) game->playerOffline(uuid);
    client.setGameIndex(-1);
    client.setPlayerUUID("", 0);
    client.setPlayerIndex(-1);
}

void Skirmhost::processProtocolC_Login(BattleClient& client, const char* data, Int32 length) {
    C2SLogin header;
    if (!readHeader(data, length, header)) return;
    if (announcedLength(sizeof(header), {header.mUUIDLength}) != length) return;
    S2CLogin answer{S2C_Login, 0, -1, -1};
    const std::string uuid(data + sizeof(header), static_cast<size_t>(header.mUUIDLength));
    const Int32 slot = Game::getGameIndexByUUID(uuid);
    Game* game = mGameSet.getGame(slot);
    Player* player = game != nullptr ? game->getPlayerByUUID(uuid) : nullptr;
    const bool sameBinding = player != nullptr && player->getClientID() == client.getClientID();
    if (player != nullptr && !sameBinding && player->getClientID() != -1) {
        BattleClient* holder = mBattleClientSet.getClientByClientID(player->getClientID());
        if (holder != nullptr && holder->getStatus() == BattleClient::S_Connected) {
            if (allowClientLog("C2SLogin", client.getClientID()))
                mLogger.error("Login of client %d refused: its participant is held by client %d.",
                              client.getClientID(), player->getClientID());
            player = nullptr;
        }
    }
    if (player != nullptr && uuid.size() < BattleClient::kUUIDSize) {
        if (!sameBinding) releaseBinding(client);
        game->playerOnline(uuid, client.getClientID());
        client.setPlayerUUID(uuid.data(), static_cast<Int32>(uuid.size()));
        client.setPlayerIndex(player->getIndex());
        client.setGameIndex(slot);
        answer.mOk = 1;
        answer.mPlayerIndex = player->getIndex();
        answer.mCampID = player->getCampID();
    }
    if (mServer) {
        mServer->sendDataDirect(client.getClientID(), &answer, static_cast<Int32>(sizeof(answer)));
    }
}

void Skirmhost::processProtocolC_GameLoaded(BattleClient& client, const char*, Int32 length) {
    if (length != static_cast<Int32>(sizeof(C2SGameLoaded))) return;
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) game->playerLoaded(uuid);
}

void Skirmhost::processProtocolC_MoveTo(BattleClient& client, const char* data, Int32 length) {
    C2SMoveTo message;
    if (length != static_cast<Int32>(sizeof(message)) || !readHeader(data, length, message)) return;
    if (!allSane({message.mCurX, message.mCurY, message.mMoveToX, message.mMoveToY})) {
        if (allowClientLog("C2SMoveTo", client.getClientID()))
            mLogger.error("C2SMoveTo of client %d dropped: coordinate out of range.",
                          client.getClientID());
        return;
    }
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) {
        game->playerMoveTo(uuid, Vector2(message.mCurX, message.mCurY),
                           Vector2(message.mMoveToX, message.mMoveToY));
    }
}

void Skirmhost::processProtocolC_StopMove(BattleClient& client, const char* data, Int32 length) {
    C2SStopMove message;
    if (length != static_cast<Int32>(sizeof(message)) || !readHeader(data, length, message)) return;
    if (!allSane({message.mCurX, message.mCurY})) {
        if (allowClientLog("C2SStopMove", client.getClientID()))
            mLogger.error("C2SStopMove of client %d dropped: coordinate out of range.",
                          client.getClientID());
        return;
    }
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) game->playerStopMove(uuid, Vector2(message.mCurX, message.mCurY));
}

void Skirmhost::processProtocolC_SwitchActor(BattleClient& client, const char* data, Int32 length) {
    C2SSwitchActor message;
    if (length != static_cast<Int32>(sizeof(message)) || !readHeader(data, length, message)) return;
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) game->playerSwitchActor(uuid, message.mActorClass);
}

void Skirmhost::processProtocolC_CastSkill(BattleClient& client, const char* data, Int32 length) {
    C2SCastSkill message;
    if (length != static_cast<Int32>(sizeof(message)) || !readHeader(data, length, message)) return;
    if (!allSane({message.mCurX, message.mCurY, message.mDirX, message.mDirY})) {
        if (allowClientLog("C2SCastSkill", client.getClientID()))
            mLogger.error("C2SCastSkill of client %d dropped: coordinate out of range.",
                          client.getClientID());
        return;
    }
    std::string uuid;
    Game* game = boundGame(client, uuid);
    if (game != nullptr) {
        game->playerCastSkill(uuid, message.mSkillID, Vector2(message.mCurX, message.mCurY),
                              Vector2(message.mDirX, message.mDirY));
    }
}
