#pragma once

#include "Engine/Types.h"
#include "Projects/GMClient/GMClientHandler.h"

class Worldhost;

// GMA_Ban: {"Flag", "Name", "Long"}: Flag 0 bans the named player from logging in for Long seconds
// from now, any other Flag ends his ban now. 0, or -1 without a name. GM thread, under the world
// lock.
class GMClientHandler_Ban : public GMClientHandler {
public:
    bool handle(GMRequest* request, GMClient* client) override;
};

// The end of a ban asked at `now` (seconds since the epoch): now + seconds for Flag 0, taken
// in 64 bits and kept inside the Int32 range; now itself for any other Flag.
Engine::Int32 gmBanEndTime(Engine::Int64 now, Engine::Int32 flag, Engine::Int32 seconds);

// Serves a Ban or Mute request: {"Flag", "Name", "Long"} read as typed fields (a wrong type
// answers GMR_RequestError), then forbid(name, end time) on the world; GMR_Unknown without a
// name.
bool serveGMForbid(GMRequest* request, GMClient* client,
                   void (Worldhost::*forbid)(const char*, int));
