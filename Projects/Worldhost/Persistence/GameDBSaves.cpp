// The savers and deletes of world objects: one queued request per row, read from the
// objects' accessors at the moment of the call.

#include <cstring>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Items/Item.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/Pet.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildMember.h"

namespace {

// The client id as the completion gets it back: widened with its sign.
Engine::UInt64 customParamOf(Engine::Int32 clientID) {
    // Client id -1 becomes 0xFFFFFFFFFFFFFFFF here, and cutting that back to 32 bits gives -1
    // again. Positive ids keep their value.
    return static_cast<Engine::UInt64>(static_cast<Engine::Int64>(clientID));
}

}  // namespace

// The buffer is all zeros before each use; only the bytes the last state wrote are cleared,
// which leaves it as a fresh zero-filled buffer would be without touching 2 MiB per row.
template <typename SaveState>
Engine::Int32 GameDB::produceScriptState(const char* kind, const char* key, SaveState save,
                                         bool& ok) {
    // The buffer gets its full size on the first call. Assigning also fills it with zeros, so the
    // used count restarts at 0 and the clearing step below has nothing to do.
    if (mScriptState.size() != static_cast<size_t>(kScriptStateCapacity)) {
        mScriptState.assign(static_cast<size_t>(kScriptStateCapacity), '\0');
        mScriptStateUsed = 0;
    }
    // A previous state of 500 bytes costs a 500-byte clear here. This holds only while a saver
    // reports a length that covers every byte it wrote; a byte written past that length would
    // survive into later states.
    if (mScriptStateUsed > 0) {
        std::memset(mScriptState.data(), 0, static_cast<size_t>(mScriptStateUsed));
    }
    Engine::Int32 length = 0;
    // The callback writes straight into the shared buffer and reports its size through length. It
    // runs before this function returns, so the lambdas of the callers can hold a raw object
    // pointer.
    const bool produced = save(mScriptState.data(), length, kScriptStateCapacity);
    // A length equal to the capacity is accepted. A negative or larger one is treated like a
    // failed save, because the callers pass the returned length on to addParamBlob with this
    // buffer.
    if (!produced || length < 0 || length > kScriptStateCapacity) {
        // An empty state is sent instead: the stored procedure keeps the stored state, since
        // a pickle is never empty.
        mLogger.error("Script state of %s %s not saved; its stored state is kept.", kind,
                      Engine::StringUtils::logText(key != nullptr ? key : "").c_str());
        // After a failure the reported length can't be relied on, so the whole buffer is marked as
        // used and the next call clears all of it.
        mScriptStateUsed = kScriptStateCapacity;
        // The flag is only ever lowered here and never set to true, so each caller must start it
        // at true.
        ok = false;
        return 0;
    }
    // The state stays in the member buffer until the next call overwrites it. Every saver
    // therefore hands it to addParamBlob before another state is produced, and two savers must not
    // run on the same GameDB at once.
    mScriptStateUsed = length;
    return length;
}

