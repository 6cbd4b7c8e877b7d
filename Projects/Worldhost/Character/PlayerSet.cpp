/*
 * Keeps a fixed pool of players, hands out its slots by index and finds the occupied ones by UUID,
 * name, or account and creation server. initPlayers() has to run first, since without free slots
 * every add is refused. addBlankPlayer() and removePlayer() are the pair that keeps the used
 * flags, the free list and the three lookups in step. A new character goes through addPlayer(),
 * which takes a blank slot, sets the starting values and has createRoleToPlayer() make and equip
 * its roles. Roles, pets and items live in pools of their own and are referred to by index.
 */
#include "Projects/Worldhost/Character/PlayerSet.h"

#include <cstdlib>
#include <iterator>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Scenes/MapSet.h"
#include "Projects/Worldhost/Script/PlayerProxy.h"

namespace {

PlayerSet* gInstance = nullptr;

const char kModule[] = "player";
const char kClass[] = "Player";

// The first two roles of a new character, made in this order: the last one made is current.
const Engine::Int32 kFirstJobs[] = {2, 1};

// A role's starting equipment by job: item ids, the type being id / kItemTypeDivisor.
const char* startingItems(Engine::Int32 job) {
    switch (job) {
        case 1:
            return "11011011";
        case 2:
            return "11012011";
        case 3:
            return "11013011,22013011,22023011,22033011,22043011,22053011,22063011";
        default:
            return "";
    }
}
// Integer division leaves the first digit of an eight-digit id: 11011011 gives type 1 and 22013011
// gives type 2.
const Engine::Int32 kItemTypeDivisor = 10000000;
const Engine::Int32 kRoleTemplateJobFactor = 1000;
const Engine::Int32 kFirstPetLevel = 1;

}  // namespace

PlayerSet::PlayerSet() : mLogger("PlayerSet") { gInstance = this; }

// The players are released while getInstance() still answers, so code that runs during their
// removal can reach the set.
PlayerSet::~PlayerSet() {
    clearPlayers();
    // A set constructed later has taken over the pointer and must keep it.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

PlayerSet* PlayerSet::getInstance() { return gInstance; }

// Works only on an empty pool, because slot numbers are handed out as indexes into mPlayers and
// must keep their meaning.
bool PlayerSet::initPlayers(Engine::Int32 maxPlayers) {
    if (maxPlayers <= 0 || !mPlayers.empty()) {
        mLogger.error("Invalid player pool size %d.", maxPlayers);
        return false;
    }
    mPlayers.reserve(static_cast<size_t>(maxPlayers));
    for (Engine::Int32 i = 0; i < maxPlayers; ++i) {
        mPlayers.push_back(std::make_unique<Player>());
        // Filled from the highest slot down because slots are taken from the back: a pool of 3
        // holds 2, 1, 0 and hands out slot 0 first.
        mFree.push_back(maxPlayers - 1 - i);
    }
    mUsed.assign(static_cast<size_t>(maxPlayers), false);
    return true;
}

void PlayerSet::clearPlayers() {
    // Every slot goes through removePlayer() before the vectors are emptied, since that method
    // needs the used flags and the player objects. The slots it puts back on the free list are
    // then dropped with the rest.
    for (Engine::Int32 i = 0; i < getTotal(); ++i) {
        removePlayer(i);
    }
    mPlayers.clear();
    mUsed.clear();
    mFree.clear();
    mByUUID.clear();
    mByName.clear();
    mByAccount.clear();
}

Engine::UInt32 PlayerSet::hash(const char* name) {
    return name != nullptr ? Engine::hashString(name) : 0;
}

// All refusals come before a slot is taken, so a rejected call leaves the pool as it was. The new
// player is entered in the lookups only after its twin exists.
Engine::Int32 PlayerSet::addBlankPlayer(Engine::Int32 serverID, const char* uuid,
                                        const char* account, const char* name) {
    if (uuid == nullptr || name == nullptr || mFree.empty()) {
        return -1;
    }
    if (mByUUID.count(uuid) != 0) {
        mLogger.log("Same uuid: %s", Engine::StringUtils::logText(uuid).c_str());
        return -1;
    }
    if (mByName.count(name) != 0) {
        mLogger.log("Same name: %s", Engine::StringUtils::logText(name).c_str());
        return -1;
    }
    // A std::string must not be built from a null pointer, so a null account is replaced first.
    const std::string accountKey = account != nullptr ? account : "";
    auto accountEntry = mByAccount.find(accountKey);
    // An account may have one player per creation server: with one on server 1 it can still get
    // one on server 2, but not a second on server 1.
    if (accountEntry != mByAccount.end() && accountEntry->second.count(serverID) != 0) {
        mLogger.log("Same account: %s", Engine::StringUtils::logText(accountKey).c_str());
        return -1;
    }
    // Take the slot before the twin is made: its script constructor may run world code.
    Engine::Int32 index = mFree.back();
    mFree.pop_back();
    Player* player = mPlayers[static_cast<size_t>(index)].get();
    if (Py_IsInitialized() && !player->tryCreatePyObject(kModule, kClass)) {
        mLogger.error("Creating the script object of player %s failed.",
                      Engine::StringUtils::logText(name).c_str());
        // Neither the used flag nor the lookups have been touched yet, so clearing the player and
        // returning the slot undoes everything.
        player->clear();
        mFree.push_back(index);
        return -1;
    }
    mUsed[static_cast<size_t>(index)] = true;
    player->setIndex(index);
    player->setOldServerID(serverID);
    player->setUUID(uuid);
    player->setAccount(account);
    player->setName(name);
    // Has to follow setName(), as the hash is taken from the name the player now holds.
    player->setHash(hash(player->getName()));
    // The keys are read back from the player because removePlayer() erases by the same getters.
    mByUUID[player->getUUID()] = index;
    mByName[player->getName()] = index;
    mByAccount[accountKey][serverID] = index;
    mUUIDToName[player->getUUID()] = player->getName();
    mNameToUUID[player->getName()] = player->getUUID();
    return index;
}

// Undoes addBlankPlayer(): the maps let go of the index first, then the slot is marked free, the
// lookups are cleaned and the player is emptied. Calling it again for the same slot does nothing
// until the slot is taken anew.
void PlayerSet::removePlayer(Engine::Int32 index) {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return;
    }
    Player* player = mPlayers[static_cast<size_t>(index)].get();
    // The slot is reused: no map line may go on naming it.
    if (MapSet* maps = MapSet::getInstance()) {
        for (auto& entry : maps->getAllMaps()) entry.second->removePlayer(index);
    }
    // From here getPlayer() answers null for this index, even while the player is still being
    // cleared.
    mUsed[static_cast<size_t>(index)] = false;
    mByUUID.erase(player->getUUID());
    mByName.erase(player->getName());
    // The key is the creation server id given when the slot was taken; the loader may set the
    // player's own server id differently afterwards.
    auto accountEntry = mByAccount.find(player->getAccount());
    if (accountEntry != mByAccount.end()) {
        for (auto entry = accountEntry->second.begin(); entry != accountEntry->second.end();) {
            // Erasing invalidates the iterator, so the loop goes on from the one erase() returns.
            entry = entry->second == index ? accountEntry->second.erase(entry) : std::next(entry);
        }
    }
    // Must come after the lookups are cleaned, since their keys are read from the player.
    player->clear();
    mFree.push_back(index);
}

