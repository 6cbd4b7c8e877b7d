/*
 * Registers the inherited user-signed check as AT_Facebook; unlike the gamekey channels it names
 * three options, an id and two keys, and its prefix is the short "fb_".
 */
#include "Projects/Gatehost/Handlers/UserSignAuthSystemHandler.h"

namespace {

const UserSignAuthSystemHandler::Member kMember = {"Handler_Facebook", "Facebook_AppID",
                                                   "Facebook_AppKey", "Facebook_SignKey", "fb_"};

// Channel Facebook of the user-signed family. Threads as UserSignAuthSystemHandler.
class AuthSystemHandler_Facebook : public UserSignAuthSystemHandler {
public:
    AuthSystemHandler_Facebook() : UserSignAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Facebook, "AT_Facebook", true);
