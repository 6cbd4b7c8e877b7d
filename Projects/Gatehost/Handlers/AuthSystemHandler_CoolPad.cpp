/*
 * Registers the inherited gamekey check as AT_CoolPad with its own key names; changing the
 * "coolpad_" prefix would give returning users different account names.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_CoolPad", "CoolPad_GameKey",
                                                  "CoolPad_SecurityKey", "coolpad_"};

// Channel CoolPad of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_CoolPad : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_CoolPad() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_CoolPad, "AT_CoolPad", true);
