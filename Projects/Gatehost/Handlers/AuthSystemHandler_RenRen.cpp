/*
 * Plugs a channel into the shared gamekey handler; kMember is defined above the registration, so
 * it is initialised before whatever that line sets up at program start.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_RenRen", "RenRen_GameKey",
                                                  "RenRen_SecurityKey", "renren_"};

// Channel RenRen of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_RenRen : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_RenRen() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_RenRen, "AT_RenRen", true);
