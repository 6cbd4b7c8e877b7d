#pragma once

#include "Engine/Types.h"

class Player;
class Role;

// The player events that the character model raises to the scripts (engine.invoke), with the
// player's twin first. Nothing is raised while no interpreter runs. Main thread only (under
// the script lock).
namespace PlayerEvents {

// (player twin, value)
void raise(Engine::Int32 message, Player* player, Engine::Int32 value);
// (player twin, None)
void raise(Engine::Int32 message, Player* player);
// (player twin, role twin)
void raiseWithRole(Engine::Int32 message, Player* player, Role* role);
// MSG_PLAYER_GOLDMONEY_CHANGED with (player twin, (delta, GMCW_GoldMoneyUse, "use")).
void raiseGoldMoneyUse(Player* player, Engine::Int32 delta);

}  // namespace PlayerEvents
