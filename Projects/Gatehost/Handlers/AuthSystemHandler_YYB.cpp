#include "Projects/Gatehost/Handlers/UncheckedAuthSystemHandler.h"

namespace {

const UncheckedAuthSystemHandler::Member kMember = {"Handler_YYB", "yyb_"};

// Channel YYB of the unchecked family. Threads as UncheckedAuthSystemHandler.
class AuthSystemHandler_YYB : public UncheckedAuthSystemHandler {
public:
    AuthSystemHandler_YYB() : UncheckedAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YYB, "AT_YYB", false);
