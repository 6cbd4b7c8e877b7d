/*
 * Registers the YeShen channel; the gamekey family base does the whole check from one row of
 * settings, and user "42" becomes "yeshen_42".
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_YeShen", "YeShen_GameKey",
                                                  "YeShen_SecurityKey", "yeshen_"};

// Channel YeShen of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_YeShen : public GamekeyAuthSystemHandler {
public:
    // The row is held by reference in the base and must outlive the handler.
    AuthSystemHandler_YeShen() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YeShen, "AT_YeShen", true);
