/*
 * Supplies the AnFeng key names and the "anfeng_" prefix to the shared gamekey handler and
 * registers it as AT_AnFeng; startup and checking are inherited unchanged.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_AnFeng", "AnFeng_GameKey",
                                                  "AnFeng_SecurityKey", "anfeng_"};

// Channel AnFeng of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_AnFeng : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_AnFeng() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_AnFeng, "AT_AnFeng", true);
