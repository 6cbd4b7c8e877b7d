/*
 * Describes a channel as data for the shared gamekey handler.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

// The unnamed namespace gives each file its own kMember, so the same name in sibling files does
// not clash at link time.
const GamekeyAuthSystemHandler::Member kMember = {"Handler_MuMaYi", "MuMaYi_GameKey",
                                                  "MuMaYi_SecurityKey", "mumayi_"};

// Channel MuMaYi of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_MuMaYi : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_MuMaYi() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_MuMaYi, "AT_MuMaYi", true);
