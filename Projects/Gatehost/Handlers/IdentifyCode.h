#pragma once

#include <string>
#include <vector>

namespace Engine {
class ConsoleLogger;
}

// Splitting of identify codes into their ":"-separated fields. Thread safe; the logger is
// the caller's.
class IdentifyCode {
public:
    IdentifyCode() = delete;

    // Splits code at ":" into fields (cleared first). True when there are exactly count of
    // them; otherwise logs errorFormat (a printf format taking the code's digest) as an
    // error unless it is null.
    static bool split(const std::string& code, size_t count, std::vector<std::string>& fields,
                      Engine::ConsoleLogger& logger, const char* errorFormat);
};
