/*
 * Runs one battle: startup() builds participants and actors from a serialized description, and
 * update() first waits for the start, then advances participants, skill objects and revive
 * deadlines frame by frame. Participants live in mPlayers, while mPlayerOrder, mPlayerByIndex and
 * mPlayersByUUID are views of it that addPlayer(), removePlayer() and clear() keep in step. State
 * changes leave as records copied byte for byte through the BattleOutbox: to clients by the
 * sendData methods, to the broker by sendToManager(). Without an outbox, messages are dropped and
 * the battle carries on.
 */
#include "Projects/Skirmhost/Game.h"

#include <algorithm>
#include <cstring>

#include "Engine/StringUtils.h"
#include "Include/Prefetch.h"
#include "Projects/Public/BattleProtocolData.h"
#include "Projects/Skirmhost/BattleOutbox.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObject.h"
#include "Projects/Skirmhost/Combat/Skills/BattleSkillObjectManager.h"
#include "Projects/Skirmhost/Map/MapSet.h"
#include "Projects/Skirmhost/ProtocolData.h"

using BattleGame::Tools;
using Engine::Int32;
using Engine::Int64;

std::map<std::string, Int32> Game::mGameIndexByUUID;

namespace {

// Messages are sent as the raw memory of their record, so a record's field order and padding are
// its wire format. The pointer is valid only as long as the record, which is why callers keep it
// in a named local.
template <typename Record>
const char* bytesOf(const Record& record) {
    return reinterpret_cast<const char*>(&record);
}

// Takes the result of composeWithTexts() as it comes: the -1 of a message that did not fit fails
// the length test, and nothing is sent.
bool sendToManager(const char* data, Int32 length) {
    BattleOutbox* outbox = BattleOutbox::getInstance();
    return outbox != nullptr && length > 0 && outbox->sendDataToManager(data, length);
}

// Header followed by texts, each as raw bytes; -1 when it does not fit.
template <typename Record>
Int32 composeWithTexts(char* buffer, size_t room, const Record& header,
                       std::initializer_list<const std::string*> texts) {
    // The total is checked before the first write, so a message that does not fit leaves the
    // buffer untouched. The texts follow each other without separators, and the callers put their
    // sizes in the header. With a 28-byte header and texts of 5, 0 and 3 bytes, they start at 28,
    // 33 and 33, and the result is 36.
    size_t total = sizeof(Record);
    for (const std::string* text : texts) total += text->size();
    if (total > room) return -1;
    std::memcpy(buffer, &header, sizeof(Record));
    size_t offset = sizeof(Record);
    for (const std::string* text : texts) {
        if (!text->empty()) std::memcpy(buffer + offset, text->data(), text->size());
        offset += text->size();
    }
    return static_cast<Int32>(total);
}

}  // namespace

Game::Game() : mLogger("Skirmhost") { clear(); }

// clear() does more than free members: it disconnects clients, removes this battle's entries from
// the process-wide uuid map and hands skill objects back to their manager.
Game::~Game() { clear(); }

// Returns the slot to its unused state. The order matters: the walk over the participants needs
// mPlayers and mIndex, so both are reset after it, and the actors go before the skill objects are
// released.
void Game::clear() {
    BattleOutbox* outbox = BattleOutbox::getInstance();
    for (const auto& entry : mPlayers) {
        const Player& player = entry.second;
        if (player.getClientID() != -1 && outbox != nullptr) {
            outbox->shutdownClient(player.getClientID());
        }
        auto it = mGameIndexByUUID.find(player.getUUID());
        // The uuid may since have been added to another battle, which overwrote the entry. If this
        // battle is in slot 3 and the entry says 5, it belongs to the other battle and stays.
        if (it != mGameIndexByUUID.end() && it->second == mIndex) mGameIndexByUUID.erase(it);
    }
    mPlayerOrder.clear();
    mPlayerByIndex.clear();
    mPlayers.clear();
    mPlayersByUUID.clear();
    mActors.clear();
    mActorTable.clear();
    releaseSkillObjects();
    mWaitingRevive.clear();
    mRefreshPoints.clear();
    mRefreshPointsByCamp.clear();
    mIndex = -1;
    mWorldhostID = -1;
    mGameIndex = -1;
    mStatus = S_Init;
    mGameStartTime = 0;
    mGameIdleTime = 0;
    mGameWaitTime = 0;
    mMap = nullptr;
    mGameDesc = BattleGame::GameDesc();
    mPlayerIndexCounter = 0;
    mActorIndexCounter = 0;
    mCurRefreshPointIndex = 0;
    mContestPoint = Vector2(0.0f, 0.0f);
    mContestArenaSize = 1.0f;
    mMaxContestPoint = 0;
    mContestPointPerInterval = 0;
    mCurContestCampID = -1;
    mCurContestProgress = 0;
    mCurOccupationalCampID = -1;
    mProtectedTime = kDefaultProtectedTime;
    mDefaultReviveTime = kDefaultReviveTime;
}

