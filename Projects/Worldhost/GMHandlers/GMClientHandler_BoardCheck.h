#pragma once

#include "Projects/GMClient/GMClientHandler.h"

// GMA_BoardCheck: the board notices as a JSON array (empty for Flag 2). 0.
// GM thread, under the world lock.
class GMClientHandler_BoardCheck : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};
