#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_KY", "KY_GameKey", "KY_SecurityKey",
                                                  "ky_"};

// Channel KY of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_KuaiYong : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_KuaiYong() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KuaiYong, "AT_KY", true);
