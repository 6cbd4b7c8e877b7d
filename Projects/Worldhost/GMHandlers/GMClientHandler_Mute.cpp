#include "Projects/Worldhost/GMHandlers/GMClientHandler_Mute.h"

#include <ctime>

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Ban.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Mute, GMA_Mute> GMClientHandlerCreator_GMClientHandler_Mute;
}  // namespace

bool GMClientHandler_Mute::handle(GMRequest* request, GMClient* client) {
    const Engine::Int64 now = std::time(nullptr);
    return GMWorldRequest::serve(request, client, GMR_Unknown, GMWorldRequest::kEmptyObject,
                                 [now](Worldhost& world, GMRequestFields& fields, std::string&) {
                                     const Engine::Int32 flag = fields.getInt("Flag");
                                     const std::string name = fields.getText("Name");
                                     const Engine::Int32 seconds = fields.getInt("Long");
                                     if (fields.isWrongType()) return GMR_RequestError;
                                     if (name.empty()) return GMR_Unknown;
                                     world.forbidChat(name.c_str(),
                                                      gmBanEndTime(now, flag, seconds));
                                     return GMR_Ok;
                                 });
}
