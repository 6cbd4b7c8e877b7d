// The broker's own test fakes (the real broker program and a fake world server), compiled
// into this binary as well.
#include "Projects/Skirmbroker/support/BrokerProcess.cpp"
#include "Projects/Skirmbroker/support/Peer.cpp"
