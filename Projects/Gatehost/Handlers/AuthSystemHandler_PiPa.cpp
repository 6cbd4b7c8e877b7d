#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_PiPa", "PiPa_GameKey",
                                                  "PiPa_SecurityKey", "pipa_"};

// Channel PiPa of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_PiPa : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_PiPa() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_PiPa, "AT_PiPa", true);
