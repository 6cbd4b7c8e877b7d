// The role messages of a playing client: choosing the current role, upgrading and advancing
// skills, invoking, equipping, unequipping and upgrading talents, reading and training the
// training tracks; and the role info record senders. Main thread, inside the frame.

#include <cstring>
#include <list>
#include <vector>

#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/RoleInfoWriter.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Persistence/LogTypes.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/MapPlayerView.h"
#include "Projects/Worldhost/Script/PythonEngine.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {

using ClientMessages::append;
using ClientMessages::boundPlayer;
using ClientMessages::readRequest;

// Room of a role info reply.
const size_t kRoleInfoBufferSize = 1024 * 1024;
// Operation-log type of a training request that succeeded.
const Engine::Int32 kLogTrainRole = 53;
// Attributes 0..6 in the training list.
const Engine::Int8 kTrainListEntries = Role::MA_Count;

// The player's current role named by the request: owned, current and in the pool.
Role* currentRole(Player* player, Engine::Int32 roleIndex) {
    RoleSet* roles = RoleSet::getInstance();
    // Accepts a null player, so handlers can pass on the result of a failed read and test only the
    // role. Their requests are zero-initialized, so the index is defined even then.
    if (player == nullptr || roles == nullptr || !player->hasRole(roleIndex) ||
        player->getCurRole() != roleIndex)
        return nullptr;
    return roles->getRole(roleIndex);
}

// The attribute column of a training row that a training track raises.
Engine::Int32 trackValue(const RoleStrengthen::Info& row, Engine::Int32 track) {
    // Tracks and attributes are numbered differently: track 4 is dodge, which is attribute 6,
    // because anti-critical and hit have no track. The caller must keep track within 0 to
    // RTA_Count - 1.
    static const Engine::Int32 kAttributeOfTrack[Role::RTA_Count] = {
        Role::MA_Life, Role::MA_Attack, Role::MA_Defence, Role::MA_Critical, Role::MA_Dodge};
    return row.value(kAttributeOfTrack[track]);
}

}  // namespace

// Client ID -1 marks a player without a connection. The handlers ignore the result, so a failed
// send does not undo a change already made.
bool Worldhost::sendToConnection(Engine::Int32 clientID, const void* data, Engine::Int32 length) {
    if (!mServer || clientID == -1) return false;
    return mServer->sendDataDirect(clientID, data, length) == 0;
}

void Worldhost::sendToConnections(const std::vector<Engine::Int32>& clientIDs, const void* data,
                                  Engine::Int32 length) {
    if (!mServer || clientIDs.empty()) return;
    (void)mServer->sendDataToEach(clientIDs.data(), static_cast<Engine::Int32>(clientIDs.size()),
                                  data, length);
}

void Worldhost::refreshRoleBattlePoint(Player* player, Role* role, Engine::Int32 before,
                                       Engine::Int32 after) {
    // Equal battle points end the refresh here, so the attribute notices are skipped as well.
    if (before == after) return;
    // Sends the role's difference together with the player's total: a role going from 1000 to 1050
    // reports a change of 50.
    notifyModified(player, MAT_BattlePoint, after - before, player->getBattlePoint(false));
    // Indexed by role attribute, so the order must follow the MA_ values; a swapped pair would
    // send one attribute's value under another's kind.
    const ModifiedAttributeType kinds[Role::MA_Count] = {
        MAT_Life, MAT_Attack, MAT_Defence, MAT_Critical, MAT_AntiCritical, MAT_Hit, MAT_Dodge};
    // Attributes go out as final values with a change of 0, since only the battle point is tracked
    // before and after.
    for (Engine::Int32 attribute = 0; attribute < Role::MA_Count; ++attribute)
        notifyModified(player, kinds[attribute], 0, role->getFinal(attribute));
}

// Tells the other players on the same map line how the player now looks. Nothing is sent when the
// player's scene has no map.
void Worldhost::sendRolePresence(Player* player) {
    MapSet* maps = MapSet::getInstance();
    PlayerSet* players = PlayerSet::getInstance();
    Map* map = maps != nullptr ? maps->getMap(player->getSceneID()) : nullptr;
    if (map == nullptr || players == nullptr) return;
    S2CPlayerMoveIn notice{};
    notice.mProtocol = S2C_PlayerMoveIn;
    RoleSet* roles = RoleSet::getInstance();
    // Built from the player's current role, so setCurRole must have run before. The role can be
    // null here when there is no role set.
    MapPlayerView::build(player, roles != nullptr ? roles->getRole(player->getCurRole()) : nullptr,
                         notice.mInfo);

    std::vector<Engine::Int32> neighbours;
    map->getLinePlayers(map->getPlayerLine(player->getIndex()), neighbours);
    for (Engine::Int32 index : neighbours) {
        Player* other = players->getPlayer(index);
        // The line may include the player, who already has a direct reply, and players without a
        // connection.
        if (other == nullptr || other == player || other->getClientID() == -1) continue;
        (void)sendToConnection(other->getClientID(), &notice, sizeof(notice));
    }
}

