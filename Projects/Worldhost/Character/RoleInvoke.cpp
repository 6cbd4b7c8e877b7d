// Roles that the scripts give to a player. Main thread only.
#include "Projects/Worldhost/Character/ModifiedAttributeType.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Worldhost.h"

void Worldhost::invokeRole(Player* player, Engine::Int32 job) {
    if (player == nullptr || player->hasRoleByJob(job)) {
        return;
    }
    const Engine::Int32 roleIndex = mPlayerSet.createRoleToPlayer(player->getIndex(), job);
    if (mRoleSet.getRole(roleIndex) == nullptr) {
        return;
    }
    notifyModified(player, MAT_InvokeRole, job, roleIndex);
}