// setIndex() has to come first, and after any clear(), because addPlayer() records mIndex in the
// process-wide uuid map. The description is read into a local, so a failed read leaves mGameDesc
// as it was.
bool Game::startup(const char* data, Int32 length) {
    mGameWaitTime = Tools::curTime();
    mGameIdleTime = mGameWaitTime;
    mStatus = S_Init;
    BattleGame::GameDesc desc;
    Int32 offset = 0;
    if (data == nullptr || !BattleGame::deserializeGame(desc, data, length, offset)) {
        mLogger.error("Battle description of game %d unreadable (%d bytes).", mGameIndex, length);
        return false;
    }
    mGameDesc = desc;
    MapSet* maps = MapSet::getInstance();
    mMap = maps != nullptr ? maps->loadMaps(mGameDesc.mMapID) : nullptr;
    mCurOccupationalCampID = mGameDesc.mInitCampID;
    mCurContestCampID = mGameDesc.mInitCampID;
    applyMapSettings();
    // Walks mGameDesc and not the local desc: addPlayer() passes on the address of the
    // participant's description, and desc is gone when this method returns.
    for (auto& camp : mGameDesc.mCamps) {
        const Int32 campID = camp.second.mCampID;
        for (auto& player : camp.second.mPlayers) {
            addPlayer(campID, player.second, getCampRefreshPoint(campID), mProtectedTime);
        }
    }
    return true;
}

// Clients that have loaded get the start message first, then one create message per participant
// with a description. Participants still loading are described to the others too, but receive
// nothing here themselves.
void Game::gameStart() {
    std::vector<Int32> loaded;
    for (const auto& entry : mPlayers) {
        if (entry.second.isLoaded()) loaded.push_back(entry.second.getClientID());
    }
    mStatus = S_Play;
    mGameStartTime = Tools::curTime();
    const S2CGameStart start{S2C_GameStart};
    for (Int32 clientID : loaded) sendDataToPlayer(clientID, bytesOf(start), sizeof(start));
    for (const auto& entry : mPlayers) {
        if (entry.second.getDesc() != nullptr) {
            notifyCreatePlayer(entry.first, *entry.second.getDesc(), loaded);
        }
    }
}

void Game::gameOver(Int32) {
    // With this status update() and updatePerSecond() return at once, so the battle stands still
    // from here on.
    mStatus = S_Over;
    const S2CGameOver over{S2C_GameOver};
    sendDataToAllPlayer(bytesOf(over), sizeof(over));
}

void Game::update(Int32 elapsedTime) {
    const Int64 now = Tools::curTime();
    if (mStatus == S_Init) {
        // Starts the battle without the missing participants. With mGameWaitTime at 1000000, the
        // first update later than 1060000 does it. The return below applies in that case too, so
        // the simulation begins with the next call.
        if (now - mGameWaitTime > kLoadWaitMs) {
            mLogger.log("gameStart__TimeOut");
            gameStart();
        }
        return;
    }
    if (mStatus != S_Play) return;
    // A participant's update only reports: participants join and leave through requests
    // handled between the battles' updates, so the map holds still under this walk.
    for (Player* player : mPlayerOrder) {
        const Int32 index = player->getIndex();
        player->update(elapsedTime);
        // The entry in mWaitingRevive makes this happen once per death, not once per frame.
        // Clients drop the participant now, but the battle keeps it until the deadline. With the
        // default of 11000 ms, a death seen at 100000 gets the deadline 111000.
        if (player->isAllActorDead() && mWaitingRevive.count(player->getUUID()) == 0) {
            mWaitingRevive[player->getUUID()] = now + mDefaultReviveTime;
            notifyNeedRevive(index, mDefaultReviveTime);
            notifyRemovePlayer(index);
            notifyWHRemovePlayer(index);
        }
    }
    // Objects removed during the last frame are recycled here, before the new copy is taken. One
    // released during the loop below therefore stays a valid pointer in the copy, and isReleased()
    // skips it.
    dropRemovedSkillObjects();
    // A copy: an update may create objects or release them.
    mSkillObjectsToUpdate.assign(mSkillObjects.begin(), mSkillObjects.end());
    for (BattleSkillObject* obj : mSkillObjectsToUpdate) {
        if (!obj->isReleased()) obj->update(elapsedTime);
    }
    for (auto it = mWaitingRevive.begin(); it != mWaitingRevive.end();) {
        if (it->second < now) {
            const Int32 index = getPlayerIndex(it->first);
            // No message, since clients were told of the removal at death. A participant that has
            // already left gives index -1, and then only the entry goes. removePlayer() does not
            // touch mWaitingRevive, so the iterator stays valid.
            if (index >= 0) removePlayer(index, false);
            it = mWaitingRevive.erase(it);
        } else {
            ++it;
        }
    }
}

