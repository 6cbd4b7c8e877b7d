/*
 * Turns a GM request into an end time and hands it, with the player's name, to a world method the
 * caller picks. The login ban passes forbidLogin here; the mute handler passes forbidChat through
 * the same function, so a change to the checks reaches both.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Ban.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Ban, GMA_Ban> GMClientHandlerCreator_GMClientHandler_Ban;
}  // namespace

Engine::Int32 gmBanEndTime(Engine::Int64 now, Engine::Int32 flag, Engine::Int32 seconds) {
    if (flag != 0) seconds = 0;
    // At now 1000, Flag 0 and 60 seconds give 1060, while Flag 1 gives 1000.
    const Engine::Int64 end = now + seconds;
    return static_cast<Engine::Int32>(std::min<Engine::Int64>(
        std::max<Engine::Int64>(end, std::numeric_limits<Engine::Int32>::min()),
        std::numeric_limits<Engine::Int32>::max()));
}

bool serveGMForbid(GMRequest* request, GMClient* client,
                   void (Worldhost::*forbid)(const char*, int)) {
    // Read before serve takes the world lock, so a wait for the lock does not move the end.
    const Engine::Int64 now = std::time(nullptr);
    return GMWorldRequest::serve(
        request, client, GMR_Unknown, GMWorldRequest::kEmptyObject,
        [now, forbid](Worldhost& world, GMRequestFields& fields, std::string&) {
            const Engine::Int32 flag = fields.getInt("Flag");
            const std::string name = fields.getText("Name");
            const Engine::Int32 seconds = fields.getInt("Long");
            // A wrong-typed Flag reads as 0, which means ban, so this must come before the world
            // call.
            if (fields.isWrongType()) return GMR_RequestError;
            if (name.empty()) return GMR_Unknown;
            (world.*forbid)(name.c_str(), gmBanEndTime(now, flag, seconds));
            return GMR_Ok;
        });
}

bool GMClientHandler_Ban::handle(GMRequest* request, GMClient* client) {
    return serveGMForbid(request, client, &Worldhost::forbidLogin);
}
