// The player information messages: a player's full record, the view record, a player found
// for an activity, and single role and pet records. No request is answered with an error:
// what cannot be answered gets no reply.

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Character/RoleInfo.h"
#include "Projects/Worldhost/Character/RoleSet.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Pets/PetSet.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Social/Guild.h"
#include "Projects/Worldhost/Social/GuildSet.h"
#include "Projects/Worldhost/Worldhost.h"
#include "ZeroedBuffer.h"

namespace {

// Every reply is built in one cleared buffer of this size.
const size_t kReplyBufferSize = 1024 * 1024;

// Activities whose find request names a player, and the one that names a guild.
const Engine::Int8 kFindByNameActivities[] = {9, 50};
const Engine::Int8 kFindGuildMemberActivity = 44;

// Copies at most the field's size: a text filling the field has no terminating NUL.
template <size_t N>
void putText(char (&field)[N], const char* text) {
    // A null text is written as an empty one. strncpy pads a shorter text with NULs up to the
    // field's end, so nothing older is left behind it.
    std::strncpy(field, text != nullptr ? text : "", N);
}

// The title is asked of the scripts, so without a running interpreter the record carries 0.
Engine::Int32 currentTitle(Player* player) {
    return PythonEngine::isRunning() ? PythonEngine::getCurTitle(player) : 0;
}

// Fills the block of values that the full record and the view record share, so a value added here
// reaches both replies.
void fillValues(PlayerInfoValues& values, Player* player) {
    putText(values.mUUID, player->getUUID());
    putText(values.mAccount, player->getAccount());
    putText(values.mName, player->getName());
    putText(values.mGuildName, player->getGuildName());
    values.mIndex = player->getIndex();
    values.mIcon = player->getIcon();
    values.mVitality = player->getVitality();
    values.mExperience = player->getExperience();
    values.mMaxExperience = Player::getLevelUpExperience(player->getLevel());
    values.mLevel = player->getLevel();
    values.mVipLevel = player->getVipLevel();
    values.mMoney = player->getMoney();
    values.mGoldMoney = player->getGoldMoney();
    values.mGoldMoneyPurchased = player->getGoldMoneyPurchased();
    values.mEnergy = player->getEnergy();
    values.mSpar = player->getSpar();
    values.mMapID = player->getSceneID();
    values.mBattleID = player->getBattleID();
    // Passing false asks for the battle point without a recalculation; the call still walks the
    // roles and slotted pets to sum them.
    values.mBattlePoint = player->getBattlePoint(false);
    values.mCurTitle = currentTitle(player);
    values.mVigor = player->getVigor();
}

// Appends the records of the player's roles in role-list order; the count of those written.
Engine::Int32 appendRoles(Player* player, char* buffer, Engine::Int32& offset) {
    RoleSet* roles = RoleSet::getInstance();
    if (roles == nullptr) return 0;
    std::vector<Engine::Int32> list;
    player->getRoleList(list);
    Engine::Int32 count = 0;
    for (Engine::Int32 index : list) {
        Role* role = roles->getRole(index);
        // An index that no longer resolves is left out of both the records and the count. The
        // count must match what was written, because the caller puts it in the header: five
        // indexes with one stale give 4.
        if (role == nullptr) continue;
        buildRoleInfo(player, role, buffer, offset, false);
        ++count;
    }
    return count;
}

// Works like appendRoles, but buildPetInfo is also told the buffer's size and can refuse a pet.
// The first refusal ends the list, and the count covers only the pets accepted before it.
Engine::Int32 appendPets(Player* player, char* buffer, Engine::Int32& offset) {
    PetSet* pets = PetSet::getInstance();
    if (pets == nullptr) return 0;
    std::vector<Engine::Int32> list;
    player->getPetList(list);
    Engine::Int32 count = 0;
    for (Engine::Int32 index : list) {
        Pet* pet = pets->getPet(index);
        if (pet == nullptr) continue;
        if (!buildPetInfo(player, pet, buffer, offset,
                          static_cast<Engine::Int32>(kReplyBufferSize)))
            break;
        ++count;
    }
    return count;
}

// The purchase pairs of every kind, in kind order.
void appendBuyNums(Player* player, char* buffer, Engine::Int32& offset) {
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        // Each pair carries its own type, and one is written for every type from 0 to BNT_Count -
        // 1, even where the number is 0.
        const PlayerBuyNumInfo pair = {type, player->getBuyNum(type)};
        std::memcpy(buffer + offset, &pair, sizeof(pair));
        offset += static_cast<Engine::Int32>(sizeof(pair));
    }
}