// Covers the bytes from mStatus through mSkillObjectsToUpdate, so it depends on the declaration
// order in Game.h: a member moved out of that run is no longer fetched. Of the containers this
// brings in only the objects themselves, not their elements.
void Game::prefetchState() const {
    const char* const first = reinterpret_cast<const char*>(&mStatus);
    const char* const end =
        reinterpret_cast<const char*>(&mSkillObjectsToUpdate) + sizeof(mSkillObjectsToUpdate);
    Engine::prefetchRange(first, static_cast<size_t>(end - first));
}

// Reading data() and size() touches the vectors themselves, which is why prefetchState() goes
// first. What gets fetched are arrays of pointers; the participants and actors behind them are
// left to the next two steps.
void Game::prefetchLists() const {
    Engine::prefetchRange(mPlayerOrder.data(), mPlayerOrder.size() * sizeof(Player*));
    Engine::prefetchRange(mActorTable.data(), mActorTable.size() * sizeof(mActorTable[0]));
}

void Game::prefetchParticipants() const {
    for (const Player* player : mPlayerOrder) player->prefetch();
}

void Game::prefetchCurrentActors() const {
    for (const Player* player : mPlayerOrder) {
        // A negative index becomes a huge value in the cast, so the one comparison below rejects
        // it along with indices past the end.
        const size_t index = static_cast<size_t>(player->getCurActor());
        if (index < mActorTable.size() && mActorTable[index]) mActorTable[index]->prefetch();
    }
}

// The only place where objects are handed back for reuse. The drop list is a set, so an object
// removed twice in one frame is still recycled once.
void Game::dropRemovedSkillObjects() {
    BattleSkillObjectManager* manager = BattleSkillObjectManager::getInstance();
    for (BattleSkillObject* obj : mSkillObjectsRemoveNextFrame) {
        mSkillObjects.erase(obj);
        if (manager != nullptr) manager->recycleObject(obj);
    }
    mSkillObjectsRemoveNextFrame.clear();
}

void Game::releaseSkillObjects() {
    BattleSkillObjectManager* manager = BattleSkillObjectManager::getInstance();
    if (manager != nullptr) {
        // Actors are gone already, so no release spawns anything. Objects released earlier
        // wait in the drop set and are not released twice.
        const std::vector<BattleSkillObject*> objects(mSkillObjects.begin(), mSkillObjects.end());
        for (BattleSkillObject* obj : objects) manager->releaseObject(obj);
        // Called directly because a battle being cleared has no next frame in which update() would
        // do it.
        dropRemovedSkillObjects();
    }
    mSkillObjects.clear();
    mSkillObjectsRemoveNextFrame.clear();
}

void Game::updatePerSecond(Int64) {
    if (mStatus != S_Play) return;
    for (auto& entry : mPlayers) entry.second.updatePerSecond();
    processContest();
}

// A battle counts as idle when no participant is loaded, which includes one with no participants
// left.
bool Game::isIdle() const {
    for (const auto& entry : mPlayers) {
        if (entry.second.isLoaded()) return false;
    }
    return true;
}

