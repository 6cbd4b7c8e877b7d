#pragma once

#include "Engine/Types.h"

// The reward table. Main thread only.
class RewardSet {
public:
    RewardSet();
    ~RewardSet();
    RewardSet(const RewardSet&) = delete;
    RewardSet& operator=(const RewardSet&) = delete;

    // The component while it exists, else null.
    static RewardSet* getInstance();

    void clearAllRewards();

private:
    static RewardSet* mInstance;
};