// The Player object of a free slot still exists, so the used flag, not the pointer, decides
// whether there is a player to hand out.
Player* PlayerSet::getPlayer(Engine::Int32 index) const {
    if (index < 0 || index >= getTotal() || !mUsed[static_cast<size_t>(index)]) {
        return nullptr;
    }
    return mPlayers[static_cast<size_t>(index)].get();
}

Player* PlayerSet::getPlayerByUUID(const char* uuid) const {
    if (uuid == nullptr) {
        return nullptr;
    }
    auto found = mByUUID.find(uuid);
    return found != mByUUID.end() ? getPlayer(found->second) : nullptr;
}

Player* PlayerSet::getPlayerByName(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mByName.find(name);
    return found != mByName.end() ? getPlayer(found->second) : nullptr;
}

Player* PlayerSet::getPlayerByAccount(const char* account, Engine::Int32 serverID) const {
    if (account == nullptr) return nullptr;
    auto found = mByAccount.find(account);
    if (found == mByAccount.end()) return nullptr;
    auto server = found->second.find(serverID);
    return server != found->second.end() ? getPlayer(server->second) : nullptr;
}

// The pointer refers to the string inside the map. A caller that keeps it should copy the text, as
// a later player with the same UUID overwrites the entry.
const char* PlayerSet::getNameByUUID(const char* uuid) const {
    if (uuid == nullptr) return nullptr;
    auto found = mUUIDToName.find(uuid);
    return found != mUUIDToName.end() ? found->second.c_str() : nullptr;
}

const char* PlayerSet::getUUIDByName(const char* name) const {
    if (name == nullptr) return nullptr;
    auto found = mNameToUUID.find(name);
    return found != mNameToUUID.end() ? found->second.c_str() : nullptr;
}

// An unknown or null key finds no player and the call does nothing; the same holds for the two
// removals below.
void PlayerSet::removePlayerByUUID(const char* uuid) {
    if (Player* player = getPlayerByUUID(uuid)) removePlayer(player->getIndex());
}

void PlayerSet::removePlayerByName(const char* name) {
    if (Player* player = getPlayerByName(name)) removePlayer(player->getIndex());
}

void PlayerSet::removePlayerByAccount(const char* account, Engine::Int32 serverID) {
    if (Player* player = getPlayerByAccount(account, serverID)) removePlayer(player->getIndex());
}

