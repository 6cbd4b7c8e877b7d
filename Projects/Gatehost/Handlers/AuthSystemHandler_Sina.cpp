#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Sina", "Sina_GameKey",
                                                  "Sina_SecurityKey", nullptr};

// Channel Sina of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Sina : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Sina() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Sina, "AT_Sina", true);
