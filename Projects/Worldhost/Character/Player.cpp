/*
 * Holds one player's values together with the pool indexes of his roles, pets and bag items. The
 * objects themselves live in RoleSet, PetSet and ItemSet, so the player must hand them back there,
 * which clear does both on reset and on destruction. A set call stores a bounded value silently,
 * while an add call on a notified value also reports the change to WorldOutbox. While mLoading is
 * set those reports are held back. Roles and pets are entered in several maps at once, which have
 * to agree with each other.
 */
#include "Projects/Worldhost/Character/Player.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"
#include "Projects/Worldhost/Script/PyText.h"
#include "Projects/Worldhost/Tools.h"
#include "Projects/Worldhost/WorldOutbox.h"

namespace {

// Releases from the item pool what a role wears and the stones in its caskets. They are the
// player's items as much as his bag is, and a pool slot never given back is lost for good.
void releaseWornItems(Role* role, ItemSet& items) {
    // An index kept in the player's maps may no longer resolve to a role; there is then nothing to
    // read the worn items from.
    if (role == nullptr) return;
    for (const auto& casket : role->getCasketInfo()) {
        for (const Role::RoleStoneInfo& stone : casket.second.mStones) {
            items.removeItem(stone.mStoneIndex);
        }
    }
    for (Engine::Int32 position = 0; position < Role::EP_Count; ++position) {
        items.removeItem(role->getEquipmentIndex(position));
    }
}

}  // namespace

Player::Player()
    : mLoading(false),
      mFighting(false),
      mHash(0),
      mIndex(-1),
      mOldServerID(0),
      mUUID(),
      mAccount(),
      mName(),
      mGuildName(),
      mChannel(0),
      mClientID(-1),
      mIcon(0),
      mVitality(0),
      mVigor(0),
      mExperience(0),
      mLevel(1),
      mVipLevel(0),
      mMoney(0),
      mGoldMoney(0),
      mGoldMoneyPurchased(0),
      mEnergy(0),
      mSpar(0),
      mCreateTime(0),
      mLoginTime(0),
      mLogoutTime(0),
      mPlayedTime(0),
      mSceneID(0),
      mSceneTime(0),
      mMapPosX(0),
      mMapPosY(0),
      mBattleID(1),
      mCurRoleIndex(-1),
      mTopRoleJob(0),
      mArenaPoint(0),
      mSingleBossPoint(0),
      mForbiddenLogin(0),
      mForbiddenChat(0),
      mTitleBuff(10),
      mTitleBuffPPH(10) {}

Player::~Player() { clear(); }

// Brings the object back to an unused state and returns what it holds to the pools. The plain
// values go first, then roles, pets and bag items, each pool being skipped when its set does not
// exist.
void Player::clear() {
    mLoading = false;
    mFighting = false;
    mHash = 0;
    mIndex = -1;
    mUUID[0] = '\0';
    mAccount[0] = '\0';
    mName[0] = '\0';
    mGuildName[0] = '\0';
    mChannel = 0;
    mClientID = -1;
    mIcon = 0;
    mVitality = 0;
    mVigor = 0;
    mExperience = 0;
    mLevel = 1;
    mVipLevel = 0;
    mMoney = 0;
    mGoldMoney = 0;
    mGoldMoneyPurchased = 0;
    mEnergy = 0;
    mSpar = 0;
    mCreateTime = 0;
    mLoginTime = 0;
    mLogoutTime = 0;
    mPlayedTime = 0;
    mSceneID = 0;
    mSceneTime = 0;
    mBattleID = 1;
    mCurRoleIndex = -1;
    mTopRoleJob = 0;

    if (RoleSet* roles = RoleSet::getInstance()) {
        if (ItemSet* items = ItemSet::getInstance()) {
            // The worn items can be found only through the role, so this pass has to finish before
            // the next loop removes the roles. In the other order the item indexes would be lost
            // and their pool slots never released.
            for (const auto& entry : mRoles) releaseWornItems(roles->getRole(entry.second), *items);
        }
        for (const auto& entry : mRoles) roles->removeRole(entry.second);
    }
    mRoles.clear();
    mRolesByIndex.clear();
    mRolesByUUID.clear();
    if (PetSet* pets = PetSet::getInstance()) {
        for (const auto& entry : mPets) pets->removePet(entry.second);
    }
    mPets.clear();
    mPetsByIndex.clear();
    mPetsByUUID.clear();
    mPetsOrder.clear();
    ItemSet* items = ItemSet::getInstance();
    for (BagItem& slot : mBagItems) {
        if (items != nullptr && slot.mItemIndex != -1) items->removeItem(slot.mItemIndex);
        // Each slot ends empty (-1) and locked, even when there is no item pool to give the item
        // back to.
        slot.mItemIndex = -1;
        slot.mLocked = true;
    }
    mItemsByIndex.clear();
    mArenaPoint = 0;
    mSingleBossPoint = 0;
    mBuyNumInfo.clear();
    mForbiddenLogin = 0;
    mForbiddenChat = 0;
    mRandomCount.clear();
    mRandomCD.clear();
    mScienceBuff.clear();
    mTitleBuff.clear();
    mTitleBuffPPH.clear();
    destroyPyObject();
}

