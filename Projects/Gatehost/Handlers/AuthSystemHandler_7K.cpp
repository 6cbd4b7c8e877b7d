#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_7K", "7K_GameKey", "7K_SecurityKey",
                                                  "7k_"};

// Channel 7K of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_7K : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_7K() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_7K, "AT_7K", true);
