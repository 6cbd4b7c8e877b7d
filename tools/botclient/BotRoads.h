#pragma once

#include <string>
#include <vector>

#include "Engine/Types.h"

class BotPool;

// One bot a road drives: the pool it runs in and its index there.
struct RoadBot {
    BotPool* mPool = nullptr;
    Engine::Int32 mIndex = 0;
};

// Roads through the world that logged-in bots take the way a player would, printing one line
// a step with what the world answered: items (worn, taken off, listed, worn again, vitality
// bought), lottery (the prices, a draw, a pet summoned with the prize and put into a battle
// slot), dungeon (entered, finished, its reward), battle (two bots sent to the battle server
// by the scripts and the battle ended), guild (founded with gold money bought from the store
// when needed, applied to, its members, a guild chat line), social (two bots befriend and one hears
// the other's private line). A refusal is an answer too: it is printed and the road goes on where
// it can. Owner thread only (the pools' threads receive).
namespace BotRoads {

// The road names, in the order the usage lists them, separated by ", ".
std::string names();
// The bots a road needs; 0 for a name that is no road.
Engine::Int32 botsNeeded(const std::string& road);
// Takes the road with bots (at least botsNeeded of them, each bound to its character),
// waiting at most waitMs for each answer. False, after a line saying what did not come, when
// an answer is missing.
[[nodiscard]] bool take(const std::string& road, const std::vector<RoadBot>& bots, int waitMs);

}  // namespace BotRoads