// These setters pass sizeof of the member as the limit for the copy, which is the capacity only
// while the members stay arrays; changed to pointers, they would pass the size of a pointer.
void Player::setUUID(const char* uuid) { copyTextField(mUUID, sizeof(mUUID), uuid); }
void Player::setAccount(const char* account) { copyTextField(mAccount, sizeof(mAccount), account); }
void Player::setName(const char* name) { copyTextField(mName, sizeof(mName), name); }
void Player::setGuildName(const char* guildName) {
    copyTextField(mGuildName, sizeof(mGuildName), guildName);
}

bool Player::isForbiddenLogin() const {
    return isForbiddenLogin(static_cast<Engine::Int32>(std::time(nullptr)));
}
bool Player::isForbiddenChat() const {
    return isForbiddenChat(static_cast<Engine::Int32>(std::time(nullptr)));
}

namespace {

// Lottery kinds and their free draws.
const Engine::Int32 kRandomKindCount = 4;
// Indexed by kind - 1, because kinds count from 1: kind 2 starts with 3 draws, the others with 5.
// A new kind needs both a higher kRandomKindCount and an entry here.
const Engine::Int32 kInitialDraws[kRandomKindCount] = {5, 3, 5, 5};
// The kinds refilled at each day change, and their refill.
const Engine::Int32 kDailyKinds[] = {1, 3};
const Engine::Int32 kDailyDraws = 5;

// Looks up with find so that reading an unknown key gives 0 without adding it to the map, which
// would otherwise show up in the text made from that map.
Engine::Int32 valueOf(const std::map<Engine::Int32, Engine::Int32>& map, Engine::Int32 key) {
    auto found = map.find(key);
    return found != map.end() ? found->second : 0;
}

}  // namespace

Engine::Int32 Player::getRandomCount(Engine::Int32 type) const {
    return valueOf(mRandomCount, type);
}
Engine::Int32 Player::getRandomCD(Engine::Int32 type) const { return valueOf(mRandomCD, type); }

void Player::initRandom() {
    for (Engine::Int32 kind = 1; kind <= kRandomKindCount; ++kind) {
        mRandomCount[kind] = kInitialDraws[kind - 1];
        mRandomCD[kind] = 0;
    }
}

// Sets the count instead of adding to it, so unused draws do not pile up: kind 1 with 2 draws left
// has 5 afterwards, not 7. Kinds 2 and 4 keep their counts and cooldowns.
void Player::resetRandom() {
    for (Engine::Int32 kind : kDailyKinds) {
        mRandomCount[kind] = kDailyDraws;
        mRandomCD[kind] = 0;
    }
}

std::string Player::getRandomCountStr() const { return map2str(mRandomCount); }
std::string Player::getRandomCDStr() const { return map2str(mRandomCD); }

// The result of the save is dropped, here and in saveAllToDB, so a caller cannot learn from either
// that the save failed or that there was no GameDB.
void Player::saveToDB() {
    if (GameDB* db = GameDB::getInstance()) (void)db->savePlayerOnly(mClientID, this);
}

void Player::saveAllToDB() {
    if (GameDB* db = GameDB::getInstance()) (void)db->savePlayer(mClientID, this);
}

