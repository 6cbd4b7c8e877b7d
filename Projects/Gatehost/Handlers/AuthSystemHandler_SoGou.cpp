#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_SoGou", "SoGou_GameKey",
                                                  "SoGou_SecurityKey", "sogou_"};

// Channel SoGou of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_SoGou : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_SoGou() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_SoGou, "AT_SoGou", true);
