#include <json/json.h>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/AuthSystemHandler_UC.h"

namespace {

// The registered UC channel: reads the UC options and verifies with the UC scheme.
// Threads as AuthSystemHandler_UC.
class AuthSystemHandler_UCIOS : public AuthSystemHandler_UC {
public:
    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mCPID = Engine::StringUtils::toInteger(readOption(options, "UC_CpID").c_str());
        mGameID = Engine::StringUtils::toInteger(readOption(options, "UC_GameID").c_str());
        mServerID = Engine::StringUtils::toInteger(readOption(options, "UC_ServerID").c_str());
        mChannelID = readOption(options, "UC_ChannelID");
        mApiKey = readOption(options, "UC_ApiKey");
        return true;
    }
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_UCIOS, "AT_UC", true);