// Bounded values. The sums are taken in 64 bits so that a large delta neither wraps nor
// loses the value.
void Player::setMoney(Engine::Int32 value) { mMoney = clampBounded(value); }
// The event and the notice carry the delta as asked for, not the part that took effect. With 100
// money and a delta of -150 the balance becomes 0, yet both report -150; the notice also carries
// the resulting 0. Callers must check that the player can pay before they charge him.
void Player::addMoney(Engine::Int32 delta) {
    mMoney = clampBounded(static_cast<Engine::Int64>(mMoney) + delta);
    if (mLoading) return;
    // Raised after the new balance is stored, so a handler that reads the player's money sees the
    // result of the change.
    PlayerEvents::raise(MSG_PLAYER_MONEY_CHANGED, this, delta);
    notifyModified(MAT_Money, delta, mMoney);
}

void Player::setGoldMoney(Engine::Int32 value) { mGoldMoney = clampBounded(value); }
void Player::addGoldMoney(Engine::Int32 delta) {
    mGoldMoney = clampBounded(static_cast<Engine::Int64>(mGoldMoney) + delta);
    // Stands before the mLoading test, so spending is raised even during loading, unlike the
    // notice below. The delta is passed with its sign: spending 30 raises -30. Gains raise no
    // event here.
    if (delta < 0) PlayerEvents::raiseGoldMoneyUse(this, delta);
    if (mLoading) return;
    notifyModified(MAT_GoldMoney, delta, mGoldMoney);
}

// Defines a silent setter and an adder that notifies unless the player is loading. The adder sends
// the requested delta and the clamped total, and unlike addMoney and addGoldMoney it raises no
// PlayerEvents event.
#define PLAYER_NOTIFIED_VALUE(Name, member, type)                                 \
    void Player::set##Name(Engine::Int32 value) { member = clampBounded(value); } \
    void Player::add##Name(Engine::Int32 delta) {                                 \
        member = clampBounded(static_cast<Engine::Int64>(member) + delta);        \
        if (!mLoading) notifyModified(type, delta, member);                       \
    }
PLAYER_NOTIFIED_VALUE(GoldMoneyPurchased, mGoldMoneyPurchased, MAT_GoldMoneyPurchased)
PLAYER_NOTIFIED_VALUE(Vitality, mVitality, MAT_Vitality)
PLAYER_NOTIFIED_VALUE(Vigor, mVigor, MAT_Vigor)
PLAYER_NOTIFIED_VALUE(Energy, mEnergy, MAT_Energy)
PLAYER_NOTIFIED_VALUE(Spar, mSpar, MAT_Spar)
PLAYER_NOTIFIED_VALUE(ArenaPoint, mArenaPoint, MAT_ArenaPoint)
PLAYER_NOTIFIED_VALUE(SingleBossPoint, mSingleBossPoint, MAT_BossPoint)
#undef PLAYER_NOTIFIED_VALUE

#define PLAYER_SILENT_VALUE(Name, member)                                         \
    void Player::set##Name(Engine::Int32 value) { member = clampBounded(value); } \
    void Player::add##Name(Engine::Int32 delta) {                                 \
        member = clampBounded(static_cast<Engine::Int64>(member) + delta);        \
    }
PLAYER_SILENT_VALUE(Level, mLevel)
PLAYER_SILENT_VALUE(CreateTime, mCreateTime)
PLAYER_SILENT_VALUE(LoginTime, mLoginTime)
PLAYER_SILENT_VALUE(LogoutTime, mLogoutTime)
PLAYER_SILENT_VALUE(PlayedTime, mPlayedTime)
#undef PLAYER_SILENT_VALUE

void Player::setExperience(Engine::Int32 value) { mExperience = clampBounded(value); }

// Adds to the stored value despite its name: calls with 5 and then 3 raise the buff by 8.
// Repeating a call therefore changes the result, and a negative value takes a buff back.
void Player::setScienceBuff(Engine::Int32 type, Engine::Int32 value) {
    mScienceBuff[type] = saturateInt32(static_cast<Engine::Int64>(mScienceBuff[type]) + value);
}