// Queues the player row, the purchase counters, the roles, the pets and finally the items, each
// through its own saver. A failure in one row doesn't stop the others; it only turns the result
// false. True means that every request was queued, not that the database has stored it.
bool GameDB::savePlayer(Engine::Int32 clientID, Player* player) {
    ItemSet* items = ItemSet::getInstance();
    RoleSet* roles = RoleSet::getInstance();
    PetSet* pets = PetSet::getInstance();
    // All three sets are checked before the first request, so a missing one leaves nothing queued
    // rather than half a player.
    if (player == nullptr || items == nullptr || roles == nullptr || pets == nullptr) return false;

    bool ok = savePlayerOnly(clientID, player);
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        // The saver stands to the left of && so that it runs even when ok is already false. With
        // the operands swapped, the first failure would silently skip every later row. The loops
        // below follow the same pattern.
        ok = savePlayerBuyNumOnly(clientID, player, type) && ok;
    }

    // Items are queued after the roles and pets: the bag, then what each role wears.
    std::vector<Engine::Int32> itemIndexes;
    // The scan ends at the first locked slot: if slot 3 is the first locked one, only slots 0 to 2
    // are read. savePlayerOnly counts the bag size by the same rule, so the stored size and the
    // saved bag items agree.
    for (Engine::Int32 slot = 0; slot < kBagSlots && !player->isBagLocked(slot); ++slot) {
        const Engine::Int32 index = player->getItem(slot);
        // A negative index means the slot yields no item to save.
        if (index >= 0) itemIndexes.push_back(index);
    }
    std::vector<Engine::Int32> roleIndexes;
    player->getRoleList(roleIndexes);
    for (Engine::Int32 roleIndex : roleIndexes) {
        Role* role = roles->getRole(roleIndex);
        // A listed role that the set can't find is skipped without turning the result false. Pets
        // and items that can't be found are treated the same way below.
        if (role == nullptr) continue;
        for (Engine::Int32 position = Role::EP_Weapon; position < Role::EP_Count; ++position) {
            // Only the index is collected here; the item is looked up again in the item set when
            // the final loop saves it.
            if (Item* worn = role->getEquipment(position)) itemIndexes.push_back(worn->getIndex());
            // Read from the casket map: looking a position up must not give the role a casket.
            const auto casket =
                role->getCasketInfo().find(static_cast<Role::EquipmentPosition>(position));
            // This moves on to the next equipment position, not the next role. The worn item of
            // this position has already been collected above.
            if (casket == role->getCasketInfo().end()) continue;
            for (const Role::RoleStoneInfo& stone : casket->second.mStones) {
                // Both tests are needed: a stone entry can exist in the casket without being
                // valid, and only a non-negative index is worth looking up.
                if (stone.isValid && stone.mStoneIndex >= 0)
                    itemIndexes.push_back(stone.mStoneIndex);
            }
        }
        ok = saveRoleOnly(clientID, role) && ok;
    }

    std::vector<Engine::Int32> petIndexes;
    player->getPetList(petIndexes);
    for (Engine::Int32 petIndex : petIndexes) {
        if (Pet* pet = pets->getPet(petIndex)) ok = savePetOnly(clientID, pet) && ok;
    }

    // The list now holds the bag items first, then for each role the worn item and the stones of
    // each position in turn. The requests are queued in that order.
    for (Engine::Int32 itemIndex : itemIndexes) {
        if (Item* item = items->getItem(itemIndex)) ok = saveItemOnly(clientID, item) && ok;
    }
    return ok;
}

// Shows the pattern shared by the row savers: beginQuery picks the statement, the completion
// callback and the worker, the addParam calls supply the values by position, and endQuery finishes
// the request. Adding, removing or moving a parameter must be matched in the stored procedure.
bool GameDB::savePlayerOnly(Engine::Int32 clientID, Player* player) {
    if (player == nullptr) return false;
    // When the query can't be started, the function leaves before adding parameters or producing
    // the script state.
    if (!beginQuery(ST_SavePlayer, customParamOf(clientID), &onSaveData,
                    getWorkerID(player->getHash()))) {
        return false;
    }
    // Counts the unlocked slots before the first locked one. It is 0 when slot 0 is locked and
    // kBagSlots when none is.
    Engine::Int32 bagSize = 0;
    while (bagSize < kBagSlots && !player->isBagLocked(bagSize)) ++bagSize;
    addParamString(player->getUUID());
    addParamInteger(mServerID);
    addParamInteger(player->getOldServerID());
    addParamString(player->getAccount());
    addParamString(player->getName());
    addParamString(player->getGuildName());
    addParamInteger(player->getChannel());
    addParamInteger(player->getIcon());
    addParamInteger(player->getVitality());
    addParamInteger(player->getVigor());
    addParamInteger(player->getExperience());
    addParamInteger(player->getLevel());
    addParamInteger(player->getVipLevel());
    addParamInteger(bagSize);
    addParamInteger(player->getMoney());
    addParamInteger(player->getGoldMoney());
    addParamInteger(player->getGoldMoneyPurchased());
    addParamInteger(player->getEnergy());
    addParamInteger(player->getSpar());
    addParamInteger(player->getCreateTime());
    addParamInteger(player->getLoginTime());
    addParamInteger(player->getLogoutTime());
    addParamInteger(player->getPlayedTime());
    addParamInteger(player->getSceneID());
    addParamInteger(player->getBattleID());
    addParamInteger(player->getArenaPoint());
    addParamInteger(player->getSingleBossPoint());
    addParamInteger(player->getForbiddenLogin());
    addParamInteger(player->getForbiddenChat());
    addParamString(player->getRandomCountStr().c_str());
    addParamString(player->getRandomCDStr().c_str());
    bool ok = true;
    // The state is produced in its own statement, before the blob is added. The first call
    // allocates the buffer, and C++ doesn't fix the order in which the arguments of one call are
    // evaluated, so data() could otherwise be read too early.
    const Engine::Int32 length = produceScriptState(
        "player", player->getUUID(),
        [player](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return player->savePythonData(buffer, used, capacity);
        },
        ok);
    // After a failed state the length is 0 and the row still goes out with its other columns.
    addParamBlob(mScriptState.data(), length);
    // endQuery comes first so that the request is finished even when the script state failed. A
    // false result can therefore still mean that the row was queued.
    return endQuery() && ok;
}

