// Messages from battle servers (BC2S). Callers hold both broker locks. Apart from the login,
// a message counts only from a logged-in battle server about a battle placed on that very
// battle server; anything else is dropped.
#include <cstring>

#include "Engine/Net/Server.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmbroker/Skirmbroker.h"

using BattleProtocol::announcedLength;
using BattleProtocol::readHeader;
using Engine::Int32;
using Engine::Int64;

// The common gate for messages that are passed on with a variable tail. Handlers call it before
// they touch the tail, so the announced parts are known to lie within the received bytes.
bool Skirmbroker::fromHolder(Int32 connection, Int32 worldhostID, Int32 gameIndex, Int32 length,
                             Int64 announced) {
    // The message may be longer than announced: with 30 bytes announced, 30 and 34 pass and 29
    // fails.
    if (announced < 0 || length < announced) return false;
    Int32 sender = getSkirmhostID(connection);
    // The test for -1 has to come first. Passed on as the holder, -1 equals kNoServer and would
    // switch off findGame()'s holder check, so a connection without a login could name any battle.
    return sender != -1 && findGame(worldhostID, gameIndex, sender) != nullptr;
}

// Enters a battle server in two tables: mSkirmhosts by server id, for placing battles and sending,
// and mAvaliableSkirmhosts by connection, for telling who sent a message. A malformed login is
// dropped without an answer, while a well-formed one gets result 1 or 0.
void Skirmbroker::processProtocolB_Login(Int32 connection, const char* data, Int32 length) {
    BC2SLogin msg;
    if (!readHeader(data, length, msg)) return;
    Int32 hostnameLength = msg.mHostnameLength;
    // Unlike the relayed messages, a login must have exactly the announced length; extra bytes
    // also make it invalid.
    if (announcedLength(sizeof(msg), {hostnameLength}) != length) return;
    BS2CLogin answer{};
    answer.mProtocol = BS2C_Login;
    Int32 serverID = msg.mServerID;
    if (hostnameLength > BattleProtocol::kMaxHostnameLength) {
        // GS2CStartGame carries the host name behind a signed byte length. The refusal is
        // answered, since the battle server waits for an answer to every login.
        mLogger.error("Battle server %d refused: host name of %d bytes is too long.", serverID,
                      hostnameLength);
        answer.mResult = 0;
    } else if (serverID != kNoServer && mSkirmhosts.count(serverID) == 0 &&
               getSkirmhostID(connection) == kNoServer) {
        Skirmhost host;
        host.mServerID = serverID;
        host.mClientID = connection;
        // The host name follows the fixed part directly and its length comes from the message, so
        // it needs no terminator.
        host.mHostname.assign(data + sizeof(msg), static_cast<size_t>(hostnameLength));
        host.mHostport = msg.mHostport;
        host.mCurGames = 0;
        // startOneGame() places battles while mCurGames is below this, so a server announcing 0
        // logs in but receives none.
        host.mMaxGames = msg.mMaxDungeons;
        mSkirmhosts[serverID] = host;
        mAvaliableSkirmhosts[connection] = serverID;
        mLogger.log("Battle server %d logined.", serverID);
        answer.mResult = 1;
    } else {
        answer.mResult = 0;
    }
    // Sent by connection, because a refused server has no record through which
    // sendDataToSkirmhost() could find it.
    mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&answer), sizeof(answer));
}

