#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_KuGou", "KuGou_GameKey",
                                                  "KuGou_SecurityKey", "kugou_"};

// Channel KuGou of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_KuGou : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_KuGou() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KuGou, "AT_KuGou", true);