// Sends one row per purchase type, identified by player UUID and type. It uses the same hash as
// the player row, so both are given to the same worker.
bool GameDB::savePlayerBuyNumOnly(Engine::Int32 clientID, Player* player, Engine::Int32 buyType) {
    if (player == nullptr) return false;
    if (!beginQuery(ST_SavePlayerBuyNum, customParamOf(clientID), &onSaveData,
                    getWorkerID(player->getHash()))) {
        return false;
    }
    addParamString(player->getUUID());
    addParamInteger(buyType);
    addParamInteger(player->getBuyNum(buyType));
    return endQuery();
}

// The userData argument is the client id: savePlayer passes it, and it travels to the completion
// as in the other savers. The role's own hash chooses the worker.
bool GameDB::saveRoleOnly(Engine::Int32 userData, Role* role) {
    if (role == nullptr) return false;
    if (!beginQuery(ST_SaveRole, customParamOf(userData), &onSaveData,
                    getWorkerID(role->getHash()))) {
        return false;
    }
    addParamString(role->getUUID());
    addParamString(role->getPlayerUUID());
    addParamInteger(role->getID());
    addParamInteger(role->getJob());
    addParamInteger(role->getLevel());
    addParamInteger(role->getTrainLifeLv());
    addParamInteger(role->getTrainAttackLv());
    addParamInteger(role->getTrainDefenceLv());
    addParamInteger(role->getTrainCriticalLv());
    addParamInteger(role->getTrainAntiCriticalLv());
    addParamInteger(role->getTrainHitLv());
    addParamInteger(role->getTrainDodgeLv());
    addParamInteger(role->getTrainLifeExp());
    addParamInteger(role->getTrainAttackExp());
    addParamInteger(role->getTrainDefenceExp());
    addParamInteger(role->getTrainCriticalExp());
    addParamInteger(role->getTrainAntiCriticalExp());
    addParamInteger(role->getTrainHitExp());
    addParamInteger(role->getTrainDodgeExp());
    addParamString(role->getSkillStr().c_str());
    addParamString(role->getTalentStr().c_str());
    addParamString(role->getCasketStr().c_str());
    bool ok = true;
    const Engine::Int32 length = produceScriptState(
        "role", role->getUUID(),
        [role](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return role->savePythonData(buffer, used, capacity);
        },
        ok);
    addParamBlob(mScriptState.data(), length);
    return endQuery() && ok;
}

