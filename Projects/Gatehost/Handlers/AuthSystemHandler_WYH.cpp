#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_WYH", "WYH_GameKey", "WYH_SecurityKey",
                                                  "wyh_"};

// Channel WYH of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_WYH : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_WYH() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_WYH, "AT_WYH", true);