// The battle server's answer to startOneGame(). On success the world server receives the host name
// and port for its players; otherwise the battle is forgotten and the refusal passed on.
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
    // Any value but 1 counts as a refusal. forgetGame() frees the slot and erases the record, so
    // `game` must not be used from there on.
    if (msg.mOk != 1) {
        forgetGame(worldID, gameIndex);
    } else {
        // Marks the battle as confirmed. If the battle server is lost later,
        // handleSkirmhostOffline() then reports a game over instead of a refused start.
        game->mBattleGameIndex = msg.mBattleGameIndex;
        const Skirmhost& host = mSkirmhosts[sender];
        hostname = &host.mHostname;
        // The cast keeps the value because the login turned away longer names. A name of 12 bytes
        // gives length 12, and the same 12 bytes follow the header as the tail.
        answer.mHostnameLength = static_cast<Engine::Int8>(host.mHostname.size());
        answer.mHostport = host.mHostport;
    }
    bool sent = relayToWorld(worldID, answer, hostname ? hostname->data() : nullptr,
                             hostname ? static_cast<Int32>(hostname->size()) : 0);
    // The relay fails when, for example, the world server has gone offline since its request. The
    // record stays until the battle server reports the end, so the slot remains taken while the
    // battle still exists there.
    if (!sent && msg.mOk == 1) {
        // Nobody will use this battle: have the battle server end it.
        BS2CEndGame end{};
        end.mProtocol = BS2C_EndGame;
        end.mWorldhostID = worldID;
        end.mGameIndex = gameIndex;
        mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&end), sizeof(end));
    }
}

// Also finishes the clean-up after a lost world server: handleWorldhostOffline() asked for the
// end, and this report removes the record. The send then finds no world server and its result is
// ignored.
void Skirmbroker::processProtocolB_EndGame(Int32 connection, const char* data, Int32 length) {
    BC2SEndGame msg;
    if (length != static_cast<Int32>(sizeof(msg)) || !readHeader(data, length, msg)) return;
    Int32 sender = getSkirmhostID(connection);
    Int32 worldID = msg.mWorldhostID, gameIndex = msg.mGameIndex;
    if (sender == -1 || findGame(worldID, gameIndex, sender) == nullptr) return;
    // Forgotten before the world server is told. A repeated report finds no record and is dropped,
    // so the world server hears of the end once.
    forgetGame(worldID, gameIndex);
    GS2CEndGame answer{};
    answer.mProtocol = GS2C_EndGame;
    answer.mGameIndex = gameIndex;
    answer.mResult = msg.mOk;
    sendDataToWorldhost(worldID, reinterpret_cast<const char*>(&answer), sizeof(answer));
}

// Closes the battle, passes the result to the world server and acknowledges to the battle server.
// The length is not compared with the struct's exact size, so bytes after the fixed part are
// tolerated.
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
    // Goes out whether or not the world server could be reached, since the battle is already
    // forgotten here.
    BS2CGameOver ack{};
    ack.mProtocol = BS2C_GameOver;
    ack.mWorldhostID = worldID;
    ack.mGameIndex = gameIndex;
    mSkirmhost->sendDataDirect(connection, reinterpret_cast<const char*>(&ack), sizeof(ack));
}

// The pattern of the relays below: check the sender and the announced length, copy the fields into
// the world-side header, and send the tail after it. A message that cannot be built or sent is
// dropped, as relayToWorld()'s result is not used.
void Skirmbroker::processProtocolB_GameDataSync(Int32 connection, const char* data, Int32 length) {
    BC2SGameDataSync msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mDataLength}))) {
        return;
    }
    GS2CGameDataSync out{};
    out.mProtocol = GS2C_GameDataSync;
    out.mGameIndex = msg.mGameIndex;
    out.mDataLength = msg.mDataLength;
    // Forwards the announced bytes and no more: with 30 announced and 34 received, the last 4 stay
    // behind.
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), msg.mDataLength);
}

void Skirmbroker::processProtocolB_PlayerJoinGame(Int32 connection, const char* data,
                                                  Int32 length) {
    BC2SPlayerJoinGame msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength}))) {
        return;
    }
    GS2CPlayerJoinGame out{};
    out.mProtocol = GS2C_PlayerJoinGame;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = msg.mUUIDLength;
    out.mResult = msg.mResult;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), msg.mUUIDLength);
}

