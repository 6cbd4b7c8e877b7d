#include "Projects/Worldhost/Worldhost.h"

// What the world offers the guild features: the guild operations on a member, and the
// finished load of an operation's target when he was not in memory.

void Worldhost::handleDismissGuildMember(Player*, Player*) {}
void Worldhost::handleChangeGuildMaster(Player*, Player*) {}
void Worldhost::handleApprovalGuildApplication(Player*, Player*, bool) {}
void Worldhost::sendGuildNotice(Player*, Engine::Int32, const char*, const char*) {}

void Worldhost::applyGuildMemberLoad(const GameDB::OfflinePlayerInfo& info) {
    Player* guildOperator = mPlayerSet.getPlayer(info.mParams[0]);
    Player* target = mPlayerSet.getPlayer(info.mPlayerIndex);
    if (guildOperator == nullptr || target == nullptr) return;
    handlePlayerLoaded(target);
    if (info.mOpType == OPLO_ForDismissGuildMember) {
        handleDismissGuildMember(guildOperator, target);
    } else if (info.mOpType == OPLO_ForChangeGuildMaster) {
        handleChangeGuildMaster(guildOperator, target);
    } else {
        handleApprovalGuildApplication(guildOperator, target, info.mParams[1] == 1);
    }
    mOfflinePlayers[target->getUUID()] = target->getIndex();
}
