/*
 * Drains the broker link into copied messages under mClientMutex, then dispatches each by its
 * first byte through a table of member handlers. A handler checks the lengths, finds its battle
 * through mAllGames, which maps a world-host id and game index to a slot in mGameSet, and acts on
 * the Game in that slot. Starting a battle adds the key and game-over erases it, so requests for
 * other battles find no game. Start, join, quit, revive and buff requests are answered even when
 * they fail, with a flag for the outcome.
 */
#include <cstring>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Engine/Net/Client.h"
#include "Engine/ScopedLock.h"
#include "Projects/Public/BattleGameDefine.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/Combat/BattleAttrContainer.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/Skirmhost.h"

// Messages of the broker: the battles it places here and its requests for their participants.
// A message whose length breaks its rule is dropped without answer.

using BattleProtocol::announcedLength;
using BattleProtocol::combineInteger;
using BattleProtocol::readHeader;
using Engine::Int32;
using Engine::Int64;

namespace {

// Joins a fixed header and a variable tail in a temporary buffer of kBuildBufferSize. Nothing is
// sent unless compose reports a positive length, so false means either a failed build or a failed
// send.
template <typename Record>
bool sendComposed(Skirmhost& host, const Record& header, const char* tail, Int32 tailLength) {
    std::vector<char> buffer(BattleProtocol::kBuildBufferSize);
    const Int32 n = BattleProtocol::compose(buffer.data(), buffer.size(), header, tail, tailLength);
    return n > 0 && host.sendDataToManager(buffer.data(), n);
}

}  // namespace

void Skirmhost::processClientProtocolsB() {
    std::vector<std::string> messages;
    {
        Engine::ScopedLock lock(mClientMutex);
        if (!mClient) return;
        for (;;) {
            Int32 length = 0;
            const char* data = mClient ? mClient->recvData(length) : nullptr;
            if (data == nullptr || length <= 0) break;
            // Pings are answered here with a single byte and are not queued for the handlers. The
            // cast keeps ids above 127 from comparing as negative where char is signed.
            if (static_cast<Engine::UInt8>(data[0]) == BS2C_Ping) {
                const char ping = BC2S_Ping;
                mClient->sendData(&ping, 1);
                continue;
            }
            // The copy lets the handlers use the bytes after the lock is gone, without depending
            // on the client's receive buffer.
            messages.emplace_back(data, static_cast<size_t>(length));
        }
        // Tested after the drain, so messages that arrived before the link dropped are still
        // handled below. startReconnect is called with mClientMutex held.
        if (mClient && !mClient->isConnected()) startReconnect();
    }
    // The handlers run without the link's lock: they send through sendDataToManager.
    for (const std::string& message : messages) {
        // Stored messages have at least one byte, so index 0 exists. The unsigned id is checked
        // against BS2C_Count before it indexes the handler table, and an id without a handler is
        // skipped.
        const Engine::UInt8 id = static_cast<Engine::UInt8>(message[0]);
        if (id >= BS2C_Count || mHandleProtocolB[id] == nullptr) continue;
        (this->*mHandleProtocolB[id])(message.data(), static_cast<Int32>(message.size()));
    }
}

// Looks up in two steps, key to slot and slot to game. The result is null for an unknown key, so
// callers must test it before use.
Game* Skirmhost::findGame(Int32 worldhostID, Int32 gameIndex) {
    auto it = mAllGames.find(combineInteger(worldhostID, gameIndex));
    return it == mAllGames.end() ? nullptr : mGameSet.getGame(it->second);
}

