/*
 * Registers the ZhangYue channel, which adds only a row of settings to the check in the gamekey
 * family base; user "42" becomes "zhangyue_42".
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_ZhangYue", "ZhangYue_GameKey",
                                                  "ZhangYue_SecurityKey", "zhangyue_"};

// Channel ZhangYue of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_ZhangYue : public GamekeyAuthSystemHandler {
public:
    // The base refers to the row for its whole life, so it must stay static.
    AuthSystemHandler_ZhangYue() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_ZhangYue, "AT_ZhangYue", true);