// Follows the same steps as the player row, with the talent tree sent as serialized text and the
// script state as the closing blob.
bool GameDB::savePetOnly(Engine::Int32 clientID, Pet* pet) {
    if (pet == nullptr) return false;
    if (!beginQuery(ST_SavePet, customParamOf(clientID), &onSaveData,
                    getWorkerID(pet->getHash()))) {
        return false;
    }
    addParamString(pet->getUUID());
    addParamString(pet->getPlayerUUID());
    addParamInteger(pet->getID());
    addParamInteger(pet->getStage());
    addParamInteger(pet->getOrder());
    addParamString(pet->getTalentTree().serialize().c_str());
    bool ok = true;
    const Engine::Int32 length = produceScriptState(
        "pet", pet->getUUID(),
        [pet](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return pet->savePythonData(buffer, used, capacity);
        },
        ok);
    addParamBlob(mScriptState.data(), length);
    return endQuery() && ok;
}

bool GameDB::saveItemOnly(Engine::Int32 clientID, Item* item) {
    if (item == nullptr) return false;
    if (!beginQuery(ST_SaveItem, customParamOf(clientID), &onSaveData,
                    getWorkerID(item->getHash()))) {
        return false;
    }
    // Only a worn item or a socketed stone names a role.
    const bool onRole = item->getStatus() == Item::S_InRole || item->getStatus() == Item::S_InItem;
    addParamString(item->getUUID());
    // An item in any other status sends an empty role UUID, even if the object still holds one.
    // The parameter itself is always added, because the later values depend on their position.
    addParamString(onRole ? item->getRoleUUID() : "");
    addParamString(item->getPlayerUUID());
    addParamInteger(item->getItemType());
    addParamInteger(item->getID());
    addParamInteger(item->getNum());
    addParamInteger(item->getAvailableTime());
    addParamInteger(item->getStatus());
    addParamInteger(item->getPosition());
    addParamInteger(item->getQuality());
    addParamInteger(item->getSpar());
    addParamInteger(item->getSuitID());
    addParamInteger(item->getSpecialID());
    addParamString(item->getAttrStr().c_str());
    bool ok = true;
    const Engine::Int32 length = produceScriptState(
        "item", item->getUUID(),
        [item](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return item->savePythonData(buffer, used, capacity);
        },
        ok);
    addParamBlob(mScriptState.data(), length);
    return endQuery() && ok;
}

// Uses the same hash as saveItemOnly, so the save and the delete of one item go to the same
// worker. Only the UUID is sent, and the Item object itself is left as it is.
bool GameDB::deleteItem(Engine::Int32 clientID, Item* item) {
    if (item == nullptr) return false;
    if (!beginQuery(ST_DeleteItem, customParamOf(clientID), &onDeleteData,
                    getWorkerID(item->getHash()))) {
        return false;
    }
    addParamString(item->getUUID());
    return endQuery();
}

namespace {

// The one worker of every arena write.
constexpr Engine::UInt32 kArenaWorkerHash = 0;

}  // namespace

// Adds nine parameters to a query that is already open, so it must be called between beginQuery
// and endQuery. Both arena statements depend on this order.
void GameDB::addArenaParams(const Arena::Info& info) {
    addParamInteger(info.mRank);
    addParamString(info.mUUID);
    addParamString(info.mAccount);
    addParamString(info.mName);
    addParamInteger(info.mIsRobot ? 1 : 0);
    addParamInteger(info.mLevel);
    addParamInteger(info.mIcon);
    addParamInteger(info.mBattlePoint);
    addParamInteger(info.mVip);
}

// Arena writes pass 0 where the player savers pass a client id, so the completion gets no client
// from them.
bool GameDB::saveArenaInfoOnly(Arena::Info& info) {
    if (!beginQuery(ST_SaveArenaInfo, 0, &onSaveData, getWorkerID(kArenaWorkerHash)))
        return false;
    addParamInteger(mServerID);
    addArenaParams(info);
    if (!endQuery()) return false;
    // The flag is cleared once the request is queued, without waiting for the database. If
    // queueing fails it stays set, so the entry still counts as modified.
    info.mModified = false;
    return true;
}

