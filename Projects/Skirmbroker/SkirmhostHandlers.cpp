// Messages from battle servers (BC2S). Callers hold both broker locks. Apart from the login,
// a message counts only from a logged-in battle server about a battle placed on that very
// battle server; anything else is dropped.
#include <cstring>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmbroker/Skirmbroker.h"

using BattleProtocol::announcedLength;
using BattleProtocol::compose;
using BattleProtocol::readHeader;
using Engine::Int32;
using Engine::Int64;

namespace {

constexpr size_t kBufferSize = BattleProtocol::kBuildBufferSize;

}  // namespace

void Skirmbroker::processProtocolB_Login(Int32 connection, const char* data, Int32 length) {
    BC2SLogin msg;
    if (!readHeader(data, length, msg)) return;
    Int32 hostnameLength = msg.mHostnameLength;
    if (announcedLength(sizeof(msg), {hostnameLength}) != length) return;
    if (hostnameLength > BattleProtocol::kMaxHostnameLength) {
        // GS2CStartGame carries the host name behind a signed byte length.
        mLogger.error("Battle server %d refused: host name of %d bytes is too long.",
                      static_cast<Int32>(msg.mServerID), hostnameLength);
        return;
    }
    BS2CLogin answer{};
    answer.mProtocol = BS2C_Login;
    Int32 serverID = msg.mServerID;
    if (mSkirmhosts.count(serverID) == 0 && getSkirmhostID(connection) == -1) {
        Skirmhost host;
        host.mServerID = serverID;
        host.mClientID = connection;
        host.mHostname.assign(data + sizeof(msg), static_cast<size_t>(hostnameLength));
        host.mHostport = msg.mHostport;
        host.mCurGames = 0;
        host.mMaxGames = msg.mMaxDungeons;
        mSkirmhosts[serverID] = host;
        mAvaliableSkirmhosts[connection] = serverID;
        mLogger.log("Battle server %d logined.", serverID);
        answer.mResult = 1;
    } else {
        answer.mResult = 0;
    }
    mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&answer), sizeof(answer));
}

void Skirmbroker::processProtocolB_StartGame(Int32 connection, const char* data, Int32 length) {
    BC2SStartGame msg;
    if (length != static_cast<Int32>(sizeof(msg)) || !readHeader(data, length, msg)) return;
    Int32 sender = getSkirmhostID(connection);
    Int32 worldID = msg.mWorldhostID, gameIndex = msg.mGameIndex;
    Game* game = sender == -1 ? nullptr : findGame(worldID, gameIndex, sender);
    if (game == nullptr) return;
    GS2CStartGame answer{};
    answer.mProtocol = GS2C_StartGame;
    answer.mGameIndex = gameIndex;
    answer.mResult = msg.mOk;
    answer.mHostnameLength = 0;
    answer.mHostport = 0;
    const std::string* hostname = nullptr;
    if (msg.mOk != 1) {
        forgetGame(worldID, gameIndex);
    } else {
        game->mBattleGameIndex = msg.mBattleGameIndex;
        const Skirmhost& host = mSkirmhosts[sender];
        hostname = &host.mHostname;
        answer.mHostnameLength = static_cast<Engine::Int8>(host.mHostname.size());
        answer.mHostport = host.mHostport;
    }
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), answer, hostname ? hostname->data() : nullptr,
                      hostname ? static_cast<Int32>(hostname->size()) : 0);
    bool sent = n > 0 && sendDataToWorldhost(worldID, buffer, n);
    if (!sent && msg.mOk == 1) {
        // Nobody will use this battle: have the battle server end it.
        BS2CEndGame end{};
        end.mProtocol = BS2C_EndGame;
        end.mWorldhostID = worldID;
        end.mGameIndex = gameIndex;
        mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&end), sizeof(end));
    }
}

void Skirmbroker::processProtocolB_EndGame(Int32 connection, const char* data, Int32 length) {
    BC2SEndGame msg;
    if (length != static_cast<Int32>(sizeof(msg)) || !readHeader(data, length, msg)) return;
    Int32 sender = getSkirmhostID(connection);
    Int32 worldID = msg.mWorldhostID, gameIndex = msg.mGameIndex;
    if (sender == -1 || findGame(worldID, gameIndex, sender) == nullptr) return;
    forgetGame(worldID, gameIndex);
    GS2CEndGame answer{};
    answer.mProtocol = GS2C_EndGame;
    answer.mGameIndex = gameIndex;
    answer.mResult = msg.mOk;
    sendDataToWorldhost(worldID, reinterpret_cast<const char*>(&answer), sizeof(answer));
}

