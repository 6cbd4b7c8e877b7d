#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "Engine/Types.h"

class Player;

// Score reports for the web centre's rankings: each kind sends one GET of
// "private/update_ranks" when its score is worth reporting; the answer is not read. Main
// thread only.
class RankSystem {
public:
    // The kinds of score ("t").
    enum RankType {
        RT_Level = 0,
        RT_VipLevel = 1,
        RT_BattlePoint = 2,
        RT_Endless = 3,
        RT_WalkingSteps = 4,
    };
    // A player's walking steps are reported at most once in this many seconds.
    static constexpr std::time_t kWalkingStepsInterval = 10;

    RankSystem();
    ~RankSystem();
    RankSystem(const RankSystem&) = delete;
    RankSystem& operator=(const RankSystem&) = delete;

    // The component while it exists, else null.
    static RankSystem* getInstance();

    // Level and progress as one number: (level + fraction of the level's experience) x 100.
    static Engine::Int32 levelScore(Engine::Int32 level, Engine::Int32 experience,
                                    Engine::Int32 levelUpExperience);
    // The request's form: svrid, t, k, v and d (the player as compact JSON with a line
    // feed).
    static std::map<std::string, std::string> buildParams(Engine::Int32 serverID, RankType type,
                                                          Player* player, Engine::Int32 value);

    void logLevel(Player* player);
    void logVipLevel(Player* player);
    void logBattlePoint(Player* player);
    void logEndless(Player* player, int value);
    // Reports after the player's last report are dropped for kWalkingStepsInterval seconds.
    void logWalkingSteps(Player* player, int steps);

    // Test seam: calendar time in seconds of the walking-steps throttle (the wall clock when
    // empty).
    void setClock(std::function<std::time_t()> clock) { mClock = std::move(clock); }

private:
    static RankSystem* mInstance;

    void send(RankType type, Player* player, Engine::Int32 value);

    std::function<std::time_t()> mClock;
    // Player UUID -> time of its last walking-steps report.
    std::unordered_map<std::string, std::time_t> mLastWalkingSteps;
};
