#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_LeShi", "LeShi_GameKey",
                                                  "LeShi_SecurityKey", "leshi_"};

// Channel LeShi of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_LeShi : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_LeShi() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_LeShi, "AT_LeShi", true);
