#include <json/json.h>

#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Types.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/JsonBody.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/HttpAuthSystemHandler.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel PP: the whole code is a 32-byte session id, posted as a signed JSON body; the
// reply confirms with "state"/"code" 1, and "data"/"creator" "PP" marks PP's own accounts
// (the others are UC accounts). Threads: startup on the main thread, handleAuth on the
// owning worker's thread only.
class AuthSystemHandler_PP : public HttpAuthSystemHandler {
public:
    static constexpr size_t kSessionLength = 32;
    static constexpr int kConfirmed = 1;

    AuthSystemHandler_PP() : HttpAuthSystemHandler("Handler_PP") {}

    bool startup(const char* verifyUrl, bool isDebug, Json::Value& options) override {
        startBase(verifyUrl, isDebug);
        mAppId = readOption(options, "PP_AppID");
        mAppKey = readOption(options, "PP_AppKey");
        return true;
    }

    bool handleAuth(const char* identifyCode, AuthSystem::Result* result) override {
        result->mResult = AuthSystem::RT_AuthFailed;
        const std::string sid = identifyCode ? identifyCode : "";
        mLogger.log("pp get identifyCode is %s", traceDigest(sid).c_str());
        if (sid.size() != kSessionLength) return true;

        Json::Value body(Json::objectValue);
        body["data"]["sid"] = sid;
        body["encrypt"] = "md5";
        body["gameId"]["gameId"] = mAppId;
        body["id"] = static_cast<Engine::Int32>(AuthClock::nowSeconds());
        body["service"] = "account.verifySession";
        body["sign"] = Engine::StringUtils::calMD5("sid=" + sid + mAppKey);
        std::string reply;
        if (!httpPost(mVerifyUrl, JsonBody::write(body), reply)) return false;

        Json::Value root;
        if (!parseJson(reply, root)) {
            mLogger.error("Auth verfiy error: pasing response json data failed.");
            return true;
        }
        if (!root.isObject()) {
            mLogger.error("Auth verfiy error: responseData is not object or null");
            return true;
        }
        const Json::Value* state = ReplyFields::object(root, "state");
        int code = 0;
        if (!state || !ReplyFields::readInt(*state, "code", code)) {
            mLogger.error("Auth verfiy error: reply without a numeric state code.");
            return true;
        }
        if (code != kConfirmed) {
            mLogger.error("Auth verfiy error: %s. errorcode=%d",
                          ReplyFields::textForLog(*state, "msg").c_str(), code);
            return true;
        }
        const Json::Value* data = ReplyFields::object(root, "data");
        std::string accountId;
        if (!data || !ReplyFields::readId(*data, "accountId", accountId)) {
            // Without an id every confirmed session would share one account.
            mLogger.error("Auth verfiy error: confirmed without an account id.");
            return true;
        }
        std::string creator;
        if (!ReplyFields::readText(*data, "creator", creator) &&
            !ReplyFields::agreesIfPresent(*data, "creator", "")) {
            mLogger.error("Auth verfiy error: the creator is not a text.");
            return true;
        }
        result->mAccount = (creator == "PP" ? "pp_" : "uc_") + accountId;
        result->mResult = AuthSystem::RT_Ok;
        return true;
    }

private:
    // Set at start-up
    std::string mAppId;
    std::string mAppKey;
};

}  // namespace

GS_REGISTER_AUTH_HANDLER(AuthSystemHandler_PP, "AT_PP", true);
