// The load of one player record by name: the requests that share a query per name, and the
// reader that builds the player with its roles, pets, items and buy counts into the pools.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Database/DBPacket.h"
#include "Engine/StringUtils.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Items/ItemSet.h"
#include "Projects/Worldhost/Items/ItemTemplateSet.h"
#include "Projects/Worldhost/Persistence/GameDB.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Pets/PetTemplateSet.h"

namespace {

// Result sets of loadPlayer, in order.
enum PlayerLoadSet {
    // PlayerRecordReader::read starts at this step and adds one per result set, so the values must
    // stay consecutive and follow the order of the answer.
    PLS_Status = 0,
    PLS_Player = 1,
    PLS_Roles = 2,
    PLS_Pets = 3,
    PLS_Items = 4,
    // The last set: read() leaves its loop after this step, so a set added behind it would not be
    // read until that test changes too.
    PLS_BuyNums = 5,
};

// The status value of a stored player.
const Engine::Int64 kPlayerFound = 1;

// Fields per entry of the stored lists.
const size_t kPairFields = 2;
// Position, level and quality, then one flag per stone slot from f[3] on. Seven fields leave room
// for four flags, so this count and Role::kStoneSlots must change together.
const size_t kCasketFields = 7;
// The reader uses the first field, the attribute, and the last one, its roll; the two between them
// only count towards the format check.
const size_t kAttributeFields = 4;
// A stone's place in a worn item: equipment position * kStoneSlots + slot.
const Engine::Int32 kStoneSlots = Role::kStoneSlots;

// Calls apply with the numbers of every entry of a stored list ("a,b;c,d;"); empty entries
// are skipped, an entry of another field count is logged and skipped.
void applyList(const std::string& text, size_t fieldCount, Engine::ConsoleLogger& logger,
               const std::function<void(const std::vector<Engine::Int32>&)>& apply) {
    // With two fields per entry, "5,2;7;;9,1;" calls apply with {5, 2} and {9, 1}: "7" is logged
    // as a format error and the empty entries are passed over in silence.
    std::vector<std::string> entries;
    Engine::StringUtils::splitString(text, ";", entries);
    for (const std::string& entry : entries) {
        if (entry.empty()) continue;
        std::vector<std::string> fields;
        Engine::StringUtils::splitString(entry, ",", fields);
        if (fields.size() != fieldCount) {
            logger.error("format error: %s", Engine::StringUtils::logText(entry).c_str());
            continue;
        }
        std::vector<Engine::Int32> numbers;
        numbers.reserve(fields.size());
        // Only the number of fields is checked. A field that does not start with a number becomes
        // 0 and is handed on like a stored 0.
        for (const std::string& field : fields) numbers.push_back(std::atoi(field.c_str()));
        apply(numbers);
    }
}

using Blob = DBGateway::Blob;

// Script state is handed over only when there is some: an empty column is a new object.
template <typename T>
void loadScriptState(T* object, const Blob& blob) {
    // The result is dropped, so a state that does not load leaves the object with its plain
    // columns and does not stop the player's load.
    if (blob.mLength > 0) (void)object->loadPythonData(blob.mData, blob.mLength);
}

}  // namespace

// ---- Requests ----

