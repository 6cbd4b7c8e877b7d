#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_LedCheck: the LED messages as a JSON array. 0.
// GM thread, under the world lock.
class GMSystemHandler_LedCheck : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
