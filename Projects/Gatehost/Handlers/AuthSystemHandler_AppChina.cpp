/*
 * Configures the shared gamekey handler for AppChina through one constant, kMember, and registers
 * it as AT_AppChina; a change to the check itself belongs in the base class.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_AppChina", "AppChina_GameKey",
                                                  "AppChina_SecurityKey", "appchina_"};

// Channel AppChina of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_AppChina : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_AppChina() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_AppChina, "AT_AppChina", true);
