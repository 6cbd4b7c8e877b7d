/*
 * Keeps friendships, waiting requests, player cards and a by-level table of online players in
 * memory. A request is at first only a note under the asked player's name; agreeing removes the
 * note and puts each name into the other's set and into the database, and a removal takes both out
 * again. Of all this, only friendships are written to the database here. The pointers handed out
 * lead into the maps themselves, so they must not be kept across a change.
 */
#include "Projects/Worldhost/Social/FriendManager.h"

#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"

namespace {

// Operation logs of a friend made and of a friend removed.
constexpr Engine::Int32 kLogFriendAdded = 47;
constexpr Engine::Int32 kLogFriendRemoved = 48;

Player* loadedPlayer(const char* name) {
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr ? players->getPlayerByName(name) : nullptr;
}

}  // namespace

FriendManager* FriendManager::mInstance = nullptr;

// The manager built last is the one getInstance returns. Request times are read through mClock.
FriendManager::FriendManager() : mClock([] { return std::time(nullptr); }) { mInstance = this; }

FriendManager::~FriendManager() {
    // A manager built later keeps its place when an older one goes.
    if (mInstance == this) mInstance = nullptr;
}

FriendManager* FriendManager::getInstance() { return mInstance; }

// An entry already there under the same level and name keeps its old index, as emplace does not
// overwrite.
void FriendManager::addOnline(Player* player) {
    if (player == nullptr) return;
    (void)mOnlines[player->getLevel()].emplace(player->getName(), player->getIndex());
}

// Looks only under the present level, so it has to run before that level changes.
void FriendManager::removeOnline(Player* player) {
    if (player == nullptr) return;
    auto level = mOnlines.find(player->getLevel());
    if (level == mOnlines.end()) return;
    level->second.erase(player->getName());
    if (level->second.empty()) mOnlines.erase(level);
}

// Meant to follow a rise of exactly one level: at 31 it clears the entry under 30 and adds one
// under 31.
void FriendManager::updateOnline(Player* player) {
    if (player == nullptr) return;
    auto below = mOnlines.find(player->getLevel() - 1);
    if (below != mOnlines.end()) {
        below->second.erase(player->getName());
        if (below->second.empty()) mOnlines.erase(below);
    }
    addOnline(player);
}

// The card is a copy, so friend lists can still show the player after he is unloaded.
void FriendManager::handlePlayerUpdated(Player* player) {
    if (player == nullptr) return;
    Info info;
    info.mUUID = player->getUUID();
    info.mAccount = player->getAccount();
    info.mName = player->getName();
    info.mGuildName = player->getGuildName();
    info.mIcon = static_cast<Engine::Int8>(player->getIcon());
    info.mLevel = static_cast<Engine::Int16>(player->getLevel());
    info.mVipLevel = static_cast<Engine::Int16>(player->getVipLevel());
    info.mBattlePoint = player->getBattlePoint(false);
    addInfo(info);
}

bool FriendManager::isFriend(const char* srcName, const char* dstName) const {
    const std::set<std::string>* friends = getFriends(srcName);
    return friends != nullptr && dstName != nullptr && friends->count(dstName) != 0;
}

// The order of the checks decides the answer: a full list gives Err_Max even for someone already a
// friend. Success only leaves a request with the other player; mFriends changes in agreeFriend.
Error FriendManager::addFriend(Engine::Int32 vipLevel, const char* name, const char* otherName) {
    VipManager* vip = VipManager::getInstance();
    if (vip == nullptr || name == nullptr) return Err_Unknown;
    if (otherName == nullptr || otherName[0] == '\0') return Err_NotExist;
    if (std::string(name) == otherName) return Err_Cannot;
    if (const std::set<std::string>* friends = getFriends(name)) {
        const Engine::Int32 maxNum = vip->getBuyNum(VipManager::BNT_MaxFriendNum, vipLevel);
        if (static_cast<Engine::Int32>(friends->size()) >= maxNum) return Err_Max;
        if (friends->count(otherName) != 0) return Err_HaveThis;
    }
    addMessage(name, otherName);
    return Err_Ok;
}

