#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_YY", "YY_GameKey", "YY_SecurityKey",
                                                  "yy_"};

// Channel YY of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_YY : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_YY() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YY, "AT_YY", true);
