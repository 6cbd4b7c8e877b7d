#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_YouKu", "YouKu_GameKey",
                                                  "YouKu_SecurityKey", "youku_"};

// Channel YouKu of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_YouKu : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_YouKu() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YouKu, "AT_YouKu", true);
