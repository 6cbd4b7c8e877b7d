#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Vivo", "Vivo_GameKey",
                                                  "Vivo_SecurityKey", "vivo_"};

// Channel Vivo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Vivo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Vivo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Vivo, "AT_Vivo", true);