// Sends both entries in a single request: the server id, nine values for info, then nine for
// other, 19 in all. One request means that the two ranks can't be queued one without the other.
bool GameDB::switchArenaInfo(Arena::Info& info, Arena::Info& other) {
    if (!beginQuery(ST_SwitchArenaRank, 0, &onSaveData, getWorkerID(kArenaWorkerHash)))
        return false;
    addParamInteger(mServerID);
    addArenaParams(info);
    addArenaParams(other);
    if (!endQuery()) return false;
    // Both flags are cleared together, and only after endQuery succeeded; on failure neither entry
    // changes.
    info.mModified = false;
    other.mModified = false;
    return true;
}

// The worker is chosen from the first name alone, as in removeFriend, so adding and removing a
// friend of the same player reach the same worker. The call queues one direction only: name to
// otherName.
bool GameDB::addFriend(const char* name, const char* otherName) {
    if (!beginQuery(ST_AddFriend, 0, &onSaveData, hashUUIDForDBSystem(name))) return false;
    addParamInteger(mServerID);
    // This empty string and the one below hold the places before each name. removeFriend has no
    // such places and sends just the server id and the two names.
    addParamString("");
    addParamString(name);
    addParamString("");
    addParamString(otherName);
    return endQuery();
}

bool GameDB::removeFriend(const char* name, const char* otherName) {
    if (!beginQuery(ST_RemoveFriend, 0, &onDeleteData, hashUUIDForDBSystem(name))) return false;
    addParamInteger(mServerID);
    addParamString(name);
    addParamString(otherName);
    return endQuery();
}

bool GameDB::saveGuild(Guild* guild) {
    // Only a guild row that could not be queued stops the rest: a guild whose script state
    // failed still saves its members, applications and events.
    bool queued = false;
    // The row saver reports two things: its result says whether everything went well, and queued
    // says whether the request went out at all.
    bool ok = saveGuildRow(guild, queued);
    // A null guild also ends here, since saveGuildRow leaves queued false for it, so the loops
    // below never dereference a null pointer.
    if (!queued) return false;
    for (const auto& member : guild->getAllMembers()) {
        // A null member pointer makes the saver return false, which lowers the overall result but
        // doesn't stop the loop.
        ok = saveGuildMemberOnly(member.second) && ok;
    }
    for (const auto& application : guild->getAllApplications()) {
        ok = saveGuildApplicationOnly(guild, &application.second) && ok;
    }
    for (const GuildEvent& event : guild->getAllEvents()) {
        ok = saveGuildEventOnly(guild, &event) && ok;
    }
    return ok;
}

// Saves the guild row without its members, applications and events. The queued flag is dropped, so
// a caller can't tell a request that was never queued from one sent with an empty script state.
bool GameDB::saveGuildOnly(Guild* guild) {
    bool queued = false;
    return saveGuildRow(guild, queued);
}

