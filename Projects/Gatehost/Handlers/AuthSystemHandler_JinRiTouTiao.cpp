/*
 * Registers the inherited gamekey check as AT_JinRiTouTiao, giving it this channel's logger name,
 * two key names and "jinritoutiao_" prefix; the class holds no state of its own.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_JinRiTouTiao", "JinRiTouTiao_GameKey",
                                                  "JinRiTouTiao_SecurityKey", "jinritoutiao_"};

// Channel JinRiTouTiao of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_JinRiTouTiao : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_JinRiTouTiao() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_JinRiTouTiao, "AT_JinRiTouTiao", true);
