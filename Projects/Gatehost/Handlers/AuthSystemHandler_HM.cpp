/*
 * Checks HM logins locally, without asking a service: handleAuth recomputes the digest from the
 * user id and the key read by startup, then compares it with the one the client sent.
 */
#include <json/json.h>

#include <cctype>
#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel HM: the code is "userid:sign" with sign = MD5(userid + "|" + HM_AppKey) in
// hexadecimal of either case. Worker thread only after startup.
class AuthSystemHandler_HM : public LocalAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;

    AuthSystemHandler_HM() : LocalAuthSystemHandler("Handler_HM") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "HM_AppID");
        mAppKey = readOption(options, "HM_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        // Refusal is preset, so a malformed code or a wrong sign can return at once with the
        // result already set.
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string code = identifyCode;
        std::vector<std::string> fields;
        if (!splitCode(code, kCodeParts, fields, "Auth verfiy error: %s.")) return true;
        // For the code "42:sign" the digest covers "42|" followed by mAppKey, so changing the
        // separator or the order would refuse valid clients.
        const std::string expected = Engine::StringUtils::calMD5(fields[0] + "|" + mAppKey);
        std::string sign = fields[1];
        // The compare below is case-sensitive, hence the folding; the unsigned char cast keeps
        // tolower defined for bytes above 127.
        for (char& c : sign) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (sign != expected) {
            mLogger.error("Auth verfiy error: %s.", traceDigest(code).c_str());
            return true;
        }
        result->mAccount = "hm_" + fields[0];
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppKey;
    std::string mAppID;  // kept; the check does not use it
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_HM, "AT_HM", true);
