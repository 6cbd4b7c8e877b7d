#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_OuWan", "OuWan_GameKey",
                                                  "OuWan_SecurityKey", "ouwan_"};

// Channel OuWan of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_OuWan : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_OuWan() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_OuWan, "AT_OuWan", true);
