#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_HaiMa", "HaiMa_GameKey",
                                                  "HaiMa_SecurityKey", "haima_"};

// Channel HaiMa of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_HaiMa : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_HaiMa() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_HaiMa, "AT_HaiMa", true);
