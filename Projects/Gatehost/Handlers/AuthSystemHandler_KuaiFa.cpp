/*
 * Hooks one more channel into the shared gamekey handler: the class adds no behaviour and only
 * passes a constant record to its base, and the last line registers it.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_KuaiFa", "KuaiFa_GameKey",
                                                  "KuaiFa_SecurityKey", "kuaifa_"};

// Channel KuaiFa of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_KuaiFa : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_KuaiFa() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_KuaiFa, "AT_KuaiFa", true);
