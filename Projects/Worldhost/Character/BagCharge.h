#pragma once

#include "Engine/Types.h"

class Player;

// Takes count units of a bag item from the first stack of that item in bag order, then the
// next first stack, until paid; a stack emptied by the charge leaves the bag. The caller has
// checked the count over the whole bag first. Main thread only.
void chargeBagItem(Player* player, Engine::Int32 itemType, Engine::Int32 itemID,
                   Engine::Int32 count);