// Copies the bytes of a record to a given place, which need not be aligned for its type. Only
// plain records without pointers or owned memory may be passed. It doesn't move any offset, so
// callers reserve the room themselves.
template <typename Record>
void putRecord(char* buffer, Engine::Int32 at, const Record& record) {
    std::memcpy(buffer + at, &record, sizeof(Record));
}

// A player in memory, on line or not.
Player* playerNamed(const std::string& name) {
    // The result is null both when there is no PlayerSet and when it knows no such name; callers
    // treat the two alike.
    PlayerSet* players = PlayerSet::getInstance();
    return players != nullptr ? players->getPlayerByName(name.c_str()) : nullptr;
}

// The reply buffer, all zero. One per thread and kept, so that a reply neither maps and
// faults in a fresh megabyte nor clears more than the previous reply wrote.
Engine::ZeroedBuffer& replyBuffer() {
    thread_local Engine::ZeroedBuffer buffer(kReplyBufferSize);
    return buffer;
}

// Starts a reply. The buffer is shared by all replies of the thread, so one reply must be finished
// through sendReply before the next is started, and the pointer must not be kept after that.
char* clearedReplyBuffer() { return replyBuffer().take(); }

// Sends the reply of `length` bytes built in the reply buffer.
void sendReply(Engine::Net::Server& server, Engine::Int32 clientID, const char* buffer,
               Engine::Int32 length) {
    replyBuffer().release(static_cast<size_t>(length));
    (void)server.sendDataDirect(clientID, buffer, length);
}

// Seeded once, on the first call, and kept afterwards, so that later picks continue one sequence
// instead of seeding anew for each request.
std::mt19937& findRandom() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

// Builds the full record as one message: header, roles, pets, then purchase pairs. Each append
// step moves the shared offset on, so the order of the calls is the order of the bytes.
void Worldhost::sendPlayerInfo(GameClient* client, Player* player) {
    if (client == nullptr || player == nullptr || !mServer) return;
    char* const buffer = clearedReplyBuffer();
    S2CGetPlayerInfo header;
    // Clears padding and unset fields too, since the header is copied out byte by byte and would
    // otherwise carry leftovers from the stack.
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = S2C_GetPlayerInfo;
    fillValues(header.mValues, player);
    // Leaves room for the header, which can only be written once the role and pet counts are
    // known.
    Engine::Int32 offset = sizeof(header);
    header.mRoleNum = static_cast<Engine::Int8>(appendRoles(player, buffer, offset));
    header.mPetNum = static_cast<Engine::Int8>(appendPets(player, buffer, offset));
    header.mBuyNum = 0;
    appendBuyNums(player, buffer, offset);
    // The header goes into the room kept at the front, after its last field is set. Fields changed
    // below this line would not reach the client.
    putRecord(buffer, 0, header);
    sendReply(*mServer, client->getClientID(), buffer, offset);
}

// Same build as the full record, with the same values, roles and purchase pairs but no pets.
void Worldhost::sendViewPlayerInfo(GameClient* client, Player* player) {
    if (client == nullptr || player == nullptr || !mServer) return;
    char* const buffer = clearedReplyBuffer();
    S2CViewPlayerInfo header;
    std::memset(&header, 0, sizeof(header));
    header.mProtocol = S2C_ViewPlayerInfo;
    fillValues(header.mValues, player);
    Engine::Int32 offset = sizeof(header);
    header.mRoleNum = static_cast<Engine::Int8>(appendRoles(player, buffer, offset));
    header.mBuyNum = 0;
    appendBuyNums(player, buffer, offset);
    putRecord(buffer, 0, header);
    sendReply(*mServer, client->getClientID(), buffer, offset);
}

// The layout is a small header with the activity, the base record, then the target's roles and
// pets. The activity ID is echoed from the request.
void Worldhost::sendFindPlayerInfo(GameClient* client, Player* target, Engine::Int8 activityId) {
    if (client == nullptr || target == nullptr || !mServer) return;
    char* const buffer = clearedReplyBuffer();
    const S2CFindPlayerInfo header = {S2C_FindPlayerInfo, activityId};
    putRecord(buffer, 0, header);
    PlayerBaseInfo base;
    std::memset(&base, 0, sizeof(base));
    base.mIndex = target->getIndex();
    // At most 63 bytes: the last byte of the field stays 0.
    const char* name = target->getName();
    std::memcpy(base.mName, name, strnlen(name, sizeof(base.mName) - 1));
    base.mIcon = target->getIcon();
    base.mLevel = target->getLevel();
    base.mCurRoleIndex = target->getCurRole();
    // The base record follows the header directly but is written last, like the headers above,
    // because it holds the role and pet counts. The offset therefore starts behind both.
    const Engine::Int32 baseAt = sizeof(header);
    Engine::Int32 offset = baseAt + static_cast<Engine::Int32>(sizeof(base));
    base.mRoleNum = appendRoles(target, buffer, offset);
    base.mPetNum = appendPets(target, buffer, offset);
    putRecord(buffer, baseAt, base);
    sendReply(*mServer, client->getClientID(), buffer, offset);
}