void Skirmbroker::processProtocolB_GameOver(Int32 connection, const char* data, Int32 length) {
    BC2SGameOver msg;
    if (!readHeader(data, length, msg)) return;
    Int32 sender = getSkirmhostID(connection);
    Int32 worldID = msg.mWorldhostID, gameIndex = msg.mGameIndex;
    if (sender == -1 || findGame(worldID, gameIndex, sender) == nullptr) return;
    forgetGame(worldID, gameIndex);
    GS2CGameOver over{};
    over.mProtocol = GS2C_GameOver;
    over.mGameIndex = gameIndex;
    over.mResult = msg.mResult;
    sendDataToWorldhost(worldID, reinterpret_cast<const char*>(&over), sizeof(over));
    BS2CGameOver ack{};
    ack.mProtocol = BS2C_GameOver;
    ack.mWorldhostID = worldID;
    ack.mGameIndex = gameIndex;
    mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&ack), sizeof(ack));
}

void Skirmbroker::processProtocolB_GameDataSync(Int32 connection, const char* data, Int32 length) {
    BC2SGameDataSync msg;
    if (!readHeader(data, length, msg)) return;
    Int32 dataLength = msg.mDataLength;
    Int64 need = announcedLength(sizeof(msg), {dataLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CGameDataSync out{};
    out.mProtocol = GS2C_GameDataSync;
    out.mGameIndex = msg.mGameIndex;
    out.mDataLength = dataLength;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), dataLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerJoinGame(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerJoinGame msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerJoinGame out{};
    out.mProtocol = GS2C_PlayerJoinGame;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    out.mResult = msg.mResult;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), uuidLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerQuitGame(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerQuitGame msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int32 actorInfoNum = msg.mActorInfoNum;
    Int64 need = announcedLength(sizeof(msg), {uuidLength, Int64(actorInfoNum) * Int64(sizeof(ActorInfo))});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerQuitGame out{};
    out.mProtocol = GS2C_PlayerQuitGame;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    out.mActorInfoNum = msg.mActorInfoNum;
    out.mResult = msg.mResult;
    // Everything after the header goes on as it came, uuid and actor entries alike.
    char buffer[kBufferSize];
    Int32 tail = length - static_cast<Int32>(sizeof(msg));
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), tail);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerDead(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerDead msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerDead out{};
    out.mProtocol = GS2C_PlayerDead;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), uuidLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerRequestRevive(Int32 connection, const char* data,
                                                       Int32 length) {
    BC2SPlayerRequestRevive msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int32 nameLength = msg.mKillerNameLength;
    Int32 guildLength = msg.mKillerGuildNameLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength, nameLength, guildLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerRequestRevive out{};
    out.mProtocol = GS2C_PlayerRequestRevive;
    out.mGameIndex = msg.mGameIndex;
    out.mTimeLeft = msg.mTimeLeft;
    out.mUUIDLength = uuidLength;
    out.mKillerNameLength = nameLength;
    out.mKillerGuildNameLength = guildLength;
    char buffer[kBufferSize];
    Int32 tail = length - static_cast<Int32>(sizeof(msg));
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), tail);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_ActorDead(Int32 connection, const char* data, Int32 length) {
    BC2SActorDead msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int32 killerLength = msg.mKillerUUIDLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength, killerLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CActorDead out{};
    out.mProtocol = GS2C_ActorDead;
    out.mGameIndex = msg.mGameIndex;
    out.mActorClass = msg.mActorClass;
    out.mUUIDLength = uuidLength;
    out.mKillerUUIDLength = killerLength;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), uuidLength + killerLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerRevive(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerRevive msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerRevive out{};
    out.mProtocol = GS2C_PlayerRevive;
    out.mGameIndex = msg.mGameIndex;
    out.mResult = msg.mResult;
    out.mUUIDLength = uuidLength;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), uuidLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}

void Skirmbroker::processProtocolB_PlayerBuff(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerBuff msg;
    if (!readHeader(data, length, msg)) return;
    Int32 uuidLength = msg.mUUIDLength;
    Int64 need = announcedLength(sizeof(msg), {uuidLength});
    Int32 sender = getSkirmhostID(connection);
    if (need < 0 || length < need || sender == -1) return;
    if (findGame(msg.mWorldhostID, msg.mGameIndex, sender) == nullptr) return;
    GS2CPlayerBuff out{};
    out.mProtocol = GS2C_PlayerBuff;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = uuidLength;
    out.mBuffID = msg.mBuffID;
    out.mResult = msg.mResult;
    char buffer[kBufferSize];
    Int32 n = compose(buffer, sizeof(buffer), out, data + sizeof(msg), uuidLength);
    if (n > 0) sendDataToWorldhost(msg.mWorldhostID, buffer, n);
}
