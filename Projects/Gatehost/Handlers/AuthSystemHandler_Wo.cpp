#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Wo", "Wo_GameKey", "Wo_SecurityKey",
                                                  "wo_"};

// Channel Wo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Wo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Wo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Wo, "AT_Wo", true);
