/*
 * Runs DangLe logins through the inherited gamekey check, registered as AT_DangLe; the constructor
 * passes kMember to the base, which does all the work.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_DangLe", "DangLe_GameKey",
                                                  "DangLe_SecurityKey", "dangle_"};

// Channel DangLe of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_DangLe : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_DangLe() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_DangLe, "AT_DangLe", true);
