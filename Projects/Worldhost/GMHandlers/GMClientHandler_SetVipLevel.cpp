/*
 * Sets a player's VIP level after checking the name and the level. Unlike the other actions here,
 * it passes GMR_RequestError as the unusable result, so a request that does not parse answers the
 * same as one with bad fields.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_SetVipLevel.h"

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_SetVipLevel, GMA_SetVipLevel>
    GMClientHandlerCreator_GMClientHandler_SetVipLevel;
}  // namespace

bool GMClientHandler_SetVipLevel::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(
        request, client, GMR_RequestError, GMWorldRequest::kEmptyObject,
        [](Worldhost&, GMRequestFields& fields, std::string&) {
            const std::string name = fields.getText("Name");
            const Engine::Int32 vipLevel = fields.getInt("VipLevel");
            // A missing Name is refused as empty, but a missing VipLevel reads as 0 and passes,
            // which sets the level to 0.
            if (fields.isWrongType() || name.empty() || vipLevel < 0) return GMR_RequestError;
            PlayerSet* players = PlayerSet::getInstance();
            Player* player = players != nullptr ? players->getPlayerByName(name.c_str()) : nullptr;
            if (player == nullptr) return GMR_NoPlayer;
            player->setVipLevel(vipLevel);
            return GMR_Ok;
        });
}
