#include "Projects/Worldhost/Worldhost.h"

// The daily reset of one player; the player lifecycle gives it its body.
void Worldhost::handlePlayerDayChanged(Player*) {}
