#include "Projects/Gatehost/Handlers/FormStatusAuthSystemHandler.h"

namespace {

using Form = FormStatusAuthSystemHandler;

// The code is "userid:token"; the reply confirms with "code" 0.
const Form::Member kMember = {"Handler_YWWY",
                              "YWWY_AppID",
                              "YWWY_AppKey",
                              {{"userid", Form::FormValue::User},
                               {"token", Form::FormValue::Token},
                               {"appid", Form::FormValue::AppId}},
                              "code",
                              "msg",
                              "ywwy_"};

// Channel YWWY of the form-and-status family. Threads as FormStatusAuthSystemHandler.
class AuthSystemHandler_YWWY : public FormStatusAuthSystemHandler {
public:
    AuthSystemHandler_YWWY() : FormStatusAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_YWWY, "AT_YWWY", true);
