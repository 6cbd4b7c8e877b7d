#include "Projects/Worldhost/Login/GameClientSet.h"

GameClientSet::GameClientSet() {}

GameClientSet::~GameClientSet() = default;

bool GameClientSet::startup(Engine::Int32 count) {
    mCount = count > 0 ? count : 0;
    return count > 0;
}
