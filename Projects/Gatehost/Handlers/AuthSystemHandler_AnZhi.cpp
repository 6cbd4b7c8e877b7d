#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_AnZhi", "AnZhi_GameKey",
                                                  "AnZhi_SecurityKey", "anzhi_"};

// Channel AnZhi of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_AnZhi : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_AnZhi() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_AnZhi, "AT_AnZhi", true);
