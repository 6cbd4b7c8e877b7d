#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_MM", "MM_GameKey", "MM_SecurityKey",
                                                  "mm_"};

// Channel MM of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_MM : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_MM() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_MM, "AT_MM", true);