bool GameDB::loadOfflinePlayer(const char* name, OfflinePlayerLoadOp opType, Engine::Int32 param0,
                               Engine::Int32 param1, Engine::Int32 param2, Engine::Int32 param3) {
    // The id is used up even when the query cannot be queued, so the ids that get a result may
    // have gaps but still rise in request order.
    const Engine::Int32 opID = ++mOfflinePlayerOpCounter;
    // A null name is treated as the empty name. The key keeps the full length, while mName below
    // holds at most 63 characters, so requests are grouped by the key and not by mName.
    const std::string key = name != nullptr ? name : "";
    OfflinePlayerInfo info;
    info.mIsOk = false;
    info.mOpType = opType;
    info.mParams[0] = param0;
    info.mParams[1] = param1;
    info.mParams[2] = param2;
    info.mParams[3] = param3;
    info.mPlayerIndex = -1;
    std::strncpy(info.mName, key.c_str(), sizeof(info.mName) - 1);
    info.mName[sizeof(info.mName) - 1] = '\0';
    // The request is stored before it is known whether it joins a query or starts one, since both
    // paths need it; the failure path below takes it out again.
    mOfflinePlayerInfoRequest[opID] = info;

    // An entry exists only after its query was queued, so a request that joins here can count on
    // that query's answer. It gets no entry in mOfflineQueryNames, because the answer carries only
    // the id of the request that started the query.
    auto running = mOfflineLoading.find(key);
    if (running != mOfflineLoading.end()) {
        running->second.push_back(opID);
        return true;
    }
    // The custom parameter carries the id widened with its sign.
    const Engine::UInt64 customParam =
        static_cast<Engine::UInt64>(static_cast<Engine::Int64>(opID));
    // The worker is chosen from the requested name, so work queued for the same name stays in one
    // worker's order.
    bool queued = beginQuery(ST_LoadPlayer, customParam, &onLoadOfflinePlayer,
                             hashUUIDForDBSystem(key.c_str()));
    if (queued) {
        const bool packed = addParamInteger(mServerID) && addParamString(key.c_str());
        // endQuery() stands first so that it runs even when a parameter was refused. The other way
        // round, a false packed would skip it and leave the request opened by beginQuery()
        // unfinished.
        queued = endQuery() && packed;
    }
    // Nothing was entered in the two query maps yet, so removing the request is all there is to
    // undo, and no result will appear for this id.
    if (!queued) {
        mOfflinePlayerInfoRequest.erase(opID);
        return false;
    }
    // Both entries are made after the query is queued. The answer cannot overtake them, because
    // callbacks run only inside update() on this same thread.
    mOfflineLoading[key] = std::vector<Engine::Int32>(1, opID);
    mOfflineQueryNames[opID] = key;
    return true;
}

// The record is read first, then the id leads to the requested name and the name to the group of
// waiting requests. Each of them gets the same player index in its own record, which keeps its own
// operation type and parameters.
void GameDB::onLoadOfflinePlayer(bool isOk, unsigned long customParam, int,
                                 Engine::DB::DBPacket& packet) {
    GameDB* db = getInstance();
    if (db == nullptr || PlayerSet::getInstance() == nullptr) return;
    // Undoes the widening done when the query was queued: the low 32 bits, read as signed, are the
    // request id again. This also works where unsigned long has only 32 bits.
    const Engine::Int32 opID = static_cast<Engine::Int32>(static_cast<Engine::UInt32>(customParam));

    Engine::Int32 playerIndex = -1;
    PlayerLoadOutcome outcome = PLO_Failed;
    // For a failed query the reader is not called and outcome keeps its initial PLO_Failed, so the
    // group below is told of a failure.
    if (isOk) playerIndex = db->_onLoadPlayer(packet, outcome);
    // A stored player that could not be built is a failure, not "no character".
    const bool answeredOk = isOk && outcome != PLO_Failed;

    auto query = db->mOfflineQueryNames.find(opID);
    if (query == db->mOfflineQueryNames.end()) return;
    // Copied because erasing the entry on the next line destroys the string that the iterator
    // points to.
    const std::string name = query->second;
    db->mOfflineQueryNames.erase(query);
    auto running = db->mOfflineLoading.find(name);
    if (running == db->mOfflineLoading.end()) return;
    // The group is copied and its entry erased before the results are handed out. From then on a
    // request for this name starts a new query instead of joining one that has already been
    // answered.
    const std::vector<Engine::Int32> group = running->second;
    db->mOfflineLoading.erase(running);

    // The id that started the query comes first and joined ids were appended behind it, so the
    // results keep the order of the requests.
    for (Engine::Int32 id : group) {
        auto request = db->mOfflinePlayerInfoRequest.find(id);
        if (request == db->mOfflinePlayerInfoRequest.end()) continue;
        request->second.mIsOk = answeredOk;
        // With mIsOk true, -1 remains only for a player that is not stored; a failure gives -1
        // together with mIsOk false.
        request->second.mPlayerIndex = answeredOk ? playerIndex : -1;
        // The queue takes a copy, so the request can be erased right after it.
        db->mOfflineResults.push_back(request->second);
        db->mOfflinePlayerInfoRequest.erase(request);
    }
}

