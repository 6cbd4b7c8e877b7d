/*
 * Supplies a channel by data alone: handleAuth is not overridden here, so a change to the login
 * check belongs in the base class and reaches its sibling channels too.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Lenovo", "Lenovo_GameKey",
                                                  "Lenovo_SecurityKey", "lenovo_"};

// Channel Lenovo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Lenovo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Lenovo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Lenovo, "AT_Lenovo", true);
