/*
 * Holds the start-up values and the logger for verifiers that need no web service, and passes code
 * splitting on to IdentifyCode.
 */
#include "Projects/Gatehost/Handlers/LocalAuthSystemHandler.h"

#include "Projects/Gatehost/Handlers/IdentifyCode.h"

LocalAuthSystemHandler::LocalAuthSystemHandler(const char* loggerName) : mLogger(loggerName) {}

void LocalAuthSystemHandler::startBase(const char* verifyUrl, bool isDebug) {
    // A null URL is stored as "", since a std::string must not be built from null.
    mVerifyUrl = verifyUrl ? verifyUrl : "";
    mIsDebug = isDebug;
}

bool LocalAuthSystemHandler::splitCode(const std::string& code, size_t count,
                                       std::vector<std::string>& fields, const char* errorFormat) {
    return IdentifyCode::split(code, count, fields, mLogger, errorFormat);
}
