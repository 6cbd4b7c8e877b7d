#pragma once

#include "Engine/Types.h"

// The client connection slots of the game-client listener. Main thread only.
class GameClientSet {
public:
    GameClientSet();
    ~GameClientSet();
    GameClientSet(const GameClientSet&) = delete;
    GameClientSet& operator=(const GameClientSet&) = delete;

    // Makes count free slots.
    [[nodiscard]] bool startup(Engine::Int32 count);

private:
    Engine::Int32 mCount = 0;
};