// Returns the new participant's index, or -1 without changing anything when the uuid is already in
// this battle. The participant is registered in the lookup tables first, then its actors are
// created, and last its current actor is chosen.
Int32 Game::addPlayer(Int32 campID, BattleGame::PlayerDesc& playerDesc, const Vector2& position,
                      Int64 protectedTime) {
    if (mPlayersByUUID.count(playerDesc.mUUID) != 0) return -1;
    const Int32 index = mPlayerIndexCounter++;
    // Elements of a std::map keep their address while others come and go. mPlayerOrder and
    // mPlayerByIndex store this pointer and depend on that, so mPlayers cannot simply become a
    // vector.
    Player& player = mPlayers[index];
    mPlayerOrder.push_back(&player);  // indices only grow: the order stays ascending
    if (mPlayerByIndex.size() <= static_cast<size_t>(index)) {
        mPlayerByIndex.resize(static_cast<size_t>(index) + 1);
    }
    mPlayerByIndex[static_cast<size_t>(index)] = &player;
    player.setGame(this);
    // Has to precede the addActor() calls below, which read the index from the participant to mark
    // its actors.
    player.setIndex(index);
    player.setUUID(playerDesc.mUUID);
    player.setName(playerDesc.mName);
    player.setGuildName(playerDesc.mGuildName);
    player.setClientID(-1);
    player.setCampID(campID);
    player.setLoaded(false);
    player.setDesc(&playerDesc);
    player.setPosition(position);
    mPlayersByUUID[playerDesc.mUUID] = index;
    // Overwrites an entry left by another battle, so the latest battle to add the uuid wins.
    mGameIndexByUUID[playerDesc.mUUID] = mIndex;
    // Turns the duration into a point in time: 5000 ms given at 200000 protects until 205000.
    const Int64 protectUntil = Tools::curTime() + protectedTime;
    for (BattleGame::RoleDesc& role : playerDesc.mRoles) {
        const Int32 actorIndex = addActor(campID, &player, role);
        player.addActor(role.mClass, actorIndex);
        Actor* actor = getActor(actorIndex);
        // Replaces the (0, 0) that addActor() sets.
        actor->setPosition(position);
        actor->setProtectedTime(protectUntil);
    }
    // The class the description asks for is read before the first switch records its own.
    const Int32 wanted = playerDesc.mCurActorClass;
    player.switchToValidActor();
    Actor* current = getActor(player.getCurActor());
    if (current != nullptr && current->getClass() != wanted) player.switchToActor(wanted);
    return index;
}

// Takes the participant out of the battle with its actors; false when the index is unknown.
// Whatever reads the participant comes before the erase from mPlayers, which destroys it.
bool Game::removePlayer(Int32 index, bool sendMessage) {
    auto it = mPlayers.find(index);
    if (it == mPlayers.end()) return false;
    for (const auto& actor : it->second.getAllActors()) removeActor(actor.second);
    // Sent while the participant is still listed, so its own client, if connected, gets the
    // message as well.
    if (sendMessage) notifyRemovePlayer(index);
    const std::string uuid = it->second.getUUID();
    mPlayersByUUID.erase(uuid);
    auto slot = mGameIndexByUUID.find(uuid);
    if (slot != mGameIndexByUUID.end() && slot->second == mIndex) mGameIndexByUUID.erase(slot);
    // Found by address, so this has to run before mPlayers.erase(). The search cannot miss, since
    // addPlayer() lists each participant it creates.
    mPlayerOrder.erase(std::find(mPlayerOrder.begin(), mPlayerOrder.end(), &it->second));
    // The slot is emptied, not removed, so the indices of the others keep their meaning and a
    // stale index yields null.
    mPlayerByIndex[static_cast<size_t>(index)] = nullptr;
    mPlayers.erase(it);
    return true;
}

// Creates an actor at the origin and returns its index, which comes from a counter that only
// clear() resets. New actors are appended, so mActors stays in ascending index. Without a player
// the actor's player index is not set here.
Int32 Game::addActor(Int32 campID, Player* player, BattleGame::RoleDesc& roleDesc) {
    const Int32 index = mActorIndexCounter++;
    if (mActorTable.size() <= static_cast<size_t>(index)) {
        mActorTable.resize(static_cast<size_t>(index) + 1);
    }
    // Each actor is allocated on its own, so growing the table moves the owning pointers but not
    // the actors, and the raw pointers in mActors stay valid.
    mActorTable[static_cast<size_t>(index)].reset(new Actor());
    Actor& actor = *mActorTable[static_cast<size_t>(index)];
    mActors.push_back(&actor);
    if (player != nullptr) actor.setPlayerIndex(player->getIndex());
    actor.init(roleDesc);
    actor.setGame(this);
    actor.setIndex(index);
    actor.setCampID(campID);
    actor.setPosition(Vector2(0.0f, 0.0f));
    actor.setOrientation(Vector2(0.0f, 0.0f));
    return index;
}