bool GameDB::deleteItemRow(const char* uuid, Engine::UInt32 hash) {
    // The custom parameter -1 stands for no client. The owner's hash picks the worker, so the
    // delete stays in order with other writes queued on that worker.
    if (!beginQuery(ST_DeleteItem, static_cast<Engine::UInt64>(-1), &onDeleteData,
                    getWorkerID(hash))) {
        return false;
    }
    const bool packed = addParamString(uuid);
    // As in loadOfflinePlayer, the opened request is ended even when its parameter was refused.
    return endQuery() && packed;
}

// ---- The record reader ----

namespace {

// One loadPlayer answer being built into the pools. Main thread only.
class PlayerRecordReader {
public:
    // deleteRow queues the delete of an item row (UUID, owner's hash).
    typedef std::function<void(const char*, Engine::UInt32)> RowDelete;

    // The five sets are dereferenced without a check, so they must exist before a reader is made;
    // _onLoadPlayer tests them first. The reader only refers to the logger and the packet, which
    // must outlive it.
    PlayerRecordReader(RowDelete deleteRow, Engine::ConsoleLogger& logger,
                       Engine::DB::DBPacket& packet)
        : mDeleteRow(std::move(deleteRow)),
          mLogger(logger),
          mPacket(packet),
          mPlayers(*PlayerSet::getInstance()),
          mRoles(*RoleSet::getInstance()),
          mPets(*PetSet::getInstance()),
          mItems(*ItemSet::getInstance()),
          mTemplates(*ItemTemplateSet::getInstance()) {}

    // Reads the whole answer; the player's index, or -1.
    Engine::Int32 read(bool& notFound) {
        // Set at once, so that each early exit except the one for a missing player reports a
        // failure together with -1.
        notFound = false;
        Engine::Int32 step = PLS_Status;
        // Each set is a row count followed by its rows, and a negative count ends the answer
        // early. If that happens before a player row was read, mPlayer is still null and the
        // result is -1.
        for (Engine::Int32 rows = readInt(); rows >= 0 && !mFailed; rows = readInt()) {
            switch (step) {
                case PLS_Status:
                    if (!readStatus(rows)) {
                        // readStatus() returns false both for a missing player and for an
                        // unreadable status; mFailed tells them apart, so only the first is
                        // reported as not found.
                        notFound = !mFailed;
                        return -1;
                    }
                    break;
                case PLS_Player:
                    // Without a failure this is the player who is already in memory: its index is
                    // returned and the remaining sets stay unread. It has to return here, since
                    // mPlayer is null in that case and the check at the end would give -1.
                    if (!readPlayer(rows)) return mFailed ? -1 : mPlayerIndex;
                    break;
                case PLS_Roles:
                    // The test of mFailed is essential: fail() sets mPlayer to null, and the next
                    // row would use it. The loops for pets, items and buy counts rely on the same
                    // test.
                    for (Engine::Int32 i = 0; i < rows && !mFailed; ++i) readRole();
                    break;
                case PLS_Pets:
                    for (Engine::Int32 i = 0; i < rows && !mFailed; ++i) readPet();
                    break;
                case PLS_Items:
                    for (Engine::Int32 i = 0; i < rows && !mFailed; ++i) readItem();
                    break;
                case PLS_BuyNums:
                    for (Engine::Int32 i = 0; i < rows && !mFailed; ++i) readBuyNum();
                    break;
                default:
                    break;
            }
            // Leaving here skips the loop's own readInt(), so no further count is taken from the
            // packet after the last set or after a failure.
            if (step == PLS_BuyNums || mFailed) break;
            ++step;
        }
        // The row readers check only their own rows. This catches a damaged row count between the
        // sets and releases the player built so far.
        if (!mFailed && mPacket.hasError()) fail("The player record is malformed.");
        if (mPlayer == nullptr || mFailed) return -1;
        // The player has been marked as loading since its row was read; the mark goes only when
        // the whole answer has been taken in.
        mPlayer->setLoading(false);
        return mPlayerIndex;
    }

private:
    Engine::Int32 readInt() { return DBGateway::readInt(mPacket); }
    std::string readText() { return DBGateway::readText(mPacket); }

