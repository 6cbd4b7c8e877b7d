/*
 * Specialises the gamekey handler for DianXin by data alone: kMember carries the strings, the
 * constructor forwards them, and the last line registers the class as AT_DianXin.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_DianXin", "DianXin_GameKey",
                                                  "DianXin_SecurityKey", "dianxin_"};

// Channel DianXin of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_DianXin : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_DianXin() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_DianXin, "AT_DianXin", true);