// Replaces the stored value, unlike setScienceBuff, and keeps it with a base of 100 added: 15 is
// stored as 115 and 0 as 100. Code that reads the map directly must allow for that base.
void Player::setTitleBuffPPH(Engine::Int32 type, Engine::Int32 value) {
    mTitleBuffPPH[type] = saturateInt32(static_cast<Engine::Int64>(value) + 100);
}

// The value is the change and absValue the total after it. Without an outbox the notice is
// dropped, but the player's value has already changed.
void Player::notifyModified(ModifiedAttributeType type, Engine::Int32 value,
                            Engine::Int32 absValue) {
    if (WorldOutbox* out = WorldOutbox::getInstance())
        out->notifyModified(this, type, value, absValue);
}

void Player::notifyAddItem(Engine::Int32 clientID, Engine::Int32 type, Item* item,
                           Engine::Int32 index) {
    if (WorldOutbox* out = WorldOutbox::getInstance())
        out->notifyAddItem(clientID, type, item, index);
}

// Accepts one role per role id. When it returns false no map has changed, so the player does not
// hold the role and clear will not release it; that stays with the caller.
bool Player::addRole(Engine::Int32 roleIndex) {
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr ? roles->getRole(roleIndex) : nullptr;
    if (role == nullptr || mRoles.count(role->getID()) != 0) return false;
    // The role gets the owner's UUID and hash as they are now, so both must be set on the player
    // before his roles are added.
    role->setPlayerUUID(mUUID);
    role->setHash(mHash);
    // The three maps describe the same role by id, by pool index and by UUID. They must change
    // together, or the lookups would disagree about which roles the player has.
    mRoles[role->getID()] = roleIndex;
    mRolesByIndex[roleIndex] = role->getID();
    mRolesByUUID[role->getUUID()] = roleIndex;
    return true;
}

bool Player::hasRoleByUUID(const char* uuid) const {
    return uuid != nullptr && mRolesByUUID.count(uuid) != 0;
}

bool Player::hasRoleByJob(Engine::Int32 job) const {
    RoleSet* roles = RoleSet::getInstance();
    if (roles == nullptr) return false;
    // No map is keyed by job, so each role is fetched from the pool and asked; an index that no
    // longer resolves is passed over.
    for (const auto& entry : mRoles) {
        Role* role = roles->getRole(entry.second);
        if (role != nullptr && role->getJob() == job) return true;
    }
    return false;
}

Engine::Int32 Player::getRoleByID(Engine::Int32 roleID) const {
    auto found = mRoles.find(roleID);
    // -1 stands for no role, the same mark mCurRoleIndex uses, so test for it before using the
    // result as a pool index.
    return found != mRoles.end() ? found->second : -1;
}

Engine::Int32 Player::getRoleByUUID(const char* uuid) const {
    if (uuid == nullptr) return -1;
    auto found = mRolesByUUID.find(uuid);
    return found != mRolesByUUID.end() ? found->second : -1;
}

void Player::getRoleList(std::vector<Engine::Int32>& roleIndexList) const {
    // Appends without clearing, so a list that is reused keeps its earlier entries.
    for (const auto& entry : mRoles) roleIndexList.push_back(entry.second);
}

// Follows the same rules as addRole: one pet per pet id, nothing changed on false, and the owner's
// UUID and hash copied at this moment.
bool Player::addPet(Engine::Int32 petIndex) {
    PetSet* pets = PetSet::getInstance();
    Pet* pet = pets != nullptr ? pets->getPet(petIndex) : nullptr;
    if (pet == nullptr || mPets.count(pet->getID()) != 0) return false;
    pet->setPlayerUUID(mUUID);
    pet->setHash(mHash);
    mPets[pet->getID()] = petIndex;
    mPetsByIndex[petIndex] = pet->getID();
    mPetsByUUID[pet->getUUID()] = petIndex;
    return true;
}

bool Player::savePythonData(char* buffer, Engine::Int32& length, Engine::Int32 capacity) {
    // The label naming the player is a temporary string that lives until the call returns, so its
    // pointer must not be kept beyond that.
    return savePyState(buffer, length, capacity, (std::string("player ") + mUUID).c_str());
}

bool Player::loadPythonData(const char* data, Engine::Int32 length) {
    return loadPyState(data, length);
}
