/*
 * Ties the BaoFeng key names and the "baofeng_" prefix to the inherited gamekey check and
 * registers the class as AT_BaoFeng, with no override of its own.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_BaoFeng", "BaoFeng_GameKey",
                                                  "BaoFeng_SecurityKey", "baofeng_"};

// Channel BaoFeng of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_BaoFeng : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_BaoFeng() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_BaoFeng, "AT_BaoFeng", true);
