/*
 * Registers the XunLei channel, leaving the whole check to the gamekey family base, which one row
 * of settings steers; user "42" becomes "xunlei_42".
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_XunLei", "XunLei_GameKey",
                                                  "XunLei_SecurityKey", "xunlei_"};

// Channel XunLei of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_XunLei : public GamekeyAuthSystemHandler {
public:
    // The base stores a reference, not a copy, so the row must outlive the handler.
    AuthSystemHandler_XunLei() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_XunLei, "AT_XunLei", true);
