#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_MiGu", "MiGu_GameKey",
                                                  "MiGu_SecurityKey", "migu_"};

// Channel MiGu of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_MiGu : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_MiGu() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_MiGu, "AT_MiGu", true);
