/*
 * Registers a second Gionee channel as AT_GioneeTwo on the same inherited check; its own key names
 * and the "gionee2_" prefix keep it apart from AT_Gionee.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_GioneeTwo", "GioneeTwo_GameKey",
                                                  "GioneeTwo_SecurityKey", "gionee2_"};

// Channel GioneeTwo of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_GioneeTwo : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_GioneeTwo() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_GioneeTwo, "AT_GioneeTwo", true);
