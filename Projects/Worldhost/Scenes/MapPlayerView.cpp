/*
 * Flattens a player and the role he wears into one fixed-size record; the values are read from
 * live state at the moment of the call and nothing is remembered between calls.
 */
#include "Projects/Worldhost/Scenes/MapPlayerView.h"

#include <cstring>

#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/Role.h"
#include "Projects/Worldhost/Login/ClientMessages.h"
#include "Projects/Worldhost/Script/PythonEngine.h"

namespace MapPlayerView {

void build(Player* player, const Role* role, MapPlayerInfo& info) {
    // The record is later copied into messages byte by byte, so zeroing it first keeps unset
    // bytes, such as any padding, from carrying old memory.
    std::memset(&info, 0, sizeof(info));
    info.mIndex = player->getIndex();
    ClientMessages::copyName(info.mName, player->getName());
    ClientMessages::copyName(info.mGuildName, player->getGuildName());
    info.mStatus = 0;
    info.mJob = static_cast<Engine::Int8>(role != nullptr ? role->getJob() : Role::J_Unknown);
    info.mTitle = PythonEngine::isRunning() ? PythonEngine::getCurTitle(player) : 0;
    info.mWeaponID = ClientMessages::equippedID(role, Role::EP_Weapon);
    info.mWrapID = ClientMessages::equippedID(role, Role::EP_Wrap);
    info.mClothesID = ClientMessages::equippedID(role, Role::EP_Clothes);
    info.mMapX = player->getMapPosX();
    info.mMapY = player->getMapPosY();
}

}  // namespace MapPlayerView