    // Logs why, releases what was built of the player and marks the load failed.
    void fail(const std::string& why) {
        mLogger.error("%s", Engine::StringUtils::logText(why).c_str());
        // This reaches only what is already attached to the player. A role or pet that the player
        // refused must be removed by the caller before it calls fail().
        if (mPlayerIndex >= 0) mPlayers.removePlayer(mPlayerIndex);
        // Callers that put the player's name into the message have built the text before this
        // point; after it mPlayer must not be used.
        mPlayer = nullptr;
        mPlayerIndex = -1;
        mFailed = true;
    }

    // False when no player is stored (or the status cannot be read).
    bool readStatus(Engine::Int32 rows) {
        // The status is read as a 64-bit value, unlike the other integers, which go through
        // readInt(). With no row it stays 0, which counts as no player stored.
        Engine::Int64 hasData = 0;
        if (rows > 0) mPacket >> hasData;
        if (mPacket.hasError()) {
            mLogger.error("The player record status is malformed.");
            mFailed = true;
            return false;
        }
        return hasData == kPlayerFound;
    }

    // False when the load ends here: a player already in memory (mPlayerIndex set) or a
    // failure.
    bool readPlayer(Engine::Int32 rows) {
        // The status said that the player exists, so a missing row is a failure and not "not
        // found". Nothing is built yet, so setting mFailed is enough and fail() is not needed.
        if (rows < 1) {
            mLogger.error("The player record has no player row.");
            mFailed = true;
            return false;
        }
        const std::string uuid = readText();
        readInt();  // server id
        const Engine::Int32 oldServerID = readInt();
        // A player in memory may have changed since its row was written, so the live object is
        // used and no second one with the same UUID is built. Only the index is set; mPlayer stays
        // null.
        if (Player* loaded = mPlayers.getPlayerByUUID(uuid.c_str())) {
            mPlayerIndex = loaded->getIndex();
            return false;
        }
        const std::string account = readText();
        const std::string name = readText();
        const std::string guildName = readText();
        // The integers lie in the order of the setters below; v[7], the bag size, is the one
        // without a setter and decides how many slots are opened.
        Engine::Int32 values[23];
        for (Engine::Int32& value : values) value = readInt();
        const std::string randomCount = readText();
        const std::string randomCD = readText();
        const Blob state = DBGateway::readBlob(mPacket);
        // Tested before a pool slot is taken, so a malformed row leaves nothing to release. The
        // role, pet and item readers follow the same order.
        if (mPacket.hasError()) {
            mLogger.error("The player row of %s is malformed.",
                          Engine::StringUtils::logText(name).c_str());
            mFailed = true;
            return false;
        }

        mPlayerIndex =
            mPlayers.addBlankPlayer(oldServerID, uuid.c_str(), account.c_str(), name.c_str());
        mPlayer = mPlayers.getPlayer(mPlayerIndex);
        if (mPlayer == nullptr) {
            // Resetting the index keeps fail() from asking the pool to remove a player that was
            // not made.
            mPlayerIndex = -1;
            fail("No more memory for player.");
            return false;
        }
        Player& p = *mPlayer;
        p.setLoading(true);
        p.setOldServerID(oldServerID);
        p.setGuildName(guildName.c_str());
        const Engine::Int32* v = values;
        p.setChannel(v[0]);
        p.setIcon(v[1]);
        p.setVitality(v[2]);
        p.setVigor(v[3]);
        p.setExperience(v[4]);
        p.setLevel(v[5]);
        p.setVipLevel(v[6]);
        const Engine::Int32 bagSize = v[7];
        p.setMoney(v[8]);
        p.setGoldMoney(v[9]);
        p.setGoldMoneyPurchased(v[10]);
        p.setEnergy(v[11]);
        p.setSpar(v[12]);
        p.setCreateTime(v[13]);
        p.setLoginTime(v[14]);
        p.setLogoutTime(v[15]);
        p.setSceneTime(v[15]);  // the row keeps no scene time of its own
        p.setPlayedTime(v[16]);
        p.setSceneID(v[17]);
        p.setBattleID(v[18]);
        p.setArenaPoint(v[19]);
        p.setSingleBossPoint(v[20]);
        // A bag size of 40 opens slots 0 to 39, capped at Player::MaxBagSize; 0 or less opens
        // none. The slots are opened here because the item set, which fills them, is read later.
        const Engine::Int32 openSlots =
            std::min(bagSize, static_cast<Engine::Int32>(Player::MaxBagSize));
        for (Engine::Int32 i = 0; i < openSlots; ++i) p.setBagLocked(i, false);
        p.setForbiddenLogin(v[21]);
        p.setForbiddenChat(v[22]);
        applyList(randomCount, kPairFields, mLogger,
                  [&p](const std::vector<Engine::Int32>& f) { p.setRandomCount(f[0], f[1]); });
        applyList(randomCD, kPairFields, mLogger,
                  [&p](const std::vector<Engine::Int32>& f) { p.setRandomCD(f[0], f[1]); });
        // The script state comes after the plain columns, so it is loaded into an object that
        // already has them. Roles, pets and items do the same.
        loadScriptState(mPlayer, state);
        return true;
    }

