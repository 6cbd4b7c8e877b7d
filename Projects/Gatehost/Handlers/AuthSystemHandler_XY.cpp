#include "Projects/Gatehost/Handlers/FormStatusAuthSystemHandler.h"

namespace {

using Form = FormStatusAuthSystemHandler;

// The code is "uid:token"; the reply confirms with "ret" 0.
const Form::Member kMember = {"Handler_XY",
                              "XY_AppID",
                              "XY_AppKey",
                              {{"uid", Form::FormValue::User},
                               {"appid", Form::FormValue::AppId},
                               {"token", Form::FormValue::Token}},
                              "ret",
                              "error",
                              "xy_"};

// Channel XY of the form-and-status family. Threads as FormStatusAuthSystemHandler.
class AuthSystemHandler_XY : public FormStatusAuthSystemHandler {
public:
    AuthSystemHandler_XY() : FormStatusAuthSystemHandler(kMember) {}
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_XY, "AT_XY", true);
