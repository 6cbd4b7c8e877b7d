#include "Projects/Worldhost/Worldhost.h"

// What the world offers the scene features: entering and leaving scenes, the map view, and
// the PvP and PvE queues with their per-frame steps.

void Worldhost::endSyn(Player*) {}
void Worldhost::cancelPvPQueue(Player*) {}
void Worldhost::cancelPvEQueue(Player*) {}

void Worldhost::processPvPQueue() {}
void Worldhost::processPvEQueue() {}