void Game::removeActor(Int32 index) {
    Actor* actor = getActor(index);
    if (actor == nullptr) return;
    // The raw pointer leaves mActors before reset() destroys the actor. The table keeps a null
    // slot, so getActor() answers null for this index afterwards.
    mActors.erase(std::find(mActors.begin(), mActors.end(), actor));
    mActorTable[static_cast<size_t>(index)].reset();
}

// Null for a negative index, one not yet given out and one whose participant has been removed, so
// callers may pass an index they kept from earlier.
Player* Game::getPlayer(Int32 index) {
    return index >= 0 && static_cast<size_t>(index) < mPlayerByIndex.size()
               ? mPlayerByIndex[static_cast<size_t>(index)]
               : nullptr;
}

Player* Game::getPlayerByUUID(const std::string& uuid) {
    auto it = mPlayersByUUID.find(uuid);
    return it == mPlayersByUUID.end() ? nullptr : getPlayer(it->second);
}

Int32 Game::getPlayerIndex(const std::string& uuid) const {
    auto it = mPlayersByUUID.find(uuid);
    return it == mPlayersByUUID.end() ? -1 : it->second;
}

Int64 Game::getCurServerFrame() const {
    const BattleOutbox* outbox = BattleOutbox::getInstance();
    return outbox != nullptr ? static_cast<Int64>(outbox->getCurServerFrame()) : 0;
}

// Stores the names on the victim for notifyNeedRevive(), which runs later in update(), when the
// killer may have left. If either side is not in the battle, names recorded earlier stay.
void Game::recordKiller(Int32 killerPlayerIndex, Int32 victimPlayerIndex) {
    Player* killer = getPlayer(killerPlayerIndex);
    Player* victim = getPlayer(victimPlayerIndex);
    if (killer != nullptr && victim != nullptr) {
        victim->setKillerName(killer->getName());
        victim->setKillerGuildName(killer->getGuildName());
    }
}

bool Game::isPlayerWaitingRevive(const std::string& uuid) const {
    return mWaitingRevive.count(uuid) != 0;
}

Int32 Game::getGameIndexByUUID(const std::string& uuid) {
    auto it = mGameIndexByUUID.find(uuid);
    return it == mGameIndexByUUID.end() ? -1 : it->second;
}

void Game::actorMoveTo(Actor* actor, const Vector2& curPosition, const Vector2& targetPosition) {
    actor->moveTo(targetPosition);
    // The target is read back from the actor after moveTo(), so clients are told the one it holds
    // and not the one requested.
    actorJustMoveTo(actor, curPosition, actor->getMoveTarget());
}

// Only broadcasts; the actor's movement is not changed. The start point sent is the server's own
// position, and the one passed in is ignored.
void Game::actorJustMoveTo(Actor* actor, const Vector2&, const Vector2& targetPosition) {
    const S2CMoveTo move{S2C_MoveTo,
                         actor->getPlayerIndex(),
                         1.0f,
                         actor->getPosition().mX,
                         actor->getPosition().mY,
                         targetPosition.mX,
                         targetPosition.mY};
    sendDataToAllPlayer(bytesOf(move), sizeof(move));
}

// Stops the actor where the server has it, then corrects if the reported position is 1.0 or more
// away. With the server at (10, 4), a report of (10, 4.6) leaves it there, while (12, 4) starts a
// walk to that point. Clients then receive a stop followed by a move.
void Game::actorStopMove(Actor* actor, const Vector2& curPosition) {
    const Vector2 p = actor->getPosition();
    actor->setStatus(Actor::S_Idle);
    const S2CStopMove stop{S2C_StopMove, actor->getPlayerIndex(), p.mX, p.mY};
    sendDataToAllPlayer(bytesOf(stop), sizeof(stop));
    if (Vector2::distance(p, curPosition) >= kStopCorrectionDistance) {
        actorMoveTo(actor, p, curPosition);
    }
}

void Game::sendDataToPlayer(Int32 clientID, const char* data, Int32 length) {
    BattleOutbox* outbox = BattleOutbox::getInstance();
    // A client ID of -1 marks a participant without a connection, and data for it is dropped
    // silently.
    if (clientID != -1 && outbox != nullptr) outbox->sendDataToClient(clientID, data, length);
}

