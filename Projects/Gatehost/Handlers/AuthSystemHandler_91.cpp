/*
 * Confirms a 91 login by asking the channel's service: the client code is split, signed with the
 * configured key, posted as a form, and the reply decides the result. startup must run first,
 * since handleAuth signs with the id and key it stores.
 */
#include <json/json.h>

#include <string>
#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"

namespace {

// Channel 91: the code is "Uin:SessionId"; a signed multipart form asks the service, whose
// reply confirms with "ErrorCode" "1". Threads: startup on the main thread, handleAuth on
// the owning worker's thread only.
class AuthSystemHandler_91 : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kCodeParts = 2;
    static constexpr int kConfirmed = 1;

    AuthSystemHandler_91() : HttpChannelAuthSystemHandler("Handler_91") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppID = readOption(options, "91_AppID");
        mAppKey = readOption(options, "91_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        // Refusal is preset, so each early return below leaves a definite failure unless
        // acceptUser is reached.
        result->mResult = AuthSystem::RT_AuthFailed;
        std::vector<std::string> parts;
        if (!splitCode(identifyCode, kCodeParts, parts)) return true;
        const std::string& uin = parts[0];
        const std::string& sessionId = parts[1];
        // The literal "4" must stay equal to the Act field below; for Uin 12 and session ab the
        // digest covers mAppID, "4", "12", "ab", mAppKey in that order.
        const std::string sign =
            Engine::StringUtils::calMD5(mAppID + "4" + uin + sessionId + mAppKey);
        const FormFields fields = {{"AppId", mAppID},
                                   {"Act", "4"},
                                   {"Uin", uin},
                                   {"SessionId", sessionId},
                                   {"Sign", sign}};
        std::string reply;
        // False means the service gave no usable exchange, unlike true, which marks a finished
        // decision even when refused.
        if (!httpPostForm(mVerifyUrl, fields, reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        std::string errorCode;
        // A reply lacking ErrorCode is refused just like one with another number.
        if (!ReplyFields::readText(root, "ErrorCode", errorCode) ||
            Engine::StringUtils::toInteger(errorCode.c_str()) != kConfirmed) {
            logRefusal(root, "ErrorDesc");
            return true;
        }
        acceptUser(uin, "91_", result);
        return true;
    }

private:
    // Set at start-up
    std::string mAppKey;
    std::string mAppID;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_91, "AT_91", true);
