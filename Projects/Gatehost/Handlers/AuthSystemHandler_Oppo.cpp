#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Oppo", "Oppo_GameKey",
                                                  "Oppo_SecurityKey", "oppo_"};

// Channel Oppo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Oppo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Oppo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Oppo, "AT_Oppo", true);
