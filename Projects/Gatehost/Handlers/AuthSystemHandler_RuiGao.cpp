/*
 * Configures the shared gamekey handler for one channel; the class has no state of its own, and
 * what sets it apart is the record its constructor forwards.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_RuiGao", "RuiGao_GameKey",
                                                  "RuiGao_SecurityKey", "ruigao_"};

// Channel RuiGao of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_RuiGao : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_RuiGao() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_RuiGao, "AT_RuiGao", true);
