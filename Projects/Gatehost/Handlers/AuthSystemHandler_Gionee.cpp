/*
 * Registers the inherited gamekey check as AT_Gionee; its key names and "gionee_" prefix are
 * separate from those of GioneeTwo, so the two channels are configured independently.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_Gionee", "Gionee_GameKey",
                                                  "Gionee_SecurityKey", "gionee_"};

// Channel Gionee of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_Gionee : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_Gionee() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Gionee, "AT_Gionee", true);
