#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_PPS", "PPS_GameKey", "PPS_SecurityKey",
                                                  "pps_"};

// Channel PPS of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_PPS : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_PPS() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_PPS, "AT_PPS", true);
