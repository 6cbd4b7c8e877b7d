#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_XX", "XX_GameKey", "XX_SecurityKey",
                                                  "xx_"};

// Channel XX of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_XX : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_XX() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_XX, "AT_XX", true);