Error FriendManager::agreeFriend(bool agree, const char* name, const char* otherName) {
    // removeMessage stands last because it changes the list, so it runs only once the other
    // conditions hold. It also proves that the request existed: a second answer gets Err_Unknown.
    if (GameDB::getInstance() == nullptr || name == nullptr || otherName == nullptr ||
        name[0] == '\0' || otherName[0] == '\0' || !removeMessage(name, otherName)) {
        return Err_Unknown;
    }
    if (!agree) return Err_Ok;
    // Both directions are stored, since isFriend and getFriendNum read one player's set only.
    addFriendOnly(name, otherName);
    addFriendOnly(otherName, name);
    GameDB* db = GameDB::getInstance();
    (void)db->addFriend(name, otherName);
    (void)db->addFriend(otherName, name);
    Player* answerer = loadedPlayer(name);
    if (answerer != nullptr) answerer->notifyModified(MAT_AddFriend, 0, 0);
    if (Player* requester = loadedPlayer(otherName)) requester->notifyModified(MAT_AddFriend, 0, 0);
    if (answerer != nullptr) {
        // Read after the insertion, so a fifth friend logs 4 and 5.
        const Engine::Int32 count = getFriendNum(name);
        dbLog(answerer->getAccount(), answerer->getName(), answerer->getLevel(),
              answerer->getVipLevel(), kLogFriendAdded, count - 1, count, 0, 0, "", "NULL");
    }
    (void)removeMessage(otherName, name);
    // Had both players asked each other, the opposite request was dropped just above; one answer
    // settles both.
    return Err_Ok;
}

void FriendManager::addFriendOnly(const char* name, const char* otherName) {
    mFriends[name].insert(otherName);
}

Error FriendManager::removeFriend(const char* name, const char* otherName) {
    if (name == nullptr || otherName == nullptr) return Err_Failed;
    auto own = mFriends.find(name);
    // The erase is also the test: if the name was not in the set, nothing has changed and the
    // database is left alone.
    if (own == mFriends.end() || own->second.erase(otherName) == 0) return Err_Failed;
    GameDB* db = GameDB::getInstance();
    if (db != nullptr) (void)db->removeFriend(name, otherName);
    auto other = mFriends.find(otherName);
    // The opposite row is deleted only if that set held the name; its absence does not fail the
    // call.
    if (other != mFriends.end() && other->second.erase(name) != 0 && db != nullptr)
        (void)db->removeFriend(otherName, name);
    if (Player* player = loadedPlayer(name)) {
        // Read after the erase, so going from 5 to 4 logs 5 and 4. An emptied set stays in
        // mFriends, so getFriends can return an empty set as well as null.
        const Engine::Int32 count = getFriendNum(name);
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kLogFriendRemoved, count + 1, count, 0, 0, "", "NULL");
    }
    return Err_Ok;
}

Engine::Int32 FriendManager::getFriendNum(const char* name) const {
    const std::set<std::string>* friends = getFriends(name);
    return friends != nullptr ? static_cast<Engine::Int32>(friends->size()) : 0;
}

// Filed under the asked player, with the asker inside. Asking again keeps the first time.
void FriendManager::addMessage(const char* name, const char* otherName) {
    (void)mMessages[otherName].emplace(name, static_cast<Engine::Int32>(mClock()));
}

// Takes the names the other way round from addMessage: what addMessage(A, B) files,
// removeMessage(B, A) removes.
bool FriendManager::removeMessage(const char* name, const char* otherName) {
    auto list = mMessages.find(name);
    if (list == mMessages.end() || list->second.erase(otherName) == 0) return false;
    if (list->second.empty()) mMessages.erase(list);
    return true;
}

// True when name has asked otherName, as the list read is the asked player's.
bool FriendManager::isInMessage(const char* name, const char* otherName) const {
    const Messages* list = getAllMessage(otherName);
    return list != nullptr && list->count(name) != 0;
}

bool FriendManager::haveMessage(const char* name) const {
    const Messages* list = getAllMessage(name);
    return list != nullptr && !list->empty();
}

const std::set<std::string>* FriendManager::getFriends(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mFriends.find(name);
    return found == mFriends.end() ? nullptr : &found->second;
}

// Gives null once the last request is gone, because removeMessage erases the emptied list; a
// pointer taken earlier is then invalid.
const FriendManager::Messages* FriendManager::getAllMessage(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mMessages.find(name);
    return found == mMessages.end() ? nullptr : &found->second;
}

void FriendManager::addInfo(Info& info) {
    // Both maps are written together, so a name found by UUID has a card under it.
    mInfos[info.mName] = info;
    mNamesByUUID[info.mUUID] = info.mName;
}

const FriendManager::Info* FriendManager::getInfo(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mInfos.find(name);
    return found == mInfos.end() ? nullptr : &found->second;
}

std::string FriendManager::getNameByUUID(const char* uuid) const {
    if (uuid == nullptr) return std::string();
    auto found = mNamesByUUID.find(uuid);
    return found == mNamesByUUID.end() ? std::string() : found->second;
}