void Skirmhost::processProtocolB_StartGame(const char* data, Int32 length) {
    BS2CStartGame header;
    if (!readHeader(data, length, header)) return;
    const Int64 need = announcedLength(sizeof(header), {header.mDataLength});
    // A negative need has to be refused on its own, because any length would pass the second test.
    // Extra bytes after the announced data are tolerated here, while the join, quit, revive and
    // buff handlers demand an exact match.
    if (need < 0 || length < need) return;
    // The answer starts as a refusal with slot -1, and only the success branch changes it, so both
    // error paths can send it as it stands.
    BC2SStartGame answer{BC2S_StartGame, header.mWorldhostID, header.mGameIndex, -1, 0};
    const Int64 key = combineInteger(header.mWorldhostID, header.mGameIndex);
    if (mAllGames.count(key) != 0) {
        // Both key maps would be overwritten and the older slot stranded for good.
        mLogger.error("Start game %d:%d refused: the battle runs here already.",
                      header.mWorldhostID, header.mGameIndex);
    } else {
        const Int32 slot = mGameSet.addGame(header.mWorldhostID, header.mGameIndex,
                                            data + sizeof(header), header.mDataLength);
        // The key is recorded only for a slot that was really given out, so findGame is not led to
        // a battle that failed to start.
        if (slot >= 0) {
            mAllGames[key] = slot;
            answer.mBattleGameIndex = slot;
            answer.mOk = 1;
            mLogger.log("Start game %d:%d:%d success.", header.mWorldhostID, header.mGameIndex,
                        slot);
        } else {
            mLogger.error("Start game %d:%d failed.", header.mWorldhostID, header.mGameIndex);
        }
    }
    // This answer has a fixed size and no tail, so it goes out directly instead of through
    // sendComposed.
    sendDataToManager(reinterpret_cast<const char*>(&answer), sizeof(answer));
}

// Hands the battle to handleGameOver but does not itself erase the key or free the slot;
// processProtocolB_GameOver does both.
void Skirmhost::processProtocolB_EndGame(const char* data, Int32 length) {
    BS2CEndGame header;
    if (length <= 8 || !readHeader(data, length, header)) return;
    Game* game = findGame(header.mWorldhostID, header.mGameIndex);
    if (game != nullptr) handleGameOver(*game);
}

void Skirmhost::processProtocolB_GameOver(const char* data, Int32 length) {
    BS2CGameOver header;
    if (length != static_cast<Int32>(sizeof(header)) || !readHeader(data, length, header)) return;
    const Int64 key = combineInteger(header.mWorldhostID, header.mGameIndex);
    auto it = mAllGames.find(key);
    if (it == mAllGames.end()) return;
    // The slot is copied out first because erasing invalidates the iterator. The key goes even
    // when the slot holds no game, so a later start for the same pair is not refused as already
    // running.
    const Int32 slot = it->second;
    mAllGames.erase(it);
    if (mGameSet.getGame(slot) == nullptr) return;
    mLogger.log("Game %d removed.", slot);
    mGameSet.removeGame(slot);
}

void Skirmhost::processProtocolB_PlayerJoinGame(const char* data, Int32 length) {
    BS2CPlayerJoinGame header;
    if (!readHeader(data, length, header)) return;
    if (announcedLength(sizeof(header), {header.mDataLength}) != length) return;
    BattleGame::PlayerDesc desc;
    Int32 offset = 0;
    if (!BattleGame::deserializePlayer(desc, data + sizeof(header), header.mDataLength, offset)) {
        mLogger.error("Join for game %d:%d dropped: unreadable participant.", header.mWorldhostID,
                      header.mGameIndex);
        return;
    }
    // Any earlier membership is ended before the join, also when the participant re-enters the
    // same battle. The slot found by UUID is not enough: the game must exist and still hold the
    // player. The kick is not undone if the join below fails.
    const Int32 oldSlot = Game::getGameIndexByUUID(desc.mUUID);
    Game* old = mGameSet.getGame(oldSlot);
    if (old != nullptr && old->getPlayerByUUID(desc.mUUID) != nullptr) {
        old->playerKick(desc.mUUID);
        mLogger.log("Player %s kicked from game %d when enter game %d",
                    Engine::StringUtils::logText(desc.mUUID).c_str(), oldSlot, header.mGameIndex);
    }
    Game* game = findGame(header.mWorldhostID, header.mGameIndex);
    const bool ok = game != nullptr && game->playerJoinGame(header.mCampID, desc);
    const BC2SPlayerJoinGame answer{BC2S_PlayerJoinGame, header.mWorldhostID, header.mGameIndex,
                                    static_cast<Int32>(desc.mUUID.size()),
                                    static_cast<Engine::Int8>(ok ? 1 : 0)};
    sendComposed(*this, answer, desc.mUUID.data(), static_cast<Int32>(desc.mUUID.size()));
}

