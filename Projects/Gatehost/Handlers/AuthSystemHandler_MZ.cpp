#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_MZ", "MZ_GameKey", "MZ_SecurityKey",
                                                  "mz_"};

// Channel MZ of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_MZ : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_MZ() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_MZ, "AT_MZ", true);
