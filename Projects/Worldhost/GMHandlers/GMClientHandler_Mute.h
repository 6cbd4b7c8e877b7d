#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_Mute: as GMA_Ban for chatting.
// GM thread, under the world lock.
class GMClientHandler_Mute : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