void Game::sendDataToAllPlayer(const char* data, Int32 length) {
    BattleOutbox* outbox = BattleOutbox::getInstance();
    if (outbox == nullptr) return;
    // mSendTo is a member so that its storage is reused from one broadcast to the next. The filter
    // asks for a connection, not for loading, so participants still loading receive broadcasts
    // too.
    mSendTo.clear();
    for (const Player* player : mPlayerOrder) {
        if (player->getClientID() != -1) mSendTo.push_back(player->getClientID());
    }
    outbox->sendDataToClients(mSendTo.data(), static_cast<Int32>(mSendTo.size()), data, length);
}

std::vector<Int32> Game::connectedClients() const {
    std::vector<Int32> clients;
    for (const auto& entry : mPlayers) {
        if (entry.second.getClientID() != -1) clients.push_back(entry.second.getClientID());
    }
    return clients;
}

// Sends a fixed header followed by the serialized description. Without a current actor the header
// keeps position (0, 0) and direction (0, 1).
void Game::notifyCreatePlayer(Int32 playerIndex, const BattleGame::PlayerDesc& desc,
                              const std::vector<Int32>& clients) {
    S2CCreatePlayer header{S2C_CreatePlayer, playerIndex, 0.0f, 0.0f, 0.0f, 1.0f};
    Player* player = getPlayer(playerIndex);
    Actor* actor = player != nullptr ? getActor(player->getCurActor()) : nullptr;
    if (actor != nullptr) {
        header.mCurX = actor->getPosition().mX;
        header.mCurY = actor->getPosition().mY;
        header.mDirX = actor->getOrientation().mX;
        header.mDirY = actor->getOrientation().mY;
    }
    std::vector<char> buffer(kMessageBufferSize);
    std::memcpy(buffer.data(), &header, sizeof(header));
    Int32 offset = sizeof(header);
    // Writing goes on behind the header, and offset ends up as the length of the whole message. If
    // the description does not fit, no client gets anything, not even the header.
    if (!BattleGame::serializePlayer(desc, buffer.data(), static_cast<Int32>(buffer.size()),
                                     offset)) {
        mLogger.error("Participant %s of game %d does not fit S2CCreatePlayer.",
                      Engine::StringUtils::logText(desc.mUUID).c_str(), mGameIndex);
        return;
    }
    for (Int32 clientID : clients) sendDataToPlayer(clientID, buffer.data(), offset);
}

void Game::notifyRemovePlayer(Int32 playerIndex) {
    const S2CRemovePlayer remove{S2C_RemovePlayer, playerIndex};
    sendDataToAllPlayer(bytesOf(remove), sizeof(remove));
}

void Game::notifySwitchActor(Int32 playerIndex, Int32 actorClass) {
    const S2CSwitchActor change{S2C_SwitchActor, playerIndex, actorClass};
    sendDataToAllPlayer(bytesOf(change), sizeof(change));
}

void Game::notifyCastSkill(Int32 playerIndex, Int32 skillID, const Vector2& position,
                           const Vector2& direction) {
    const S2CCastSkill cast{S2C_CastSkill, playerIndex,  skillID,     position.mX,
                            position.mY,   direction.mX, direction.mY};
    sendDataToAllPlayer(bytesOf(cast), sizeof(cast));
}

void Game::notifyDamage(Int32 casterIndex, Int32 targetIndex, Int32 skillID, Int32 curHP,
                        Int32 damage, bool critical) {
    // The record takes damage before curHP, the reverse of the parameters. Both are Int32, so the
    // compiler would not notice a swap.
    const S2CNotifyDamage notice{S2C_NotifyDamage,
                                 casterIndex,
                                 targetIndex,
                                 skillID,
                                 damage,
                                 curHP,
                                 static_cast<Engine::Int8>(critical)};
    sendDataToAllPlayer(bytesOf(notice), sizeof(notice));
}

void Game::notifyHeal(Int32 casterIndex, Int32 targetIndex, Int32 skillID, Int32 curHP, Int32 heal,
                      bool critical) {
    // As in notifyDamage(), the amount comes before the remaining HP in the record.
    const S2CNotifyHeal notice{S2C_NotifyHeal,
                               casterIndex,
                               targetIndex,
                               skillID,
                               heal,
                               curHP,
                               static_cast<Engine::Int8>(critical)};
    sendDataToAllPlayer(bytesOf(notice), sizeof(notice));
}