void Skirmhost::processProtocolB_PlayerQuitGame(const char* data, Int32 length) {
    BS2CPlayerQuitGame header;
    if (!readHeader(data, length, header)) return;
    if (announcedLength(sizeof(header), {header.mUUIDLength}) != length) return;
    const std::string uuid(data + sizeof(header), static_cast<size_t>(header.mUUIDLength));
    // The hero states must be collected before playerQuitGame runs, since the player and its
    // actors cannot be relied on afterwards.
    std::vector<ActorInfo> infos;
    bool ok = false;
    Game* game = findGame(header.mWorldhostID, header.mGameIndex);
    if (game != nullptr) {
        Player* player = game->getPlayerByUUID(uuid);
        if (player != nullptr) {
            for (const auto& entry : player->getAllActors()) {
                Actor* actor = game->getActor(entry.second);
                if (actor == nullptr) continue;
                const BattleAttribute* maxHP =
                    actor->getAttrContainer().getAttr(BattleAttribute::T_MaxHP);
                const Int32 max = maxHP != nullptr ? maxHP->getValue() : 0;
                ActorInfo info;
                info.mActorClass = static_cast<Engine::Int8>(entry.first);
                // 150 HP of a maximum of 600 gives 0.25. A missing or non-positive maximum gives
                // 0, which also avoids dividing by zero.
                info.mHPRatio =
                    max < 1 ? 0.0f
                            : static_cast<float>(actor->getCurHP()) / static_cast<float>(max);
                infos.push_back(info);
            }
        }
        ok = game->playerQuitGame(uuid);
    }
    const BC2SPlayerQuitGame answer{BC2S_PlayerQuitGame,
                                    header.mWorldhostID,
                                    header.mGameIndex,
                                    header.mUUIDLength,
                                    static_cast<Engine::Int8>(infos.size()),
                                    static_cast<Engine::Int8>(ok ? 1 : 0)};
    // The tail is the UUID followed by the raw ActorInfo records, so the struct's memory layout is
    // also the message layout. The header's UUID length and record count tell where each part
    // ends.
    std::string tail = uuid;
    tail.append(reinterpret_cast<const char*>(infos.data()), infos.size() * sizeof(ActorInfo));
    sendComposed(*this, answer, tail.data(), static_cast<Int32>(tail.size()));
}

void Skirmhost::processProtocolB_PlayerRequestRevive(const char* data, Int32 length) {
    BS2CPlayerRequestRevive header;
    if (!readHeader(data, length, header)) return;
    // This check has to come before the UUID is built, because the string reads mUUIDLength bytes
    // behind the header.
    if (announcedLength(sizeof(header), {header.mUUIDLength}) != length) return;
    const std::string uuid(data + sizeof(header), static_cast<size_t>(header.mUUIDLength));
    Game* game = findGame(header.mWorldhostID, header.mGameIndex);
    // The revive is tried only for an mResult of 1. Any other value, or an unknown battle, is
    // answered with 0 and changes nothing.
    const bool revived = game != nullptr && header.mResult == 1 && game->playerRevive(uuid);
    const BC2SPlayerRevive answer{BC2S_PlayerRevive, header.mWorldhostID, header.mGameIndex,
                                  static_cast<Engine::Int8>(revived ? 1 : 0), header.mUUIDLength};
    sendComposed(*this, answer, uuid.data(), header.mUUIDLength);
}

void Skirmhost::processProtocolB_PlayerBuff(const char* data, Int32 length) {
    BS2CPlayerBuff header;
    if (!readHeader(data, length, header)) return;
    if (announcedLength(sizeof(header), {header.mUUIDLength}) != length) return;
    const std::string uuid(data + sizeof(header), static_cast<size_t>(header.mUUIDLength));
    Game* game = findGame(header.mWorldhostID, header.mGameIndex);
    const bool ok = game != nullptr && game->playerAddBuff(uuid, header.mBuffID,
                                                           header.mAttrPercent, header.mDuration);
    // The buff id and UUID are echoed so that the answer can be matched to its request.
    const BC2SPlayerBuff answer{BC2S_PlayerBuff,
                                header.mWorldhostID,
                                header.mGameIndex,
                                header.mBuffID,
                                static_cast<Engine::Int8>(ok ? 1 : 0),
                                header.mUUIDLength};
    sendComposed(*this, answer, uuid.data(), header.mUUIDLength);
}
