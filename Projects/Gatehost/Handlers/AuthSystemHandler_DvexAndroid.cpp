#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

// The channel shares the keys configured for YouKu.
const GamekeyAuthSystemHandler::Member kMember = {"Handler_DvexAndroid", "YouKu_GameKey",
                                                  "YouKu_SecurityKey", "dvexandroid_"};

// Channel DvexAndroid of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_DvexAndroid : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_DvexAndroid() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_DvexAndroid, "AT_DvexAndroid", true);