// Without a RoleSet no role could be made, so that is checked before a slot is taken. Any failure
// of addBlankPlayer(), a name already in use included, comes back as -1.
Engine::Int32 PlayerSet::addPlayer(Engine::Int32 serverID, const char* account, const char* name) {
    if (RoleSet::getInstance() == nullptr) return -1;
    const std::string uuid = Engine::StringUtils::genUUID();
    const Engine::Int32 index = addBlankPlayer(serverID, uuid.c_str(), account, name);
    if (index < 0) {
        mLogger.error("No more players.");
        return -1;
    }
    Player* player = getPlayer(index);
    if (player == nullptr) {
        mLogger.error("Unknown error when getPlayer.");
        return -1;
    }
    player->setOldServerID(serverID);
    player->setVitality(mInitVitality);
    player->setVigor(mInitVigor);
    player->setEnergy(mInitEnergy);
    // Bounded by the player's largest bag as well, so a configured size beyond it unlocks no slot
    // that does not exist.
    for (Engine::Int32 slot = 0; slot < mInitBagSize && slot < Player::MaxBagSize; ++slot) {
        player->setBagLocked(slot, false);
    }
    for (Engine::Int32 job : kFirstJobs) {
        const Engine::Int32 roleIndex = createRoleToPlayer(index, job);
        // Each role made replaces the one before as current. If job 1 fails, the job 2 role stays
        // current and the character is still created.
        if (roleIndex >= 0) player->setCurRole(roleIndex);
    }
    // A character without a hero cannot play: give the slot back rather than hand it out.
    if (player->getCurRole() < 0) {
        mLogger.error("No role could be made for the new player %s.",
                      Engine::StringUtils::logText(player->getName()).c_str());
        removePlayer(index);
        return -1;
    }
    return index;
}

// Makes the role, attaches it to the player and only then creates the items, because each one
// passes through the player's bag on its way to the role. A failing item is logged and skipped;
// the role is still returned.
Engine::Int32 PlayerSet::createRoleToPlayer(Engine::Int32 playerIndex, Engine::Int32 job) {
    RoleSet* roles = RoleSet::getInstance();
    ItemSet* items = ItemSet::getInstance();
    Player* player = getPlayer(playerIndex);
    if (roles == nullptr || items == nullptr || player == nullptr) return -1;
    const Engine::Int32 roleIndex =
        roles->addRole(job * kRoleTemplateJobFactor + player->getLevel(), nullptr);
    if (roleIndex < 0) {
        mLogger.error("No more role.");
        return -1;
    }
    Role* role = roles->getRole(roleIndex);
    if (role == nullptr) {
        mLogger.error("Unknown error when getRole.");
        return -1;
    }
    if (!player->addRole(roleIndex)) {
        mLogger.error("Add role to player failed.");
        roles->removeRole(roleIndex);
        return -1;
    }
    std::vector<std::string> ids;
    Engine::StringUtils::splitString(startingItems(job), ",", ids);
    for (const std::string& text : ids) {
        // An empty piece would turn into item id 0.
        if (text.empty()) continue;
        const Engine::Int32 itemID = std::atoi(text.c_str());
        const auto type = static_cast<Item::ItemType>(itemID / kItemTypeDivisor);
        // The new index goes straight into getItem(), so the null check below answers for both
        // steps.
        Item* item = items->getItem(items->createItem(type, itemID, nullptr));
        if (item == nullptr) {
            mLogger.error("Create item [%d:%d] failed!", static_cast<Engine::Int32>(type), itemID);
            continue;
        }
        if (!player->addItem(item->getIndex(), nullptr, true)) {
            // An item the player did not accept belongs to nobody and would keep its place in the
            // item pool.
            items->removeItem(item->getIndex());
            mLogger.error("Add item failed!");
            continue;
        }
        // The role puts it on: it leaves the bag for the role's position of its kind.
        (void)role->setEquipment(item);
    }
    // Saved last, once the starting equipment has been dealt with.
    role->saveToDB();
    return roleIndex;
}

// Follows the same steps as a role but without equipment. A pet starts at level 1 whatever the
// player's level, so job 3 gives template 3001.
Engine::Int32 PlayerSet::createPetToPlayer(Engine::Int32 playerIndex, Engine::Int32 job) {
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr || getPlayer(playerIndex) == nullptr) return -1;
    Player* player = getPlayer(playerIndex);
    const Engine::Int32 petIndex =
        pets->addPet(job * kRoleTemplateJobFactor + kFirstPetLevel, nullptr);
    if (petIndex < 0) {
        mLogger.error("No more pet.");
        return -1;
    }
    Pet* pet = pets->getPet(petIndex);
    if (pet == nullptr) {
        mLogger.error("Unknown error when getPet.");
        return -1;
    }
    if (!player->addPet(petIndex)) {
        mLogger.error("Add pet to player failed.");
        pets->removePet(petIndex);
        return -1;
    }
    pet->saveToDB();
    return petIndex;
}
