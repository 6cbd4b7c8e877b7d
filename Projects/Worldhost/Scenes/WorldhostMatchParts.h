#pragma once

#include <string>

#include "Engine/Types.h"

class Player;

// Message pieces shared by the matchmaking, match-room and two-seat room messages. Main
// thread only.
namespace MatchParts {

// Appends the player's part: his PlayerBaseInfo (no pets) and one role record per role in
// the order of his role list. Roles that would carry the message past one frame are left
// out (logged); false then.
bool appendPlayerPart(std::string& message, Player* player);

}  // namespace MatchParts
