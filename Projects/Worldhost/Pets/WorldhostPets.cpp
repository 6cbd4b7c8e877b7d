#include "Projects/Worldhost/Worldhost.h"

// What the world offers the pet features.

void Worldhost::sendPetInfo(GameClient*, Player*, Pet*) {}
