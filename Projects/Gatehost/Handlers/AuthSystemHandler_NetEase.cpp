/*
 * Adds a channel to the gamekey family with a record, a forwarding constructor and a registration;
 * the string passed to the registration is separate from those in the record.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_NetEase", "NetEase_GameKey",
                                                  "NetEase_SecurityKey", "netease_"};

// Channel NetEase of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_NetEase : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_NetEase() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_NetEase, "AT_NetEase", true);
