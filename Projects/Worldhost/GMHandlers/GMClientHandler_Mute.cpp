/*
 * Runs the shared forbid request with Worldhost::forbidChat as its target, so the field checks,
 * end time and answers match those of a login ban.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Mute.h"

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Ban.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Mute, GMA_Mute> GMClientHandlerCreator_GMClientHandler_Mute;
}  // namespace

bool GMClientHandler_Mute::handle(GMRequest* request, GMClient* client) {
    return serveGMForbid(request, client, &Worldhost::forbidChat);
}
