#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_PPTV", "PPTV_GameKey",
                                                  "PPTV_SecurityKey", "pptv_"};

// Channel PPTV of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_PPTV : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_PPTV() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_PPTV, "AT_PPTV", true);