    void readRole() {
        const std::string uuid = readText();
        // Read only to move past the column; skipping the call would shift every value behind it.
        readText();  // owner UUID: the player the rows were asked for
        const Engine::Int32 roleID = readInt();
        const Engine::Int32 job = readInt();
        const Engine::Int32 level = readInt();
        Engine::Int32 lv[7];
        for (Engine::Int32& value : lv) value = readInt();
        Engine::Int32 exp[7];
        for (Engine::Int32& value : exp) value = readInt();
        const std::string skills = readText();
        const std::string talents = readText();
        const std::string caskets = readText();
        const Blob state = DBGateway::readBlob(mPacket);
        // The check covers all reads of the row at once, so no value is used before the whole row
        // is known to be readable.
        if (mPacket.hasError()) {
            fail(std::string("A role row of player ") + mPlayer->getName() + " is malformed.");
            return;
        }

        const Engine::Int32 roleIndex = mRoles.addRole(roleID, uuid.c_str());
        Role* role = mRoles.getRole(roleIndex);
        // A role or a pet that cannot be made ends the whole load, whereas an item that cannot be
        // made is left out and the load goes on.
        if (role == nullptr) {
            fail("No more memory for role.");
            return;
        }
        role->setLoading(true);
        role->setJob(static_cast<Role::Job>(job));
        role->setLevel(level);
        // Stored columns: life, attack, defence, critical, anticritical, hit, dodge; the
        // anticritical and hit columns repeat tracks the role keeps once.
        const struct {
            Role::RoleTrainAttr mTrack;
            Engine::Int32 mColumn;
        } tracks[] = {{Role::RTA_Life, 0},
                      {Role::RTA_Attack, 1},
                      {Role::RTA_Defence, 2},
                      {Role::RTA_Critical, 3},
                      {Role::RTA_Dodge, 6}};
        // One column number serves both arrays: the critical track takes lv[3] and exp[3]. Columns
        // 4 and 5 are read but not used.
        for (const auto& track : tracks) {
            Role::RoleTrainInfo info;
            info.mLevel = lv[track.mColumn];
            info.mExp = exp[track.mColumn];
            (void)role->setTrainInfo(track.mTrack, info);
        }
        applyList(skills, kPairFields, mLogger,
                  [role](const std::vector<Engine::Int32>& f) { role->addSkill(f[0], f[1]); });
        applyList(talents, kPairFields, mLogger, [role](const std::vector<Engine::Int32>& f) {
            role->addTalent(f[0], static_cast<Role::TalentStatus>(f[1]));
        });
        // For example, "2,5,1,1,0,0,1" is position 2 with level 5 and quality 1, whose stone slots
        // 0 and 3 are valid.
        applyList(caskets, kCasketFields, mLogger, [role](const std::vector<Engine::Int32>& f) {
            Role::RoleCasketInfo info;
            info.mPos = static_cast<Role::EquipmentPosition>(f[0]);
            info.mLevel = f[1];
            info.mQuality = f[2];
            for (Engine::Int32 slot = 0; slot < Role::kStoneSlots; ++slot) {
                info.mStones[slot].isValid = f[3 + static_cast<size_t>(slot)] == 1;
                // No stone is set yet. The stones are items of their own and come with the later
                // item set, through placeItem().
                info.mStones[slot].mStoneIndex = -1;
            }
            role->setCasketInfo(info);
        });
        loadScriptState(role, state);
        role->setName(mPlayer->getName());
        if (!mPlayer->addRole(roleIndex)) {
            // The player did not take the role, so fail() would not reach it through the player;
            // it is released here first.
            mRoles.removeRole(roleIndex);
            fail("Add role to player failed.");
            return;
        }
        // Done after addRole(), when the index already belongs to the player. Without a role of
        // this job the load does not choose a current role.
        if (role->getJob() == Role::J_Monk) mPlayer->setCurRole(roleIndex);
        role->setLoading(false);
    }

