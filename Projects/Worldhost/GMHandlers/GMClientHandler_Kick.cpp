/*
 * Kicks one named player or all of them, as the request's Flag selects. The fields are read and
 * checked before the world is touched, and a request that selects neither action falls through to
 * the unknown result.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_Kick.h"

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_Kick, GMA_Kick> GMClientHandlerCreator_GMClientHandler_Kick;

// Values of "Flag".
constexpr Engine::Int32 kKickOne = 0;
constexpr Engine::Int32 kKickAll = 1;
}  // namespace

bool GMClientHandler_Kick::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(request, client, GMR_Unknown, GMWorldRequest::kEmptyObject,
                                 [](Worldhost& world, GMRequestFields& fields, std::string&) {
                                     const Engine::Int32 flag = fields.getInt("Flag");
                                     const std::string name = fields.getText("Name");
                                     // A missing Flag reads as 0, so a request with only a Name
                                     // kicks that player.
                                     if (fields.isWrongType()) return GMR_RequestError;
                                     if (flag == kKickOne && !name.empty()) {
                                         // Also for a name nobody has in memory: nothing happens
                                         // then.
                                         world.kickPlayer(name.c_str());
                                         return GMR_Ok;
                                     }
                                     // Name plays no part here, though one of a wrong type has
                                     // already refused the request.
                                     if (flag == kKickAll) {
                                         world.kickAllPlayers();
                                         return GMR_Ok;
                                     }
                                     // Reached by Flag 0 with an empty name and by other flags,
                                     // such as 2.
                                     return GMR_Unknown;
                                 });
}
