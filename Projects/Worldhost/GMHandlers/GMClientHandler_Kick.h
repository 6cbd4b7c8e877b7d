#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_Kick: {"Flag", "Name"}: Flag 0 kicks the named player, Flag 1 every player on line. 0 when
// one of them ran, else -1. GM thread, under the world lock.
class GMClientHandler_Kick : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