    void readPet() {
        const std::string uuid = readText();
        readText();  // owner UUID
        const Engine::Int32 petID = readInt();
        const Engine::Int32 stage = readInt();
        const Engine::Int32 order = readInt();
        const std::string talents = readText();
        const Blob state = DBGateway::readBlob(mPacket);
        if (mPacket.hasError()) {
            fail(std::string("A pet row of player ") + mPlayer->getName() + " is malformed.");
            return;
        }

        const Engine::Int32 petIndex = mPets.addPet(petID, uuid.c_str());
        Pet* pet = mPets.getPet(petIndex);
        if (pet == nullptr) {
            // addPet() gives the same result for an unknown template and a full pool. The template
            // is looked up afterwards only to name the right cause in the log; a missing template
            // set counts as an unknown template.
            const PetTemplateSet* templates = PetTemplateSet::getInstance();
            const bool known = templates != nullptr && templates->getTemplate(petID) != nullptr;
            fail(std::string("Pet ") + uuid + " of player " + mPlayer->getName() +
                 (known ? " was not made: no free slot in the pet pool."
                        : " was not made: no pet template " + std::to_string(petID) + "."));
            return;
        }
        pet->setLoading(true);
        pet->setStage(stage);
        pet->setOrder(order);
        // Unreadable talents are logged and the pet is kept, unlike a malformed row, which fails
        // the load.
        if (!pet->getTalentTree().deserialize(talents)) {
            mLogger.error("Load pet talents failed. uuid = %s",
                          Engine::StringUtils::logText(uuid).c_str());
        }
        loadScriptState(pet, state);
        if (!mPlayer->addPet(petIndex)) {
            // As with a refused role, the pet is not attached to the player and has to be released
            // before fail().
            mPets.removePet(petIndex);
            fail("Add pet to player failed.");
            return;
        }
        // A slot outside the battle slots leaves the order on the pet and the pet in no slot.
        if (order != 0) (void)mPlayer->equipPet(petIndex, order);
        pet->setLoading(false);
    }

