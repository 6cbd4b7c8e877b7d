#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_SY37", "SY37_GameKey",
                                                  "SY37_SecurityKey", "sy37_"};

// Channel SY37 of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_SY37 : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_SY37() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_SY37, "AT_SY37", true);
