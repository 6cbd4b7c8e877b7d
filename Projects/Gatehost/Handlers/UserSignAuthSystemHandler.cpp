/*
 * Checks a signed user id locally by computing the signature again with the key that startup
 * stored. startup must therefore run before handleAuth, which reports its verdict through result
 * and returns true whether it accepts or refuses.
 */
#include "Projects/Gatehost/Handlers/UserSignAuthSystemHandler.h"

#include <vector>

#include "Engine/StringUtils.h"
#include "Projects/Gatehost/Handlers/SignKeys.h"
#include "Projects/Gatehost/TraceDigest.h"

UserSignAuthSystemHandler::UserSignAuthSystemHandler(const Member& member)
    : LocalAuthSystemHandler(member.mLoggerName), mMember(member) {}

bool UserSignAuthSystemHandler::startup(const char* verifyUrl, bool isDebug, Json::Value& options) {
    startBase(verifyUrl, isDebug);
    mAppID = readOption(options, mMember.mAppIdOption);
    mAppKey = readOption(options, mMember.mAppKeyOption);
    mSignKey = readOption(options, mMember.mSignKeyOption);
    // An option that reads as empty selects the built-in key.
    if (mSignKey.empty()) mSignKey = kDefaultUserSignKey;
    return true;
}

bool UserSignAuthSystemHandler::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    const std::string code = identifyCode;
    std::vector<std::string> fields;
    // The refusal is stored before the first check, so the early returns need not set it.
    result->mResult = AuthSystem::RT_AuthFailed;
    if (!splitCode(code, kCodeParts, fields, nullptr)) return true;
    const std::string& userid = fields[0];
    const std::string& sign = fields[1];
    const std::string expected = Engine::StringUtils::calMD5(userid + mSignKey);
    // For "42:s", s must equal the MD5 text of "42" followed by the key; the comparison is
    // case-sensitive. The log gets digests, as the expected value is itself a valid signature for
    // this user.
    if (sign != expected) {
        mLogger.error("Auth verfiy error: %s[%s - %s].", traceDigest(code).c_str(),
                      traceDigest(expected).c_str(), traceDigest(sign).c_str());
        return true;
    }
    result->mAccount = mMember.mAccountPrefix + userid;
    result->mResult = AuthSystem::RT_Ok;
    return true;
}