    void readItem() {
        const std::string uuid = readText();
        const std::string roleUUID = readText();
        const std::string playerUUID = readText();
        // In order: type, template id, count, available time, status, position, quality, spar,
        // suit and special id.
        Engine::Int32 v[10];
        for (Engine::Int32& value : v) value = readInt();
        const std::string attributes = readText();
        const Blob state = DBGateway::readBlob(mPacket);
        if (mPacket.hasError()) {
            fail(std::string("An item row of player ") + mPlayer->getName() + " is malformed.");
            return;
        }
        const auto type = static_cast<Item::ItemType>(v[0]);
        const Engine::Int32 itemID = v[1];
        const Engine::Int32 count = v[2];
        const Engine::Int32 status = v[4];
        const Engine::Int32 position = v[5];

        const ItemTemplate* itemTemplate = mTemplates.getTemplate(type, itemID);
        // Without a template the item is left out of the player, but its row is not touched and
        // the rest of the load goes on.
        if (itemTemplate == nullptr) {
            mLogger.error("Item [%d:%d] is invalid.", v[0], itemID);
            return;
        }
        // An empty stack is no item: its row is dropped instead of building one.
        if (count < 1) {
            mLogger.error("Item %s of player[%s:%s] has count %d; its row is deleted.",
                          Engine::StringUtils::logText(uuid).c_str(),
                          Engine::StringUtils::logText(mPlayer->getAccount()).c_str(),
                          Engine::StringUtils::logText(mPlayer->getName()).c_str(), count);
            // Whether the delete could be queued is not looked at: a row that stays behind is met
            // again, and dropped again, at the next load.
            mDeleteRow(uuid.c_str(), mPlayer->getHash());
            return;
        }
        const Engine::Int32 itemIndex = mItems.createItem(type, itemID, uuid.c_str());
        Item* item = mItems.getItem(itemIndex);
        // As with a missing template, only this item is left out and its row stays stored.
        if (item == nullptr) {
            mLogger.error("No more memory for item.");
            return;
        }
        // The item carries its owner's hash, the same value from which deleteItemRow() picks the
        // worker.
        item->setHash(mPlayer->getHash());
        item->setLoading(true);
        // The count is set before the owner: a count change is not news to the client here.
        item->setNum(count);
        item->setPlayerUUID(playerUUID.c_str());
        item->setAvailableTime(v[3]);
        item->setStatus(static_cast<Item::Status>(status));
        item->setPosition(position);
        item->setQuality(v[6]);
        item->setSpar(v[7]);
        item->setSuitID(v[8]);
        item->setSpecialID(v[9]);
        // An entry "3,10,5,80" takes attribute 3 as the current template defines it and sets its
        // weight to 80; the stored 10 and 5 are ignored.
        applyList(attributes, kAttributeFields, mLogger,
                  [item, itemTemplate](const std::vector<Engine::Int32>& f) {
                      // Base and add follow the current template; only the roll is stored.
                      Item::ItemAttribute value = itemTemplate->getItemAttributeByAttr(f[0]);
                      value.mWeight = f[3];
                      item->setItemAttribute(f[0], value);
                  });
        loadScriptState(item, state);

        // Everything that writes to the item must come before this call: placing it may merge it
        // into another stack or remove it, and the pointer may then no longer be used.
        placeItem(itemIndex, *item, status, position, roleUUID);
        // A merge into stacks of the bag releases the item.
        Item* placed = mItems.getItem(itemIndex);
        // The item is looked up again by its index, and the UUID is compared so that the flag is
        // cleared only on the item that was loaded.
        if (placed != nullptr && uuid == placed->getUUID()) placed->setLoading(false);
    }

