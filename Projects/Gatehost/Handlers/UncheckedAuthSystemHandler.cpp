/*
 * Builds the account from the code as received, with no comparison against a key or service.
 */
#include "Projects/Gatehost/Handlers/UncheckedAuthSystemHandler.h"

#include "Projects/Gatehost/TraceDigest.h"

// mMember is a reference, so the row passed in must outlive the handler.
UncheckedAuthSystemHandler::UncheckedAuthSystemHandler(const Member& member)
    : LocalAuthSystemHandler(member.mLoggerName), mMember(member) {}

bool UncheckedAuthSystemHandler::startup(const char* verifyUrl, bool isDebug, Json::Value&) {
    startBase(verifyUrl, isDebug);
    return true;
}

bool UncheckedAuthSystemHandler::handleAuth(const char* identifyCode, AuthSystem::Result* result) {
    result->mResult = AuthSystem::RT_AuthFailed;
    const std::string code = identifyCode;
    mLogger.log("%s", traceDigest(code).c_str());
    // Prefix "X_" and code "abc" give the account "X_abc".
    result->mAccount = mMember.mAccountPrefix + code;
    result->mResult = AuthSystem::RT_Ok;
    return true;
}
