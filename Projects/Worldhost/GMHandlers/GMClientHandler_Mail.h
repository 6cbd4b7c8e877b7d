#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_Mail: one mail built from the request to the players of "Name" (Flag 0) or to all (another
// Flag). 0. GM thread, under the world lock.
class GMClientHandler_Mail : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
