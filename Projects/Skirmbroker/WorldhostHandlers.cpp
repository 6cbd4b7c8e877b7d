// Messages from world servers (GC2S). Callers hold both broker locks.
#include <cstring>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmbroker/Skirmbroker.h"

using BattleProtocol::announcedLength;
using BattleProtocol::compose;
using BattleProtocol::readHeader;
using Engine::Int32;
using Engine::Int64;

namespace {

// Answers the world server itself, on its connection.
template <typename Record>
void answer(Engine::Net::Server& server, Int32 connection, const Record& header,
            const char* tail = nullptr, Int32 tailLength = 0) {
    // A result of zero or less from compose leaves nothing to send, so the world server then hears
    // nothing.
    char buffer[BattleProtocol::kBuildBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), header, tail, tailLength);
    if (n > 0) server.sendDataDirect(connection, buffer, n);
}

}  // namespace

// Registers a connection under the server id it announces. A malformed message is dropped without
// an answer, while a well-formed login gets 1 for accepted or 0 for refused.
void Skirmbroker::processProtocolG_Login(Int32 connection, const char* data, Int32 length) {
    GC2SLogin msg;
    if (length != static_cast<Int32>(sizeof(msg)) || !readHeader(data, length, msg)) return;
    GS2CLogin answer{};
    answer.mProtocol = GS2C_Login;
    Int32 serverID = msg.mServerID;
    // An id belongs to one connection, and a connection to one id. If server 7 is already
    // registered, a second login as 7 gets 0 and the first entry stays as it was.
    if (serverID != kNoServer && mWorldhosts.count(serverID) == 0 &&
        getWorldhostID(connection) == kNoServer) {
        // The two maps mirror each other, id to connection and connection to id, so their entries
        // must change together.
        mWorldhosts[serverID] = connection;
        mAvaliableWorldhosts[connection] = serverID;
        mLogger.log("Worldhost %d logined.", serverID);
        answer.mResult = 1;
    } else {
        answer.mResult = 0;
    }
    mWorldhost->sendDataDirect(connection, &answer, sizeof(answer));
}

// Starts a game from the description behind the header. The world id comes from the connection's
// login, not from the message, so a sender without one is refused.
void Skirmbroker::processProtocolG_StartGame(Int32 connection, const char* data, Int32 length) {
    GC2SStartGame msg;
    if (!readHeader(data, length, msg)) return;
    Int32 dataLength = msg.mDataLength;
    // A negative need is tested on its own, since length < need would let it through. Extra bytes
    // after the announced data are tolerated here, unlike in the join and quit handlers, but are
    // not passed on.
    Int64 need = announcedLength(sizeof(msg), {dataLength});
    if (need < 0 || length < need) return;
    Int32 worldID = getWorldhostID(connection);
    if (worldID == -1) {
        answerStartRefused(connection, msg.mGameIndex);
        return;
    }
    startOneGame(worldID, msg.mGameIndex, data + sizeof(msg), dataLength);
}

// Hands the request to the battle server that runs the game. The world server gets an answer from
// here only when that fails.
void Skirmbroker::processProtocolG_EndGame(Int32 connection, const char* data, Int32 length) {
    GC2SEndGame msg;
    if (length != static_cast<Int32>(sizeof(msg)) || !readHeader(data, length, msg)) return;
    Int32 worldID = -1;
    Game* game = gameOfWorld(connection, msg.mGameIndex, worldID);
    // Stays false both when no game is found and when the send fails, so the two cases share one
    // refusal.
    bool passed = false;
    if (game != nullptr) {
        BS2CEndGame out{};
        out.mProtocol = BS2C_EndGame;
        out.mWorldhostID = worldID;
        out.mGameIndex = msg.mGameIndex;
        passed = sendDataToSkirmhost(game->mSkirmhostID, reinterpret_cast<const char*>(&out),
                                     sizeof(out));
    }
    if (!passed) {
        GS2CEndGame answer{};
        answer.mProtocol = GS2C_EndGame;
        answer.mGameIndex = msg.mGameIndex;
        answer.mResult = 0;
        mWorldhost->sendDataDirect(connection, reinterpret_cast<const char*>(&answer),
                                   sizeof(answer));
    }
}

void Skirmbroker::processProtocolG_GameOver(Int32, const char*, Int32) {}

