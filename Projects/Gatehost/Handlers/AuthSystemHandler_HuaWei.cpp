/*
 * Registers the inherited gamekey check as AT_HuaWei; kMember sits in an unnamed namespace, so the
 * same name in the sibling handlers does not clash.
 */
#include "Projects/Gatehost/Handlers/GamekeyAuthSystemHandler.h"

namespace {

const GamekeyAuthSystemHandler::Member kMember = {"Handler_HuaWei", "HuaWei_GameKey",
                                                  "HuaWei_SecurityKey", "huawei_"};

// Channel HuaWei of the gamekey-signed family. Threads as GamekeyAuthSystemHandler.
class AuthSystemHandler_HuaWei : public GamekeyAuthSystemHandler {
public:
    AuthSystemHandler_HuaWei() : GamekeyAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_HuaWei, "AT_HuaWei", true);
