#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_PlayerCheckOnLine: the record of a player in memory; 6 with null when he is not.
// GM thread, under the world lock.
class GMClientHandler_PlayerCheckOnLine : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
