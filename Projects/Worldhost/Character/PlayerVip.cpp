// The player's VIP level and the purchase counters it sets.

#include "Projects/Worldhost/Character/CharacterMath.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerEvents.h"
#include "Projects/Worldhost/Character/VipManager.h"
#include "Projects/Worldhost/PyMessages.h"
#include "Projects/Worldhost/Scenes/RankSystem.h"

void Player::setVipLevel(Engine::Int32 vipLevel) {
    VipManager* vip = VipManager::getInstance();
    // Without the tables (a record being rebuilt by a tool, a test) the level is a plain store.
    if (vip == nullptr) {
        mVipLevel = vipLevel;
        return;
    }
    // No lower bound: a level below 0 finds no allowances and shifts by 0 - 0.
    if (vipLevel > vip->getMaxVipLevel()) vipLevel = vip->getMaxVipLevel();
    const Engine::Int32 oldLevel = mVipLevel;
    for (Engine::Int32 type = 0; type < VipManager::BNT_Count; ++type) {
        const Engine::Int64 shifted = static_cast<Engine::Int64>(getBuyNum(type)) -
                                      vip->getBuyNum(type, oldLevel) +
                                      vip->getBuyNum(type, vipLevel);
        mBuyNumInfo[type] = saturateInt32(shifted);
    }
    mVipLevel = vipLevel;
    if (mLoading) return;
    PlayerEvents::raise(MSG_PLAYER_VIPLEVEL_CHANGED, this, oldLevel);
    notifyModified(MAT_VipLevel, vipLevel - oldLevel, vipLevel);
    if (RankSystem* ranks = RankSystem::getInstance()) ranks->logVipLevel(this);
}

void Player::addVipLevel(Engine::Int32 value) {
    setVipLevel(saturateInt32(static_cast<Engine::Int64>(mVipLevel) + value));
}

Engine::Int32 Player::getBuyNum(Engine::Int32 buyType) const {
    auto found = mBuyNumInfo.find(buyType);
    return found != mBuyNumInfo.end() ? found->second : 0;
}

void Player::addBuyNum(Engine::Int32 buyType, Engine::Int32 value) {
    const Engine::Int64 sum = static_cast<Engine::Int64>(getBuyNum(buyType)) + value;
    mBuyNumInfo[buyType] = sum < 0 ? 0 : saturateInt32(sum);
}