// Unlike the overload taking a GameClient, this sends a separate role message for each role. The
// battle point is recalculated first and its result dropped: the call is made so that the roles
// have been asked for fresh points before their records go out.
void Worldhost::sendPlayerInfo(int clientID, Player* player) {
    if (player == nullptr) return;
    (void)player->getBattlePoint(true);
    RoleSet* roles = RoleSet::getInstance();
    if (roles == nullptr) return;
    std::vector<Engine::Int32> list;
    player->getRoleList(list);
    for (Engine::Int32 index : list) {
        if (Role* role = roles->getRole(index)) sendRoleInfo(clientID, player, role);
    }
}

bool Worldhost::processProtocol_GetPlayerInfo(GameClient* client, const char* data, int length) {
    C2SGetPlayerInfo request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    // The name is looked up among the players in memory, and it need not be the requester's own.
    Player* player = playerNamed(ClientMessages::fieldText(request.mName));
    if (player == nullptr) return false;
    sendPlayerInfo(client, player);
    return true;
}

bool Worldhost::processProtocol_ViewPlayerInfo(GameClient* client, const char* data, int length) {
    C2SViewPlayerInfo request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = playerNamed(ClientMessages::fieldText(request.mName));
    if (player == nullptr) return false;
    sendViewPlayerInfo(client, player);
    return true;
}

bool Worldhost::processProtocol_GetRoleInfo(GameClient* client, const char* data, int length) {
    C2SGetRoleInfo request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    // The role must belong to the player bound to this client. This check comes before the lookup
    // in RoleSet, which holds roles by index and isn't asked about their owner.
    if (player == nullptr || !player->hasRole(request.mRoleIndex)) return false;
    RoleSet* roles = RoleSet::getInstance();
    Role* role = roles != nullptr ? roles->getRole(request.mRoleIndex) : nullptr;
    if (role == nullptr) return false;
    sendRoleInfo(client, player, role);
    return true;
}

bool Worldhost::processProtocol_GetPetInfo(GameClient* client, const char* data, int length) {
    C2SGetPetInfo request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* player = ClientMessages::boundPlayer(client);
    // Same ownership rule as for roles: the pet must be one of the bound player's before PetSet is
    // asked for it.
    if (player == nullptr || !player->hasPet(request.mPetIndex)) return false;
    PetSet* pets = PetSet::getInstance();
    Pet* pet = pets != nullptr ? pets->getPet(request.mPetIndex) : nullptr;
    if (pet == nullptr) return false;
    sendPetInfo(client, player, pet);
    return true;
}

// The meaning of the name depends on the activity. For 9 and 50 it is the player to find; for 44
// it is a guild, from which a random other member is picked. Any other activity gets false.
bool Worldhost::processProtocol_FindPlayerInfo(GameClient* client, const char* data, int length) {
    C2SFindPlayerInfo request;
    if (client == nullptr || !ClientMessages::readRequest(data, length, request)) return false;
    Player* requester = ClientMessages::boundPlayer(client);
    if (requester == nullptr) return false;
    const std::string name = ClientMessages::fieldText(request.mName);
    // A matching activity returns from inside the loop whether or not the player is found, so a
    // failed name lookup never goes on to the guild search.
    for (Engine::Int8 activity : kFindByNameActivities) {
        if (request.ActivityId != activity) continue;
        Player* target = playerNamed(name);
        if (target == nullptr) return false;
        sendFindPlayerInfo(client, target, request.ActivityId);
        return true;
    }
    if (request.ActivityId != kFindGuildMemberActivity) return false;
    GuildSet* guilds = GuildSet::getInstance();
    Guild* guild = guilds != nullptr ? guilds->getGuildByName(name.c_str()) : nullptr;
    if (guild == nullptr) return false;
    std::vector<Player*> candidates;
    for (const auto& member : guild->getAllMembers()) {
        // The requester is left out, so a player can't be picked as their own target.
        if (member.first == requester->getName()) continue;
        // Members that aren't in memory yield null and are passed over, so the pick is made among
        // loaded members only.
        if (Player* player = playerNamed(member.first)) candidates.push_back(player);
    }
    // Without this check the remainder below would divide by zero, for example when the requester
    // is the guild's only loaded member.
    if (candidates.empty()) return false;
    // The remainder keeps the pick inside the list: with 3 candidates, a draw of 7 gives index 1,
    // the second one.
    Player* target = candidates[findRandom()() % candidates.size()];
    sendFindPlayerInfo(client, target, request.ActivityId);
    return true;
}
