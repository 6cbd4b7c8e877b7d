#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_TT", "TT_GameKey", "TT_SecurityKey",
                                                  "tt_"};

// Channel TT of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_TT : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_TT() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_TT, "AT_TT", true);
