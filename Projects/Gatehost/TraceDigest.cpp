#include "Projects/Gatehost/TraceDigest.h"

#include "Engine/StringUtils.h"

namespace {
// Hexadecimal digits kept: enough to tell requests apart, far too few to recover a secret.
constexpr std::size_t kTraceDigits = 8;
}  // namespace

std::string traceDigest(const std::string& secret) {
    return "#" + Engine::StringUtils::calMD5(secret).substr(0, kTraceDigits);
}
