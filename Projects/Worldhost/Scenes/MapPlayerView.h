#pragma once

#include "Projects/Worldhost/SharedRecords.h"

class Player;
class Role;

// A player as the others on his map line see him (`MapPlayerInfo`): the one builder of the
// record for the map snapshots, the arrivals and a change of look. Main thread only.
namespace MapPlayerView {

// Fills the record from the player and the role he wears (null: no role, job unknown and
// nothing worn); the title comes from the scripts while they run, else 0.
void build(Player* player, const Role* role, MapPlayerInfo& info);

}  // namespace MapPlayerView
