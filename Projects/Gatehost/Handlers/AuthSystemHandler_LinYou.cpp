/*
 * Binds a channel to the shared gamekey handler through one constant record.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

// The fourth field is null, where most siblings pass a text such as "kuaifa_"; keep that
// difference when copying a record.
const GamekeyAuthSystemHandler::Member kMember = {"Handler_LinYou", "LinYou_GameKey",
                                                  "LinYou_SecurityKey", nullptr};

// Channel LinYou of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_LinYou : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_LinYou() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_LinYou, "AT_LinYou", true);
