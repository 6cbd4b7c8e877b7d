/*
 * Turns requests about one participant into changes of the battle's state and into the messages
 * that report them. A request resolves the uuid to a Player, and movement and skills go on to that
 * player's current Actor. A connecting client first comes through playerOnline, which records its
 * client ID and sends the opening data, then through playerLoaded, which starts the battle or
 * catches the client up with a running one. Join, kick, quit and revive adjust the player list
 * together with the deadlines in mWaitingRevive. Join also stores the description in mGameDesc,
 * from which a revive rebuilds the player.
 */
#include <cstring>

#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/BattleOutbox.h"
#include "Projects/Skirmhost/Game.h"
#include "Projects/Skirmhost/ProtocolData.h"

// The battle's answers to requests from the broker and from the participants' connections.
// Each names the participant by uuid and does nothing for one that is not in this battle.

using BattleGame::Tools;
using Engine::Int32;
using Engine::Int64;

void Game::buildGameInit(std::vector<char>& out) const {
    // Both containers are sorted and drop duplicates, so a class, equipment set or weapon shared
    // by several roles is written once.
    std::map<Int32, std::set<Int32>> models;  // class -> equipment-set ids
    std::set<Int32> weapons;
    for (const auto& camp : mGameDesc.mCamps) {
        for (const auto& player : camp.second.mPlayers) {
            for (const BattleGame::RoleDesc& role : player.second.mRoles) {
                models[role.mClass].insert(role.mEquipSetID);
                // A weapon ID below 1 is replaced by one derived from the class: class 3 without a
                // weapon counts as 3001.
                weapons.insert(role.mWeaponID < 1 ? role.mClass * 1000 + 1 : role.mWeaponID);
            }
        }
    }
    // The sets must be complete before this point, because the header carries their sizes. Its
    // last count is the number of classes, not of equipment sets.
    const S2CGameInit header{S2C_GameInit, mGameDesc.mMapID, static_cast<Int32>(weapons.size()),
                             static_cast<Int32>(models.size())};
    out.clear();
    auto append = [&out](const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    append(&header, sizeof(header));
    // A class block is its ModelInfo followed by its ids: class 2 with sets 5 and 9 gives {2, 2},
    // 5, 9. The weapon ids close the message and rely on the header for their count.
    for (const auto& group : models) {
        const ModelInfo info{group.first, static_cast<Int32>(group.second.size())};
        append(&info, sizeof(info));
        for (Int32 id : group.second) append(&id, sizeof(id));
    }
    for (Int32 id : weapons) append(&id, sizeof(id));
}

void Game::playerOnline(const std::string& uuid, Int32 clientID) {
    Player* player = getPlayerByUUID(uuid);
    if (player == nullptr) return;
    player->setClientID(clientID);
    player->processOnline();
    std::vector<char> init;
    buildGameInit(init);
    // An oversized message is dropped whole rather than cut short; the client still receives the
    // game data below.
    if (init.size() <= kGameInitBufferSize) {
        sendDataToPlayer(clientID, init.data(), static_cast<Int32>(init.size()));
    } else {
        mLogger.error("S2CGameInit of game %d too large (%zu bytes).", mGameIndex, init.size());
    }
    notifyGameData({clientID});
}

void Game::playerOffline(const std::string& uuid) {
    Player* player = getPlayerByUUID(uuid);
    if (player == nullptr) return;
    // -1 stands for no connection, and processContest leaves such players out of its recipients.
    // It is set before isIdle is asked, so the idle time is stamped with this player already
    // marked offline.
    player->setClientID(-1);
    player->processOffline();
    if (isIdle()) mGameIdleTime = Tools::curTime();
}

void Game::playerLoaded(const std::string& uuid) {
    Player* player = getPlayerByUUID(uuid);
    if (player == nullptr) return;
    player->setLoaded(true);
    const Int32 clientID = player->getClientID();
    switch (mStatus) {
        case S_Init: {
            // The battle starts with the last player's report. One player not yet loaded holds it
            // back, and the connection is not looked at here.
            for (const auto& entry : mPlayers) {
                if (!entry.second.isLoaded()) return;
            }
            mLogger.log("gameStart allLoaded");
            gameStart();
            break;
        }
        case S_Play: {
            // Catches up a client that loads into a running battle: first the living players, its
            // own included, then the start message, and last its own revive wait if all its actors
            // are dead.
            const Int32 self = player->getIndex();
            for (auto& entry : mPlayers) {
                if (!entry.second.isAllActorDead() && entry.second.getDesc() != nullptr) {
                    notifyCreatePlayer(entry.first, *entry.second.getDesc(), {clientID});
                }
            }
            const S2CGameStart start{S2C_GameStart};
            sendDataToPlayer(clientID, reinterpret_cast<const char*>(&start), sizeof(start));
            Player* again = getPlayer(self);
            if (again != nullptr && again->isAllActorDead()) {
                auto waiting = mWaitingRevive.find(uuid);
                if (waiting != mWaitingRevive.end()) {
                    // The deadline is stored as a point in time, so the client gets what is left:
                    // due at 9000, asked at 7000, gives 2000.
                    notifyNeedRevive(self, waiting->second - Tools::curTime());
                }
            }
            break;
        }
        case S_Over: {
            const S2CGameOver over{S2C_GameOver};
            sendDataToPlayer(clientID, reinterpret_cast<const char*>(&over), sizeof(over));
            break;
        }
        case S_Finished:
            break;
    }
}

void Game::playerMoveTo(const std::string& uuid, const Vector2& curPosition,
                        const Vector2& targetPosition) {
    Player* player = getPlayerByUUID(uuid);
    Actor* actor = player != nullptr ? getActor(player->getCurActor()) : nullptr;
    if (actor == nullptr || actor->isDeath()) return;
    // Both flags are needed, and the status must be idle or moving; otherwise the request is
    // dropped without an answer.
    if (!actor->isActionFlagEnabled(Actor::AF_CanAct) ||
        !actor->isActionFlagEnabled(Actor::AF_CanMove)) {
        return;
    }
    if (actor->getStatus() == Actor::S_Idle || actor->getStatus() == Actor::S_Moving) {
        actorMoveTo(actor, curPosition, targetPosition);
    }
}

// Unlike a move, a stop is not held back by action flags or status; a living actor is enough.
void Game::playerStopMove(const std::string& uuid, const Vector2& curPosition) {
    Player* player = getPlayerByUUID(uuid);
    Actor* actor = player != nullptr ? getActor(player->getCurActor()) : nullptr;
    if (actor == nullptr || actor->isDeath()) return;
    actorStopMove(actor, curPosition);
}

void Game::playerSwitchActor(const std::string& uuid, Int32 actorClass) {
    Player* player = getPlayerByUUID(uuid);
    if (player == nullptr) return;
    if (player->switchToActor(actorClass)) notifySwitchActor(player->getIndex(), actorClass);
}

// The client's position is ignored; the broadcast uses the position the server holds for the
// actor.
void Game::playerCastSkill(const std::string& uuid, Int32 skillID, const Vector2&,
                           const Vector2& direction) {
    Player* player = getPlayerByUUID(uuid);
    Actor* actor = player != nullptr ? getActor(player->getCurActor()) : nullptr;
    if (actor == nullptr || actor->isDeath()) return;
    // A skill already being cast may be requested again even while the flags forbid starting a new
    // one.
    const bool allowed =
        actor->isCastingSkill(skillID) || (actor->isActionFlagEnabled(Actor::AF_CanAct) &&
                                           actor->isBattleStateEnabled(Actor::BSF_CanUseSkill));
    if (allowed) {
        // The actor turns before the cast is tried, so it keeps the new direction even when
        // castSkill refuses.
        actor->setOrientation(direction);
        const Actor::CastResult result = actor->castSkill(skillID, direction);
        if (result == Actor::CR_Ok) {
            notifyCastSkill(player->getIndex(), skillID, actor->getPosition(), direction);
        } else {
            const S2CCastSkillResult answer{S2C_CastSkillResult, static_cast<Engine::Int8>(result)};
            sendDataToPlayer(player->getClientID(), reinterpret_cast<const char*>(&answer),
                             sizeof(answer));
        }
        return;
    }
    // Repeated refusals are throttled: an answer goes out only if no skill is being cast and the
    // cooldown has run out, and it restarts that cooldown.
    if (actor->getCurCastingSkill() == nullptr && !actor->isCantCastNotifyCooldown()) {
        actor->setCantCastNotifyCooldown(kCantCastNotifyMs);
        const S2CCastSkillResult answer{S2C_CastSkillResult,
                                        static_cast<Engine::Int8>(Actor::CR_Casting)};
        sendDataToPlayer(player->getClientID(), reinterpret_cast<const char*>(&answer),
                         sizeof(answer));
    }
}

// Refuses a uuid already in the battle and a description without a single role above 0 HP. Both
// checks come before anything is stored, so a refusal leaves the battle unchanged.
bool Game::playerJoinGame(Int32 campID, const BattleGame::PlayerDesc& playerDesc) {
    if (mPlayersByUUID.count(playerDesc.mUUID) != 0) return false;
    bool living = false;
    for (const BattleGame::RoleDesc& role : playerDesc.mRoles) living = living || role.mCurHP > 0;
    if (!living) return false;
    auto inserted = mGameDesc.mCamps.emplace(campID, BattleGame::CampDesc());
    // A camp entry made here carries its own key as camp id, so a later revive lands in it.
    if (inserted.second) inserted.first->second.mCampID = campID;
    BattleGame::PlayerDesc& stored = inserted.first->second.mPlayers[playerDesc.mUUID];
    // The battle keeps its own copy, and addPlayer gets that copy rather than the caller's object.
    stored = playerDesc;
    const Vector2 position = getCampRefreshPoint(stored.mCampID);
    const Int32 index = addPlayer(campID, stored, position, mProtectedTime);
    // Outside play nobody is told yet; playerLoaded sends the players once the battle runs.
    if (mStatus != S_Play) return true;
    Player* player = getPlayer(index);
    if (player != nullptr && !player->isAllActorDead()) {
        notifyCreatePlayer(index, stored, connectedClients());
    } else {
        mWaitingRevive[stored.mUUID] = Tools::curTime() + mDefaultReviveTime;
    }
    return true;
}

void Game::playerKick(const std::string& uuid) {
    const Int32 index = getPlayerIndex(uuid);
    if (index < 0) return;
    removePlayer(index, true);
    mWaitingRevive.erase(uuid);
    // The manager is told of a kick with the join message, its last field 0 and the uuid as
    // payload.
    const BC2SPlayerJoinGame header{BC2S_PlayerJoinGame, mWorldhostID, mGameIndex,
                                    static_cast<Int32>(uuid.size()), 0};
    char buffer[kMessageBufferSize];
    const Int32 n = BattleProtocol::compose(buffer, sizeof(buffer), header, uuid.data(),
                                            static_cast<Int32>(uuid.size()));
    BattleOutbox* outbox = BattleOutbox::getInstance();
    if (n > 0 && outbox != nullptr) outbox->sendDataToManager(buffer, n);
}

bool Game::playerQuitGame(const std::string& uuid) {
    const Int32 index = getPlayerIndex(uuid);
    if (index < 0) return false;
    // Read before the removal, since the quit message below still needs the connection's ID.
    const Int32 clientID = getPlayer(index)->getClientID();
    if (!removePlayer(index, false)) return false;
    const S2CPlayerQuit quit{S2C_PlayerQuit, index};
    sendDataToPlayer(clientID, reinterpret_cast<const char*>(&quit), sizeof(quit));
    mWaitingRevive.erase(uuid);
    notifyRemovePlayer(index);
    return true;
}

// Replaces the player by a new one built from the stored description, so its index may change and
// the client is told the new one. Position, client ID and camp are carried over from the old
// player; without one they are the origin, -1 and the camp entry's own id.
bool Game::playerRevive(const std::string& uuid) {
    for (auto& camp : mGameDesc.mCamps) {
        auto found = camp.second.mPlayers.find(uuid);
        if (found == camp.second.mPlayers.end()) continue;
        Vector2 position(0.0f, 0.0f);
        Int32 clientID = -1;
        Int32 campID = camp.second.mCampID;
        Player* old = getPlayerByUUID(uuid);
        if (old != nullptr) {
            position = old->getPosition();
            clientID = old->getClientID();
            campID = old->getCampID();
            // The stored description is used after this call, so removing with false must leave
            // the entry in mGameDesc in place.
            removePlayer(old->getIndex(), false);
        }
        BattleGame::PlayerDesc& stored = found->second;
        for (BattleGame::RoleDesc& role : stored.mRoles) {
            // Attribute 0 serves as the full HP: a value of 500 revives the role with 500, and a
            // role lacking it stays at 0.
            auto maxHP = role.mBattleAttributes.find(0);
            role.mCurHP = maxHP == role.mBattleAttributes.end() ? 0 : maxHP->second;
        }
        // A revived player gets no protected time, whereas a joining one gets mProtectedTime.
        const Int32 index = addPlayer(campID, stored, position, 0);
        Player* player = getPlayer(index);
        if (player == nullptr) continue;
        player->setClientID(clientID);
        const S2CPlayerRevive revive{S2C_PlayerRevive, index};
        sendDataToPlayer(clientID, reinterpret_cast<const char*>(&revive), sizeof(revive));
        mWaitingRevive.erase(uuid);
        notifyCreatePlayer(index, stored, connectedClients());
        return true;
    }
    return false;
}

// Reaches all the player's actors, not just the current one. True means the player was found, even
// if no actor took the buff.
bool Game::playerAddBuff(const std::string& uuid, Int32 buffID, Int32 percent, Int32 duration) {
    Player* player = getPlayerByUUID(uuid);
    if (player == nullptr) return false;
    for (const auto& entry : player->getAllActors()) {
        Actor* actor = getActor(entry.second);
        if (actor != nullptr) actor->addBuff(buffID, percent, duration);
    }
    return true;
}
