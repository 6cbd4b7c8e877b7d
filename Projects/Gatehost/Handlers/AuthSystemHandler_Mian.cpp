#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Mian", "Mian_GameKey",
                                                  "Mian_SecurityKey", "mian_"};

// Channel Mian of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Mian : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Mian() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Mian, "AT_Mian", true);
