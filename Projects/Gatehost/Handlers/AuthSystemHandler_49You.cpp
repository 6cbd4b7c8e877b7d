#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_49You", "49You_GameKey",
                                                  "49You_SecurityKey", "49you_"};

// Channel 49You of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_49You : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_49You() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_49You, "AT_49You", true);
