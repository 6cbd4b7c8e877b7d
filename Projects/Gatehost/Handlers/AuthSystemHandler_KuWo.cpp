#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_KuWo", "KuWo_GameKey",
                                                  "KuWo_SecurityKey", "kuwo_"};

// Channel KuWo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_KuWo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_KuWo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KuWo, "AT_KuWo", true);
