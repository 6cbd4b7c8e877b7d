#pragma once

#include "Engine/Types.h"

// The search record of one grid cell, kept by PathHandler beside the map's nodes (same
// index). Main thread only.
struct PathNode {
    Engine::Int32 F = 0;       // G + H
    Engine::Int32 G = 0;       // cost from the begin node
    Engine::Int32 H = 0;       // estimate to the target
    Engine::Int32 ExCast = 0;  // extra cost of entering the cell (dynamic cost circles)
    PathNode* mParent = nullptr;
    char ListType = 0;  // 0 after clearing, Map::IN_OPEN_LIST or Map::IN_CLOSE_LIST
};
