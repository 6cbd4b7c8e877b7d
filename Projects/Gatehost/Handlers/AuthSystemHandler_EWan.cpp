#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_EWan", "EWan_GameKey",
                                                  "EWan_SecurityKey", "ewan_"};

// Channel EWan of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_EWan : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_EWan() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_EWan, "AT_EWan", true);
