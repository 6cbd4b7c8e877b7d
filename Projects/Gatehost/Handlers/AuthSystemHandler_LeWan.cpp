#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_LeWan", "LeWan_GameKey",
                                                  "LeWan_SecurityKey", "lewan_"};

// Channel LeWan of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_LeWan : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_LeWan() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_LeWan, "AT_LeWan", true);