// Forwards the player's description unparsed to the battle server running the game. With no such
// game, or after a failed relay, control falls through to the refusal.
void Skirmbroker::processProtocolG_PlayerJoinGame(Int32 connection, const char* data,
                                                  Int32 length) {
    GC2SPlayerJoinGame msg;
    if (!readHeader(data, length, msg)) return;
    Int32 dataLength = msg.mDataLength;
    // The match must be exact: the description has to fill the whole rest of the message.
    if (announcedLength(sizeof(msg), {dataLength}) != length) return;
    const char* player = data + sizeof(msg);
    Int32 worldID = -1;
    Game* game = gameOfWorld(connection, msg.mGameIndex, worldID);
    if (game != nullptr) {
        BS2CPlayerJoinGame out{};
        out.mProtocol = BS2C_PlayerJoinGame;
        out.mWorldhostID = worldID;
        out.mGameIndex = msg.mGameIndex;
        out.mCampID = msg.mCampID;
        out.mDataLength = dataLength;
        if (relayToBattle(game->mSkirmhostID, out, player, dataLength)) return;
    }
    // The refusal names the player by the uuid inside its description.
    BattleGame::PlayerDesc desc;
    Int32 offset = 0;
    // The description is parsed only on this path. If it cannot be read there is no uuid to name,
    // and the world server gets no refusal at all.
    if (!BattleGame::deserializePlayer(desc, player, dataLength, offset)) return;
    GS2CPlayerJoinGame refusal{};
    refusal.mProtocol = GS2C_PlayerJoinGame;
    refusal.mGameIndex = msg.mGameIndex;
    refusal.mUUIDLength = static_cast<Int32>(desc.mUUID.size());
    refusal.mResult = 0;
    answer(*mWorldhost, connection, refusal, desc.mUUID.data(),
           static_cast<Int32>(desc.mUUID.size()));
}

// Works like the join handler, but the tail is the uuid itself, so a refusal echoes it without
// parsing.
void Skirmbroker::processProtocolG_PlayerQuitGame(Int32 connection, const char* data,
                                                  Int32 length) {
    GC2SPlayerQuitGame msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    if (announcedLength(sizeof(msg), {uuidLength}) != length) return;
    const char* uuid = data + sizeof(msg);
    Int32 worldID = -1;
    Game* game = gameOfWorld(connection, msg.mGameIndex, worldID);
    if (game != nullptr) {
        BS2CPlayerQuitGame out{};
        out.mProtocol = BS2C_PlayerQuitGame;
        out.mWorldhostID = worldID;
        out.mGameIndex = msg.mGameIndex;
        out.mUUIDLength = uuidLength;
        if (relayToBattle(game->mSkirmhostID, out, uuid, uuidLength)) return;
    }
    GS2CPlayerQuitGame refusal{};
    refusal.mProtocol = GS2C_PlayerQuitGame;
    refusal.mGameIndex = msg.mGameIndex;
    refusal.mUUIDLength = uuidLength;
    // Zero because only the uuid follows the header of a refusal, with no actor records.
    refusal.mActorInfoNum = 0;
    refusal.mResult = 0;
    answer(*mWorldhost, connection, refusal, uuid, uuidLength);
}

// Relays mResult unchanged, adding the world id found for the connection. Unlike join and quit, an
// unknown game or a failed relay ends silently.
void Skirmbroker::processProtocolG_PlayerRequestRevive(Int32 connection, const char* data,
                                                       Int32 length) {
    GC2SPlayerRequestRevive msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    if (announcedLength(sizeof(msg), {uuidLength}) != length) return;
    Int32 worldID = -1;
    Game* game = gameOfWorld(connection, msg.mGameIndex, worldID);
    if (game == nullptr) return;
    BS2CPlayerRequestRevive out{};
    out.mProtocol = BS2C_PlayerRequestRevive;
    out.mWorldhostID = worldID;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    out.mResult = msg.mResult;
    relayToBattle(game->mSkirmhostID, out, data + sizeof(msg), uuidLength);
}

// Follows the same silent pattern as the revive handler: the buff values are copied as received,
// and no answer reports a failure.
void Skirmbroker::processProtocolG_PlayerBuff(Int32 connection, const char* data, Int32 length) {
    GC2SPlayerBuff msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    if (announcedLength(sizeof(msg), {uuidLength}) != length) return;
    Int32 worldID = -1;
    Game* game = gameOfWorld(connection, msg.mGameIndex, worldID);
    if (game == nullptr) return;
    BS2CPlayerBuff out{};
    out.mProtocol = BS2C_PlayerBuff;
    out.mWorldhostID = worldID;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    out.mBuffID = msg.mBuffID;
    out.mAttrPercent = msg.mAttrPercent;
    out.mDuration = msg.mDuration;
    relayToBattle(game->mSkirmhostID, out, data + sizeof(msg), uuidLength);
}
