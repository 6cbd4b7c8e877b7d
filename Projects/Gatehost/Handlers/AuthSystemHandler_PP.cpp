/*
 * Confirms a login by posting a signed session id to a remote service and deriving the account
 * from its answer. startup must run first, since handleAuth signs with the key stored there. The
 * result starts as failed and turns to RT_Ok only after the last check, so each early return
 * leaves a refusal.
 */
#include <json/json.h>

#include <string>

#include "Engine/StringUtils.h"
#include "Engine/Types.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/HttpChannelAuthSystemHandler.h"
#include "Projects/Gatehost/Handlers/JsonBody.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/TraceDigest.h"

namespace {

// Channel PP: the whole code is a 32-byte session id, posted as a signed JSON body; the
// reply confirms with "state"/"code" 1, and "data"/"creator" "PP" marks PP's own accounts
// (the others are UC accounts). Threads: startup on the main thread, handleAuth on the
// owning worker's thread only.
class AuthSystemHandler_PP : public HttpChannelAuthSystemHandler {
public:
    static constexpr size_t kSessionLength = 32;
    static constexpr int kConfirmed = 1;

    AuthSystemHandler_PP() : HttpChannelAuthSystemHandler("Handler_PP") {}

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
        // Wrong lengths are refused before any request is sent; a null code became an empty string
        // above, so it ends here too.
        if (sid.size() != kSessionLength) return true;

        Json::Value body(Json::objectValue);
        body["data"]["sid"] = sid;
        body["encrypt"] = "md5";
        body["gameId"]["gameId"] = mAppId;
        body["id"] = static_cast<Engine::Int32>(AuthClock::nowSeconds());
        body["service"] = "account.verifySession";
        // The signature covers "sid=", the session id and the key joined without a separator, so
        // the order of the parts matters.
        body["sign"] = Engine::StringUtils::calMD5("sid=" + sid + mAppKey);
        std::string reply;
        // False reports a failed post; a refused login returns true with RT_AuthFailed.
        if (!httpPost(mVerifyUrl, JsonBody::write(body), reply)) return false;

        Json::Value root;
        if (!parseReply(reply, root)) return true;
        // Valid JSON may also be an array or a bare value, so the type is checked before fields
        // are read.
        if (!root.isObject()) {
            mLogger.error("Auth verfiy error: responseData is not object or null");
            return true;
        }
        std::string accountId;
        const Json::Value* data = nullptr;
        // data starts null and is dereferenced only once this call has succeeded.
        if (!readSessionReply(root, kConfirmed, accountId, &data)) return true;
        std::string creator;
        // Refusal needs both calls to fail: a creator that readText rejects still passes if
        // agreesIfPresent holds.
        if (!ReplyFields::readText(*data, "creator", creator) &&
            !ReplyFields::agreesIfPresent(*data, "creator", "")) {
            mLogger.error("Auth verfiy error: the creator is not a text.");
            return true;
        }
        // With accountId "42", creator "PP" gives "pp_42" and another text, even "pp", gives
        // "uc_42"; the prefixes keep equal ids of the two groups apart.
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
