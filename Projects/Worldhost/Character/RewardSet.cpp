#include "Projects/Worldhost/Character/RewardSet.h"

RewardSet* RewardSet::mInstance = nullptr;

RewardSet::RewardSet() { mInstance = this; }

RewardSet::~RewardSet() {
    if (mInstance == this) mInstance = nullptr;
}

RewardSet* RewardSet::getInstance() { return mInstance; }

void RewardSet::clearAllRewards() {}