void Game::notifyDefenseState(Int32 casterIndex, Int32 targetIndex, Int32 state) {
    // The state travels in 8 bits, so it has to lie between -128 and 127.
    const S2CNotifyDefenseState notice{S2C_NotifyDefenseState, casterIndex, targetIndex,
                                       static_cast<Engine::Int8>(state)};
    sendDataToAllPlayer(bytesOf(notice), sizeof(notice));
}

void Game::notifyGameData(const std::vector<Int32>& clients) {
    const S2CNotifyGameData data{S2C_NotifyGameData, mCurContestCampID, mCurContestProgress,
                                 mMaxContestPoint, mCurOccupationalCampID};
    for (Int32 clientID : clients) sendDataToPlayer(clientID, bytesOf(data), sizeof(data));
}

// Goes to the participant's own client only, unlike the broadcasts around it.
void Game::notifyCooldown(Int32 playerIndex, Int32 actorClass, Int32 skillID, Int32 cooldownTime) {
    Player* player = getPlayer(playerIndex);
    if (player == nullptr) return;
    const S2CNotifyCooldown notice{S2C_NotifyCooldown, playerIndex, actorClass, skillID,
                                   cooldownTime};
    sendDataToPlayer(player->getClientID(), bytesOf(notice), sizeof(notice));
}

// Asks the broker about a revive, naming the victim and the recorded killer. The participant must
// still be in the battle, since its names are read here. Time is sent in whole seconds, rounded
// down: 11000 ms becomes 11, and 1999 would become 1.
void Game::notifyNeedRevive(Int32 playerIndex, Int64 timeLeft) {
    Player* player = getPlayer(playerIndex);
    if (player == nullptr) return;
    const BC2SPlayerRequestRevive header{BC2S_PlayerRequestRevive,
                                         mWorldhostID,
                                         mGameIndex,
                                         static_cast<Int32>(timeLeft / 1000),
                                         static_cast<Int32>(player->getUUID().size()),
                                         static_cast<Int32>(player->getKillerName().size()),
                                         static_cast<Int32>(player->getKillerGuildName().size())};
    std::vector<char> buffer(kMessageBufferSize, 0);
    const Int32 n = composeWithTexts(
        buffer.data(), buffer.size(), header,
        {&player->getUUID(), &player->getKillerName(), &player->getKillerGuildName()});
    sendToManager(buffer.data(), n);
}

// Reports the death to the broker by uuid; clients get theirs from notifyRemovePlayer().
void Game::notifyWHRemovePlayer(Int32 playerIndex) {
    Player* player = getPlayer(playerIndex);
    if (player == nullptr) return;
    const BC2SPlayerDead header{BC2S_PlayerDead, mWorldhostID, mGameIndex,
                                static_cast<Int32>(player->getUUID().size())};
    std::vector<char> buffer(kMessageBufferSize, 0);
    sendToManager(buffer.data(),
                  composeWithTexts(buffer.data(), buffer.size(), header, {&player->getUUID()}));
}

// Tells the clients by participant index, then the broker by uuid. An unknown target sends nothing
// at all.
void Game::notifyActorDead(Int32 casterIndex, Int32 targetIndex, Int32 actorClass) {
    Player* target = getPlayer(targetIndex);
    if (target == nullptr) return;
    const S2CNotifyActorDead notice{S2C_NotifyActorDead, targetIndex, actorClass, casterIndex};
    sendDataToAllPlayer(bytesOf(notice), sizeof(notice));
    Player* killer = getPlayer(casterIndex);
    // The caster may no longer be in the battle. The broker then gets an empty uuid of length 0,
    // while clients still receive casterIndex as given.
    const std::string killerUUID = killer != nullptr ? killer->getUUID() : std::string();
    const BC2SActorDead header{BC2S_ActorDead,
                               mWorldhostID,
                               mGameIndex,
                               actorClass,
                               static_cast<Int32>(target->getUUID().size()),
                               static_cast<Int32>(killerUUID.size())};
    std::vector<char> buffer(kMessageBufferSize, 0);
    sendToManager(buffer.data(), composeWithTexts(buffer.data(), buffer.size(), header,
                                                  {&target->getUUID(), &killerUUID}));
}
