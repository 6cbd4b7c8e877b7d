#include "Projects/Gatehost/Handlers/AuthSystemHandler_UC.h"

#include <json/json.h>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/AuthClock.h"
#include "Projects/Gatehost/Handlers/JsonBody.h"
#include "Projects/Gatehost/Handlers/ReplyFields.h"
#include "Projects/Gatehost/TraceDigest.h"

AuthSystemHandler_UC::AuthSystemHandler_UC() : HttpAuthSystemHandler("Handler_UC") {}

AuthSystemHandler_UC::~AuthSystemHandler_UC() = default;

std::string AuthSystemHandler_UC::requestBody(const std::string& sid, long long now) const {
    const std::string signingText = "sid=" + sid + mApiKey;
    Json::Value body(Json::objectValue);
    body["data"]["sid"] = sid;
    body["game"]["gameId"] = mGameID;
    body["id"] = std::to_string(now);
    body["sign"] = Engine::StringUtils::calMD5(signingText);
    return JsonBody::write(body);
}

bool AuthSystemHandler_UC::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    result->mResult = AuthSystem::RT_AuthFailed;
    const std::string sid = identifyCode ? identifyCode : "";
    // The signing text holds the session and the key, the signature stands for both: only
    // digests reach the log.
    const std::string signingText = "sid=" + sid + mApiKey;
    mLogger.log("Signing text %s.", traceDigest(signingText).c_str());
    mLogger.log("sign: %s", traceDigest(Engine::StringUtils::calMD5(signingText)).c_str());
    const std::string body = requestBody(sid, AuthClock::nowSeconds());
    std::string reply;
    if (!httpPost(mVerifyUrl, body, reply)) return false;

    Json::Value root;
    if (!parseJson(reply, root)) {
        mLogger.error("Auth verfiy error: pasing response json data failed.");
        return true;
    }
    if (!root.isObject()) return true;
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
        // Without an id every confirmed session would share the account "uc_".
        mLogger.error("Auth verfiy error: confirmed without an account id.");
        return true;
    }
    result->mAccount = "uc_" + accountId;
    result->mResult = AuthSystem::RT_Ok;
    return true;
}
