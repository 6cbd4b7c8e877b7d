#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_AiPai", "AiPai_GameKey",
                                                  "AiPai_SecurityKey", "aipai_"};

// Channel AiPai of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_AiPai : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_AiPai() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_AiPai, "AT_AiPai", true);