// There are three outcomes: not queued returns false with queued false, a failed script state
// returns false with queued true, and full success gives true for both. saveGuild relies on the
// middle case to carry on.
bool GameDB::saveGuildRow(Guild* guild, bool& queued) {
    // Reset first, so that the early return below reports the row as not queued whatever the
    // caller passed in.
    queued = false;
    if (guild == nullptr ||
        !beginQuery(ST_SaveGuild, 0, &onSaveData, hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(guild->getName());
    addParamString(guild->getMasterName());
    addParamInteger(guild->getLevel());
    addParamInteger(guild->getExperience());
    addParamString(guild->getAnnouncement());
    addParamInteger(guild->getGuildMoney());
    addParamInteger(guild->getGuildActiveTime());
    addParamInteger(guild->getBattle());
    addParamInteger(guild->getBattleAuc());
    bool ok = true;
    const Engine::Int32 length = produceScriptState(
        "guild", guild->getName(),
        [guild](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return guild->save(buffer, used, capacity);
        },
        ok);
    addParamBlob(mScriptState.data(), length);
    // Stored before it is combined with ok; otherwise a failed script state would look the same as
    // a failed request.
    queued = endQuery();
    return queued && ok;
}

// The worker comes from the guild name held by the member, not from the member's own name. As long
// as that name equals the guild's, the member row goes to the same worker as the guild row.
bool GameDB::saveGuildMemberOnly(GuildMember* member) {
    if (member == nullptr || !beginQuery(ST_SaveGuildMember, 0, &onSaveData,
                                         hashUUIDForDBSystem(member->getGuildName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(member->getName());
    addParamString(member->getGuildName());
    addParamInteger(member->getPost());
    addParamInteger(member->getLevel());
    addParamInteger(member->getVipLevel());
    addParamInteger(member->getIcon());
    addParamInteger(member->getMeritorious());
    addParamInteger(member->getTotalMeritorious());
    addParamInteger(member->getJoinTime());
    addParamInteger(member->getLogoutTime());
    addParamInteger(member->getGotReward());
    addParamInteger(member->getGotRewardTime());
    bool ok = true;
    const Engine::Int32 length = produceScriptState(
        "guild member", member->getName(),
        [member](char* buffer, Engine::Int32& used, Engine::Int32 capacity) {
            return member->save(buffer, used, capacity);
        },
        ok);
    addParamBlob(mScriptState.data(), length);
    return endQuery() && ok;
}

bool GameDB::saveGuildEventOnly(Guild* guild, const GuildEvent* event) {
    if (guild == nullptr || event == nullptr ||
        !beginQuery(ST_SaveGuildEvent, 0, &onSaveData, hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(event->mUUID);
    addParamString(guild->getName());
    addParamString(event->mAccount);
    addParamString(event->mName);
    addParamInteger(event->mLevel);
    addParamInteger(event->mVipLevel);
    addParamInteger(event->mJob);
    addParamInteger(event->mType);
    // Adds one parameter per element, so the size of mParams is part of the statement's layout.
    // Changing it would shift the description that follows.
    for (Engine::Int32 param : event->mParams) addParamInteger(param);
    addParamString(event->mParamDescription);
    return endQuery();
}

bool GameDB::saveGuildApplicationOnly(Guild* guild, const GuildApplication* application) {
    if (guild == nullptr || application == nullptr ||
        !beginQuery(ST_SaveGuildApplication, 0, &onSaveData,
                    hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    // The applicant's VIP level, job, icon and message are not kept with an application.
    addParamInteger(mServerID);
    addParamString(guild->getName());
    addParamString(application->mName);
    addParamInteger(application->mLevel);
    // These three zeros and the closing empty string keep the later values in their places;
    // dropping one would move the apply time to another parameter.
    addParamInteger(0);
    addParamInteger(0);
    addParamInteger(0);
    addParamInteger(application->mApplyTime);
    addParamString("");
    return endQuery();
}

// Queues a single request keyed by server id and guild name. It doesn't walk the members,
// applications or events and sends no deletes for them.
bool GameDB::deleteGuild(Guild* guild) {
    if (guild == nullptr ||
        !beginQuery(ST_DeleteGuild, 0, &onDeleteData, hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(guild->getName());
    return endQuery();
}

// The row is identified by server id, member name and guild name, and the worker is chosen as in
// saveGuildMemberOnly.
bool GameDB::deleteGuildMember(GuildMember* member) {
    if (member == nullptr || !beginQuery(ST_DeleteGuildMember, 0, &onDeleteData,
                                         hashUUIDForDBSystem(member->getGuildName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(member->getName());
    addParamString(member->getGuildName());
    return endQuery();
}

// The event is identified by its UUID; the guild is needed only for its name, which selects the
// same worker that saveGuildEventOnly uses.
bool GameDB::deleteGuildEvent(const GuildEvent* event, const Guild* guild) {
    if (event == nullptr || guild == nullptr ||
        !beginQuery(ST_DeleteGuildEvent, 0, &onDeleteData, hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(event->mUUID);
    return endQuery();
}

// An application has no UUID among its parameters, so guild name and applicant name identify it
// within the server.
bool GameDB::deleteGuildApplication(Guild* guild, const GuildApplication* application) {
    if (guild == nullptr || application == nullptr ||
        !beginQuery(ST_DeleteGuildApplication, 0, &onDeleteData,
                    hashUUIDForDBSystem(guild->getName()))) {
        return false;
    }
    addParamInteger(mServerID);
    addParamString(guild->getName());
    addParamString(application->mName);
    return endQuery();
}
