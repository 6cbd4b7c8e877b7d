#include "Projects/Worldhost/Character/Player.h"

// The roles and pets give the battle point its body.
Engine::Int32 Player::getBattlePoint(bool) { return 0; }
