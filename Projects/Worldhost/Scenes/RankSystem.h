#pragma once

#include "Engine/Types.h"

class Player;

// Rank reports to the web ranking service. Main thread only.
class RankSystem {
public:
    RankSystem();
    ~RankSystem();
    RankSystem(const RankSystem&) = delete;
    RankSystem& operator=(const RankSystem&) = delete;

    // The component while it exists, else null.
    static RankSystem* getInstance();

    void logLevel(Player*);
    void logBattlePoint(Player*);
    void logVipLevel(Player*);

private:
    static RankSystem* mInstance;
};