    void placeItem(Engine::Int32 itemIndex, Item& item, Engine::Int32 status,
                   Engine::Int32 position, const std::string& roleUUID) {
        // Each path ends with the item taken over by the bag or a role, or with its pool slot
        // released; no item stays in the pool without an owner.
        switch (status) {
            case Item::S_InBag:
                // The stored slot is tried first. If it is refused, the item may go anywhere in
                // the bag, so a slot conflict moves the item instead of losing it.
                if (mPlayer->addItemByBagIndex(itemIndex, position)) return;
                if (mPlayer->addItem(itemIndex, nullptr, false)) return;
                mLogger.error("Add item to player[%s:%s]'s bag failed.",
                              Engine::StringUtils::logText(mPlayer->getAccount()).c_str(),
                              Engine::StringUtils::logText(mPlayer->getName()).c_str());
                // Only the object in the pool goes; the load queues no delete for the row.
                mItems.removeItem(itemIndex);
                return;
            case Item::S_InRole:
            case Item::S_InItem: {
                // This works because the role set is read before the items. A role that is not
                // found sends the item to the bag below.
                Role* role = mRoles.getRoleByUUID(roleUUID.c_str());
                if (role != nullptr) {
                    // Set before the attempt, so that the item already names its role when the
                    // role receives it.
                    item.setRoleUUID(roleUUID.c_str());
                    // A worn item is passed alone, with the position set in readItem(). A stone's
                    // position is split: if a worn item has four slots, position 9 means equipment
                    // position 2, slot 1.
                    const Error placed =
                        status == Item::S_InRole
                            ? role->setEquipment(&item)
                            : role->setStone(&item, position / kStoneSlots, position % kStoneSlots);
                    if (placed == Err_Ok) return;
                    mLogger.error(status == Item::S_InRole
                                      ? "Set equipment to role[%s:%s:%s] failed."
                                      : "Set stone to role[%s:%s:%s] failed.",
                                  Engine::StringUtils::logText(mPlayer->getAccount()).c_str(),
                                  Engine::StringUtils::logText(mPlayer->getName()).c_str(),
                                  Engine::StringUtils::logText(role->getName()).c_str());
                    // The role did not take the item, so the reference is cleared before the item
                    // goes to the bag.
                    item.setRoleUUID("");
                }
                // Reached both for a missing role and for a refused place. Once this succeeds the
                // item may have been merged away, so it is not touched again.
                if (mPlayer->addItem(itemIndex, nullptr, true)) return;
                mLogger.error("Add item to player[%s:%s] failed.",
                              Engine::StringUtils::logText(mPlayer->getAccount()).c_str(),
                              Engine::StringUtils::logText(mPlayer->getName()).c_str());
                mItems.removeItem(itemIndex);
                return;
            }
            default:
                // An item that belongs nowhere would hold its pool slot for good; its row is
                // kept for a later fix.
                mLogger.error("Item %s of player[%s:%s] has unknown status %d; it is released.",
                              Engine::StringUtils::logText(item.getUUID()).c_str(),
                              Engine::StringUtils::logText(mPlayer->getAccount()).c_str(),
                              Engine::StringUtils::logText(mPlayer->getName()).c_str(), status);
                mItems.removeItem(itemIndex);
                return;
        }
    }

    void readBuyNum() {
        readText();  // owner UUID
        const Engine::Int32 buyType = readInt();
        const Engine::Int32 value = readInt();
        // Checked before the value is stored, so that a row cut short cannot set a wrong count.
        if (mPacket.hasError()) {
            fail(std::string("A buy count row of player ") + mPlayer->getName() + " is malformed.");
            return;
        }
        mPlayer->setBuyNum(buyType, value);
    }

    const RowDelete mDeleteRow;
    Engine::ConsoleLogger& mLogger;
    Engine::DB::DBPacket& mPacket;
    PlayerSet& mPlayers;
    RoleSet& mRoles;
    PetSet& mPets;
    ItemSet& mItems;
    ItemTemplateSet& mTemplates;
    // Null until readPlayer() has built the player and again after fail(). The readers of the
    // later sets use it without a check and rely on read() to stop once mFailed is set.
    Player* mPlayer = nullptr;
    // Set without mPlayer when the player was already in memory, which is how read() can return
    // that player's index.
    Engine::Int32 mPlayerIndex = -1;
    // Never reset, so a reader serves one answer only.
    bool mFailed = false;
};

}  // namespace

Engine::Int32 GameDB::_onLoadPlayer(Engine::DB::DBPacket& packet, PlayerLoadOutcome& outcome) {
    outcome = PLO_Failed;
    // This test must come before the reader is made, because its constructor dereferences all five
    // sets. The answer then counts as failed and not as a missing player.
    if (PlayerSet::getInstance() == nullptr || ItemSet::getInstance() == nullptr ||
        RoleSet::getInstance() == nullptr || PetSet::getInstance() == nullptr ||
        ItemTemplateSet::getInstance() == nullptr) {
        return -1;
    }
    bool notFound = false;
    // The callback uses this database object and is called only during read(), within this
    // function, so the captured pointer stays valid.
    PlayerRecordReader reader(
        [this](const char* uuid, Engine::UInt32 hash) { (void)deleteItemRow(uuid, hash); }, mLogger,
        packet);
    const Engine::Int32 index = reader.read(notFound);
    // A player that was already in memory counts as built too, since the index is all that the
    // requests need.
    if (index >= 0) {
        outcome = PLO_Built;
    } else if (notFound) {
        // When neither branch applies, outcome keeps PLO_Failed from the top, so a stored player
        // that could not be built is not taken for a missing one.
        outcome = PLO_NotFound;
    }
    return index;
}
