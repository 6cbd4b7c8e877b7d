#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_SetVipLevel: {"Name", "VipLevel"}: sets the VIP level of a player in memory. 0, 5 for a
// request error, 6 when he is not in memory. GM thread, under the world lock.
class GMClientHandler_SetVipLevel : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
