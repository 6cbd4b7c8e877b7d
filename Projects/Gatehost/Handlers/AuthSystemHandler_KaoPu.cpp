#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_KaoPu", "KaoPu_GameKey",
                                                  "KaoPu_SecurityKey", "kaopu_"};

// Channel KaoPu of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_KaoPu : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_KaoPu() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KaoPu, "AT_KaoPu", true);
