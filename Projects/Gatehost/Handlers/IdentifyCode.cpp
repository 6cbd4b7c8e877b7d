/*
 * Cuts an identify code at its colons and checks the number of parts.
 */
#include "Projects/Gatehost/Handlers/IdentifyCode.h"

#include "Engine/ConsoleLogger.h"
#include "Engine/StringUtils.h"
#include "Projects/Gatehost/TraceDigest.h"

bool IdentifyCode::split(const std::string& code, size_t count, std::vector<std::string>& fields,
                         Engine::ConsoleLogger& logger, const char* errorFormat) {
    fields.clear();
    Engine::StringUtils::splitString(code, ":", fields);
    if (fields.size() == count) return true;
    // Only the digest reaches the log; fields keeps the parts found even when their number is
    // wrong.
    if (errorFormat) logger.error(errorFormat, traceDigest(code).c_str());
    return false;
}