// The tail has two parts, the uuid and then mActorInfoNum entries of fixed size, so the count has
// to be multiplied before the length check.
void Skirmbroker::processProtocolB_PlayerQuitGame(Int32 connection, const char* data,
                                                  Int32 length) {
    BC2SPlayerQuitGame msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(
            connection, msg.mWorldhostID, msg.mGameIndex, length,
            announcedLength(sizeof(msg), {msg.mUUIDLength,
                                          Int64(msg.mActorInfoNum) * Int64(sizeof(ActorInfo))}))) {
        return;
    }
    GS2CPlayerQuitGame out{};
    out.mProtocol = GS2C_PlayerQuitGame;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = msg.mUUIDLength;
    out.mActorInfoNum = msg.mActorInfoNum;
    out.mResult = msg.mResult;
    // Everything after the header goes on as it came, uuid and actor entries alike.
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), length - Int32(sizeof(msg)));
}

void Skirmbroker::processProtocolB_PlayerDead(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerDead msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength}))) {
        return;
    }
    GS2CPlayerDead out{};
    out.mProtocol = GS2C_PlayerDead;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = msg.mUUIDLength;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), msg.mUUIDLength);
}

// Three texts follow the header back to back. The receiver can split them by the lengths alone, so
// all three lengths are copied and the tail goes on unchanged.
void Skirmbroker::processProtocolB_PlayerRequestRevive(Int32 connection, const char* data,
                                                       Int32 length) {
    BC2SPlayerRequestRevive msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength, msg.mKillerNameLength,
                                                  msg.mKillerGuildNameLength}))) {
        return;
    }
    GS2CPlayerRequestRevive out{};
    out.mProtocol = GS2C_PlayerRequestRevive;
    out.mGameIndex = msg.mGameIndex;
    out.mTimeLeft = msg.mTimeLeft;
    out.mUUIDLength = msg.mUUIDLength;
    out.mKillerNameLength = msg.mKillerNameLength;
    out.mKillerGuildNameLength = msg.mKillerGuildNameLength;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), length - Int32(sizeof(msg)));
}

// The tail is the actor's uuid followed by the killer's. The sum of the two lengths lies within
// the received bytes, as fromHolder() has checked it, and anything beyond it is cut off.
void Skirmbroker::processProtocolB_ActorDead(Int32 connection, const char* data, Int32 length) {
    BC2SActorDead msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength, msg.mKillerUUIDLength}))) {
        return;
    }
    GS2CActorDead out{};
    out.mProtocol = GS2C_ActorDead;
    out.mGameIndex = msg.mGameIndex;
    out.mActorClass = msg.mActorClass;
    out.mUUIDLength = msg.mUUIDLength;
    out.mKillerUUIDLength = msg.mKillerUUIDLength;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg),
                 msg.mUUIDLength + msg.mKillerUUIDLength);
}

// mResult is passed on without being judged, and the battle's record is left alone: a revive
// changes nothing in the broker's tables.
void Skirmbroker::processProtocolB_PlayerRevive(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerRevive msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength}))) {
        return;
    }
    GS2CPlayerRevive out{};
    out.mProtocol = GS2C_PlayerRevive;
    out.mGameIndex = msg.mGameIndex;
    out.mResult = msg.mResult;
    out.mUUIDLength = msg.mUUIDLength;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), msg.mUUIDLength);
}

// Carries the battle server's result for a buff back to the world server. The uuid and mBuffID go
// along unchanged, since the broker keeps no record of buffs to match them with.
void Skirmbroker::processProtocolB_PlayerBuff(Int32 connection, const char* data, Int32 length) {
    BC2SPlayerBuff msg;
    if (!readHeader(data, length, msg) ||
        !fromHolder(connection, msg.mWorldhostID, msg.mGameIndex, length,
                    announcedLength(sizeof(msg), {msg.mUUIDLength}))) {
        return;
    }
    GS2CPlayerBuff out{};
    out.mProtocol = GS2C_PlayerBuff;
    out.mGameIndex = msg.mGameIndex;
    out.mUUIDLength = msg.mUUIDLength;
    out.mBuffID = msg.mBuffID;
    out.mResult = msg.mResult;
    relayToWorld(msg.mWorldhostID, out, data + sizeof(msg), msg.mUUIDLength);
}
