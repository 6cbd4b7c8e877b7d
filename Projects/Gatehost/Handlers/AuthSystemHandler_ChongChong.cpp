/*
 * Makes the gamekey check available as AT_ChongChong; only the four strings in kMember set it
 * apart, and the key names there must match the options given at start-up.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_ChongChong", "ChongChong_GameKey",
                                                  "ChongChong_SecurityKey", "chongchong_"};

// Channel ChongChong of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_ChongChong : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_ChongChong() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_ChongChong, "AT_ChongChong", true);
