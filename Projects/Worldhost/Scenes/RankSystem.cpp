#include "Projects/Worldhost/Scenes/RankSystem.h"

RankSystem* RankSystem::mInstance = nullptr;

RankSystem::RankSystem() { mInstance = this; }

RankSystem::~RankSystem() {
    if (mInstance == this) mInstance = nullptr;
}

RankSystem* RankSystem::getInstance() { return mInstance; }

void RankSystem::logLevel(Player*) {}

void RankSystem::logBattlePoint(Player*) {}

void RankSystem::logVipLevel(Player*) {}
