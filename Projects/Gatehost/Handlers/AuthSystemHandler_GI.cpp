#include "Projects/Gatehost/Handlers/UncheckedAuthSystemHandler.h"

namespace {

const UncheckedAuthSystemHandler::Member kMember = {"Handler_GI", "gi_"};

// Channel GI of the unchecked family. Threads as UncheckedAuthSystemHandler.
class AuthSystemHandler_GI : public UncheckedAuthSystemHandler {
public:
    AuthSystemHandler_GI() : UncheckedAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_GI, "AT_GI", false);
