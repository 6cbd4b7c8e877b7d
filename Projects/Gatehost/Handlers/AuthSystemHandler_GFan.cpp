#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_GFan", "GFan_GameKey",
                                                  "GFan_SecurityKey", "gfan_"};

// Channel GFan of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_GFan : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_GFan() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_GFan, "AT_GFan", true);
