#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_Notice: Flag 1 sets a board notice ("head^body"), Flag 2 adds an LED message, Flag 4 says the
// text on the world chat. 0 for those flags, else -1. GM thread, under the world lock.
class GMClientHandler_Notice : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
