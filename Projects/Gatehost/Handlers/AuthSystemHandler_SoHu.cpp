#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_SoHu", "SoHu_GameKey",
                                                  "SoHu_SecurityKey", "sohu_"};

// Channel SoHu of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_SoHu : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_SoHu() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_SoHu, "AT_SoHu", true);