// False is returned for an unreadable request or a client without a player; a refused choice is
// still answered and returns true.
bool Worldhost::processProtocol_UseRole(GameClient* client, const char* data, int length) {
    C2SUseRole request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    if (player == nullptr) return false;
    S2CUseRole reply{};
    reply.mProtocol = S2C_UseRole;
    if (!player->hasRole(request.mIndex)) {
        // Answers with the role still in use, so the client can return to it.
        reply.mIndex = player->getCurRole();
        (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
        return true;
    }
    // Must come before sendRolePresence, which reads the current role back from the player.
    player->setCurRole(request.mIndex);
    reply.mIndex = request.mIndex;
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    sendRolePresence(player);
    return true;
}

bool Worldhost::processProtocol_UpgradeSkill(GameClient* client, const char* data, int length) {
    return changeRoleSkill(client, data, length, false);
}

bool Worldhost::processProtocol_AdvanceSkill(GameClient* client, const char* data, int length) {
    return changeRoleSkill(client, data, length, true);
}

// Upgrade and advance requests share one layout, and so do their replies.
static_assert(sizeof(C2SUpgradeSkill) == sizeof(C2SAdvanceSkill), "one skill request layout");
// The asserts compare sizes only. The fields must also keep the same order, because
// changeRoleSkill reads and writes both kinds through the upgrade structs.
static_assert(sizeof(S2CUpgradeSkill) == sizeof(S2CAdvanceSkill), "one skill reply layout");

// Runs both requests through one path; advance selects the strengthening call and the protocol
// number of the reply.
bool Worldhost::changeRoleSkill(GameClient* client, const char* data, int length, bool advance) {
    C2SUpgradeSkill request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = currentRole(player, request.mRoleIndex);
    SkillStrengthen* skills = SkillStrengthen::getInstance();
    if (role == nullptr || skills == nullptr) return false;
    Engine::Int32 level = role->getSkillLevel(request.mSkillID);
    // Level 0 means the role lacks the skill, so the request ends without a reply.
    if (level == 0) return false;
    // Taken before the strengthening call, as the change reported later is measured from this
    // value.
    const Engine::Int32 before = role->getBattlePoint(false);
    // A separate variable goes to the call, so the header can still echo the requested id while
    // SkillInfo sends the id held here afterwards.
    Engine::Int32 skillID = request.mSkillID;
    const Error result =
        advance ? skills->advance(player, skillID, level) : skills->upgrade(player, skillID, level);
    std::vector<char> reply;
    const S2CUpgradeSkill header{
        static_cast<Engine::UInt8>(advance ? S2C_AdvanceSkill : S2C_UpgradeSkill),
        static_cast<Engine::Int8>(result), request.mSkillID};
    append(reply, header);
    Engine::Int32 after = before;
    // SkillInfo follows the header only on success, so the client must check the result before
    // reading further.
    if (result == Err_Ok) {
        append(reply, SkillInfo{skillID, level});
        after = role->getBattlePoint(true);
    }
    (void)sendToConnection(client->getClientID(), reply.data(),
                           static_cast<Engine::Int32>(reply.size()));
    // Comes after the reply, so the client learns the skill result before the attribute notices.
    if (result == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}

bool Worldhost::processProtocol_InvokeTalent(GameClient* client, const char* data, int length) {
    C2SInvokeTalent request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = currentRole(player, request.mRoleIndex);
    TalentStrengthen* talents = TalentStrengthen::getInstance();
    if (role == nullptr || talents == nullptr) return false;
    // A refusal is still answered with its error code; only a success raises the event below.
    const Error result = talents->invoke(player, request.mID, request.mType);
    const S2CInvokeTalent reply{S2C_InvokeTalent, static_cast<Engine::Int8>(result),
                                request.mRoleIndex, request.mID, 0};
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    // The new talent is not equipped: the battle point stays.
    if (result == Err_Ok) PlayerEvents::raise(MSG_PLAYER_TALENT_ADVANCE, player, request.mID);
    return true;
}

bool Worldhost::processProtocol_EquipTalent(GameClient* client, const char* data, int length) {
    C2SEquipTalent request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = currentRole(player, request.mRoleIndex);
    // A talent the role does not have is dropped without a reply, whereas a lack of slots is
    // answered with an error.
    if (role == nullptr || !role->hasTalent(request.mID)) return false;
    const Error result = role->equipTalent(request.mID);
    const S2CEquipTalent reply{S2C_EquipTalent, static_cast<Engine::Int8>(result),
                               request.mRoleIndex, request.mID, role->getTalentStatus(request.mID)};
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (result == Err_Ok) {
        // equipTalent has already run, so the difference depends on getBattlePoint(false) still
        // giving the value held before. It is read into a variable first because C++ does not fix
        // the order in which arguments are evaluated.
        const Engine::Int32 before = role->getBattlePoint(false);
        refreshRoleBattlePoint(player, role, before, role->getBattlePoint(true));
    }
    return true;
}

bool Worldhost::processProtocol_UnequipTalent(GameClient* client, const char* data, int length) {
    C2SUnequipTalent request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = currentRole(player, request.mRoleIndex);
    if (role == nullptr || !role->hasTalent(request.mID)) return false;
    // Cannot fail after the hasTalent test, hence the fixed Err_Ok in the reply. A talent not in
    // use is accepted too and simply stays unused.
    role->removeTalent(request.mID);
    const S2CUnequipTalent reply{S2C_UnequipTalent, static_cast<Engine::Int8>(Err_Ok),
                                 request.mRoleIndex, request.mID,
                                 role->getTalentStatus(request.mID)};
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    // As in equipping, the old value is read before getBattlePoint(true) is called.
    const Engine::Int32 before = role->getBattlePoint(false);
    refreshRoleBattlePoint(player, role, before, role->getBattlePoint(true));
    return true;
}

bool Worldhost::processProtocol_UpgradeTalent(GameClient* client, const char* data, int length) {
    C2SUpgradeTalent request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    Role* role = currentRole(player, request.mRoleIndex);
    TalentStrengthen* talents = TalentStrengthen::getInstance();
    if (role == nullptr || talents == nullptr) return false;
    const Engine::Int32 before = role->getBattlePoint(false);
    // Copied so that the upgrade works on its own variable; the reply and the status lookup use
    // the id it holds after the call.
    Engine::Int32 talentID = request.mID;
    const Error result = talents->upgrade(player, talentID);
    // Role, talent and status stay 0 on refusal, so only the result field carries meaning then.
    S2CUpgradeTalent reply{S2C_UpgradeTalent, static_cast<Engine::Int8>(result), 0, 0, 0};
    Engine::Int32 after = before;
    if (result == Err_Ok) {
        reply.mRoleIndex = request.mRoleIndex;
        reply.mTalentID = talentID;
        reply.mStatus = role->getTalentStatus(talentID);
        after = role->getBattlePoint(true);
    }
    (void)sendToConnection(client->getClientID(), &reply, sizeof(reply));
    if (result == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}

void Worldhost::sendRoleTrainInfo(Engine::Int32 clientID, Role* role) {
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    std::vector<char> reply;
    // The header states how many entries follow; the loop must append exactly that many.
    append(reply, S2CGetRoleTrainInfo{S2C_GetRoleTrainInfo, role->getIndex(), kTrainListEntries});
    for (Engine::Int8 attribute = 0; attribute < kTrainListEntries; ++attribute) {
        RoleTrainAttrInfo entry{};
        entry.mAttr = attribute;
        entry.mLevel = role->getTrainLv(attribute);
        entry.mValue = role->getTrainValue(attribute);
        entry.mExp = role->getTrainExp(attribute);
        // The experience needed depends on job and current level; without the tables it is sent as
        // 0 and the rest of the list still goes out.
        entry.mFullExp =
            tables != nullptr ? tables->getTrainFullExp(role->getJob(), entry.mLevel) : 0;
        append(reply, entry);
    }
    (void)sendToConnection(clientID, reply.data(), static_cast<Engine::Int32>(reply.size()));
}

bool Worldhost::processProtocol_GetRoleTrainInfo(GameClient* client, const char* data, int length) {
    C2SGetRoleTrainInfo request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    RoleSet* roles = RoleSet::getInstance();
    // Reading needs only an owned role, while training also requires it to be the current one.
    if (player == nullptr || roles == nullptr || !player->hasRole(request.mRoleIndex)) return false;
    Role* role = roles->getRole(request.mRoleIndex);
    if (role == nullptr) return false;
    sendRoleTrainInfo(client->getClientID(), role);
    return true;
}

bool Worldhost::processProtocol_TrainRole(GameClient* client, const char* data, int length) {
    C2STrainRole request{};
    Player* player = readRequest(data, length, request) ? boundPlayer(client) : nullptr;
    // The range check on the attribute protects trackValue, which uses it as an array index
    // without a test of its own.
    if (player == nullptr || !player->hasItem(request.mMaterialIndex) || request.mAttribute < 0 ||
        request.mAttribute >= Role::RTA_Count)
        return false;
    Role* role = currentRole(player, request.mRoleIndex);
    ItemSet* items = ItemSet::getInstance();
    Item* item = items != nullptr ? items->getItem(request.mMaterialIndex) : nullptr;
    RoleStrengthen* tables = RoleStrengthen::getInstance();
    if (role == nullptr || item == nullptr || tables == nullptr) return false;
    const Engine::Int32 track = request.mAttribute;
    // Training may use the whole stack up, and the item with it.
    const Engine::Int32 itemID = item->getID();
    // Must be read before strengthen changes the role, or the refresh would find no difference.
    const Engine::Int32 before = role->getBattlePoint(false);
    const Error result = tables->strengthen(player, role, item, track);

    std::vector<char> reply;
    append(reply,
           S2CTrainRole{S2C_TrainRole, request.mRoleIndex, static_cast<Engine::Int8>(result)});
    Engine::Int32 after = before;
    if (result == Err_Ok) {
        // Read back after the training, so level and experience in the reply and in the log are
        // the new ones.
        Role::RoleTrainInfo trained;
        (void)role->getTrainInfo(track, trained);
        RoleStrengthen::Info row;
        // The row belongs to the level reached. If the table has none, value and full experience
        // are sent as 0.
        const bool hasRow = tables->getStrengthenInfo(role->getJob(), trained.mLevel, row);
        RoleTrainAttrInfo entry{};
        // This entry carries the track number, whereas sendRoleTrainInfo fills the same field with
        // the attribute number: dodge is 4 here and 6 there.
        entry.mAttr = static_cast<Engine::Int8>(track);
        entry.mLevel = trained.mLevel;
        entry.mValue = hasRow ? trackValue(row, track) : 0;
        entry.mExp = trained.mExp;
        entry.mFullExp = hasRow ? row.mExp : 0;
        append(reply, entry);
        after = role->getBattlePoint(true);
        dbLog(player->getAccount(), player->getName(), player->getLevel(), player->getVipLevel(),
              kLogTrainRole, track, itemID, trained.mLevel, 0, "", "NULL");
    }
    (void)sendToConnection(client->getClientID(), reply.data(),
                           static_cast<Engine::Int32>(reply.size()));
    // The whole list follows after a refusal as well, so the client ends up with the role's actual
    // state.
    sendRoleTrainInfo(client->getClientID(), role);
    if (result == Err_Ok) refreshRoleBattlePoint(player, role, before, after);
    return true;
}

void Worldhost::sendRoleInfo(GameClient* client, Player* player, Role* role) {
    // Lets callers pass a client lookup that found nothing; the call then does nothing.
    if (client != nullptr) sendRoleInfo(client->getClientID(), player, role);
}

void Worldhost::sendRoleInfo(Engine::Int32 clientID, Player* player, Role* role) {
    if (player == nullptr || role == nullptr || !mServer || clientID == -1) return;
    std::vector<char> buffer(kRoleInfoBufferSize, 0);
    buffer[0] = static_cast<char>(S2C_GetRoleInfo);
    // The records start behind the header. buildRoleInfo gets the position to write from, and the
    // same variable is then the length sent, so the unused rest of the buffer stays behind.
    Engine::Int32 offset = static_cast<Engine::Int32>(sizeof(S2CGetRoleInfo));
    buildRoleInfo(player, role, buffer.data(), offset, false);
    (void)sendToConnection(clientID, buffer.data(), offset);
}

// A player gets at most one role per job through here; asking for a job already owned changes
// nothing and sends nothing.
void Worldhost::invokeRole(Player* player, Engine::Int32 job) {
    PlayerSet* players = PlayerSet::getInstance();
    RoleSet* roles = RoleSet::getInstance();
    if (player == nullptr || players == nullptr || roles == nullptr || player->hasRoleByJob(job))
        return;
    // Creation yields an index that must resolve in the role set; if it does not, no notice goes
    // out.
    Role* role = roles->getRole(players->createRoleToPlayer(player->getIndex(), job));
    if (role == nullptr) return;
    // The role record goes before the notices, so the client knows the role they refer to.
    if (GameClientSet* clients = GameClientSet::getInstance())
        sendRoleInfo(clients->getClientByClientID(player->getClientID()), player, role);
    notifyModified(player, MAT_InvokeRole, job, role->getIndex());
    // The new role's whole battle point is reported as the change, since it counted for nothing
    // before.
    notifyModified(player, MAT_BattlePoint, role->getBattlePoint(false),
                   player->getBattlePoint(false));
}
