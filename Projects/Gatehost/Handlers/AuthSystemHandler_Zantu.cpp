#include "Projects/Gatehost/Handlers/UserSignAuthSystemHandler.h"

namespace {

const UserSignAuthSystemHandler::Member kMember = {"Handler_Zantu", "Zantu_AppID", "Zantu_AppKey",
                                                   "Zantu_SignKey", ""};

// Channel Zantu of the user-signed family; its accounts are the bare user ids. Threads as
// UserSignAuthSystemHandler.
class AuthSystemHandler_Zantu : public UserSignAuthSystemHandler {
public:
    AuthSystemHandler_Zantu() : UserSignAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_Zantu, "AT_Zantu", true);
