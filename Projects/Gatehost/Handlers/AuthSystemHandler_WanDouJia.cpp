/*
 * Registers the WanDouJia channel, whose whole check runs in the gamekey family base from one row
 * of settings; user "42" gets the account "wandoujia_42".
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_WanDouJia", "WanDouJia_GameKey",
                                                  "WanDouJia_SecurityKey", "wandoujia_"};

// Channel WanDouJia of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_WanDouJia : public GamekeyAuthSystemHandler {
public:
    // The base keeps a reference to the row, so it must stay static.
    AuthSystemHandler_WanDouJia() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_WanDouJia, "AT_WanDouJia", true);
