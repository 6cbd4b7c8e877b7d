/*
 * Declares a channel of the shared gamekey handler by its record alone; its strings differ from
 * those of channel TT, so the two are configured under separate option names.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_TTYuYin", "TTYuYin_GameKey",
                                                  "TTYuYin_SecurityKey", "ttyuyin_"};

// Channel TTYuYin of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_TTYuYin : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_TTYuYin() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_TTYuYin, "AT_TTYuYin", true);
