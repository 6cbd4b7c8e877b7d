/*
 * Hands the shared gamekey check the logger name, key names and account prefix of channel 4399,
 * then registers the handler as AT_4399; no check is added here.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_4399", "4399_GameKey",
                                                  "4399_SecurityKey", "4399_"};

// Channel 4399 of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_4399 : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_4399() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_4399, "AT_4399", true);
